#pragma once

#include <QString>

// The program folder: the folder of the executable, found before any QApplication exists.
namespace vq {

QString program_folder();
// The folder of the running executable, whatever program folder is set.
QString executable_folder();
// Points the program folder elsewhere: the check programs in <program folder>/scripts use the
// parent of their own folder; tests use the build tree or a temporary folder.
void set_program_folder(const QString& folder);

inline QString program_data_folder() {
    return program_folder() + QStringLiteral("/data");
}
inline QString program_language_folder() {
    return program_folder() + QStringLiteral("/app/language");
}
inline QString program_config_folder() {
    return program_folder() + QStringLiteral("/config");
}
inline QString program_scripts_folder() {
    return program_folder() + QStringLiteral("/scripts");
}

} // namespace vq
