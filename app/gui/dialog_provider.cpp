/*
 * Gives the GUI one exchangeable source of directory and file pickers. Callers go through
 * dialog_provider(), which returns the installed replacement or, when there is none, a wrapper
 * over Qt's static QFileDialog functions.
 */
#include "app/gui/dialog_provider.h"

#include <QFileDialog>

namespace vq {

namespace {

class QtDialogProvider : public DialogProvider {
public:
    QString get_existing_directory(QWidget* parent, const QString& title,
                                   const QString& start_folder) override {
        return QFileDialog::getExistingDirectory(parent, title, start_folder);
    }
    QString get_open_file_name(QWidget* parent, const QString& title, const QString& start_folder,
                               const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, title, start_folder, filter);
    }
};

QtDialogProvider qt_dialogs;
DialogProvider* installed = nullptr;

} // namespace

DialogProvider& dialog_provider() {
    return installed ? *installed : qt_dialogs;
}

// Returns the provider it displaces so a test can put that back; passing null brings the Qt
// dialogs back.
DialogProvider* install_dialog_provider_for_tests(DialogProvider* provider) {
    DialogProvider* previous = installed;
    installed = provider;
    return previous;
}

} // namespace vq
