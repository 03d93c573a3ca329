#pragma once

#include <QString>

// The program folder: the folder of the executable, found before any QApplication exists.
namespace vq {

QString program_folder();
// Tests point the program folder at the build tree or a temporary folder; an empty folder
// restores the executable's own.
void set_program_folder_for_tests(const QString& folder);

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
