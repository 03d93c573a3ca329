/*
 * Passes each request for a file, a folder or a line of text to Qt's static dialog functions,
 * which block until the user answers. Callers go through file_dialog_provider, which prefers an
 * installed provider and otherwise uses the built-in one.
 */
#include "app/gui/shell/file_dialog_provider.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace vq {

namespace {

class QtFileDialogProvider : public FileDialogProvider {
public:
    QString get_existing_directory(QWidget* parent, const QString& title,
                                   const QString& start_folder) override {
        return QFileDialog::getExistingDirectory(parent, title, start_folder);
    }
    QString get_open_file_name(QWidget* parent, const QString& title, const QString& start_folder,
                               const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, title, start_folder, filter);
    }
    QStringList get_open_file_names(QWidget* parent, const QString& title,
                                    const QString& start_folder, const QString& filter) override {
        return QFileDialog::getOpenFileNames(parent, title, start_folder, filter);
    }
    QString get_save_file_name(QWidget* parent, const QString& title, const QString& proposed_path,
                               const QString& filter) override {
        // Called without options, so Qt's question before replacing an existing file stays on.
        return QFileDialog::getSaveFileName(parent, title, proposed_path, filter);
    }
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& proposed) override {
        bool accepted = false;
        const QString text =
            QInputDialog::getText(parent, title, label, QLineEdit::Normal, proposed, &accepted);
        // The flag is needed because an empty text can also be a confirmed answer.
        if (!accepted)
            return std::nullopt;
        return text;
    }
};

QtFileDialogProvider qt_dialogs;
// Not owned: whoever installs a provider keeps it alive while it is installed. Null selects
// qt_dialogs.
FileDialogProvider* installed = nullptr;

} // namespace

FileDialogProvider& file_dialog_provider() {
    return installed ? *installed : qt_dialogs;
}

// Returning the old pointer lets installations nest: installing B over A returns A, and installing
// A again restores it.
FileDialogProvider* install_file_dialog_provider_for_tests(FileDialogProvider* provider) {
    FileDialogProvider* previous = installed;
    installed = provider;
    return previous;
}

} // namespace vq
