#pragma once

#include <QString>

class QWidget;

namespace vq {

// The file and folder dialogs behind one seam: tests install a provider that answers in advance,
// so no test ever opens a real modal dialog.
class FileDialogProvider {
public:
    virtual ~FileDialogProvider() = default;

    // The chosen folder, or an empty text when the user cancels.
    virtual QString get_existing_directory(QWidget* parent, const QString& title,
                                           const QString& start_folder) = 0;
    // The chosen file, or an empty text when the user cancels. `filter` is in Qt's filter syntax.
    virtual QString get_open_file_name(QWidget* parent, const QString& title,
                                       const QString& start_folder, const QString& filter) = 0;
};

// The provider in use: Qt's own dialogs unless a test installed another.
FileDialogProvider& file_dialog_provider();
// Installs `provider` (not owned; nullptr means Qt's dialogs) and returns the one it replaces.
FileDialogProvider* install_file_dialog_provider_for_tests(FileDialogProvider* provider);

} // namespace vq
