#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vq {

// The file and folder dialogs, and the one-line text input, behind one seam: tests install a
// provider that answers in advance, so no test ever opens a real modal dialog.
class FileDialogProvider {
public:
    virtual ~FileDialogProvider() = default;

    // The chosen folder, or an empty text when the user cancels.
    virtual QString get_existing_directory(QWidget* parent, const QString& title,
                                           const QString& start_folder) = 0;
    // The chosen file, or an empty text when the user cancels. `filter` is in Qt's filter syntax.
    virtual QString get_open_file_name(QWidget* parent, const QString& title,
                                       const QString& start_folder, const QString& filter) = 0;
    // The chosen files, or none when the user cancels.
    virtual QStringList get_open_file_names(QWidget* parent, const QString& title,
                                            const QString& start_folder, const QString& filter) = 0;
    // The path to save to, or an empty text when the user cancels. The dialog proposes
    // `proposed_path` and asks before an existing file is replaced.
    virtual QString get_save_file_name(QWidget* parent, const QString& title,
                                       const QString& proposed_path, const QString& filter) = 0;
    // The text entered, or none when the user cancels.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title,
                                            const QString& label, const QString& proposed) = 0;
};

// The provider in use: Qt's own dialogs unless a test installed another.
FileDialogProvider& file_dialog_provider();
// Installs `provider` (not owned; nullptr means Qt's dialogs) and returns the one it replaces.
FileDialogProvider* install_file_dialog_provider_for_tests(FileDialogProvider* provider);

} // namespace vq
