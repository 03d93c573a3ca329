#include "app/core/program_paths.h"

#include "app/core/path_text.h"

#include <QFileInfo>
#include <mutex>

namespace vq {

namespace {
std::mutex folder_mutex;
QString& override_folder() {
    static QString folder;
    return folder;
}
} // namespace

QString program_folder() {
    std::lock_guard lock(folder_mutex);
    if (!override_folder().isEmpty())
        return override_folder();
    return executable_folder();
}

QString executable_folder() {
    return path_parent(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
}

void set_program_folder(const QString& folder) {
    std::lock_guard lock(folder_mutex);
    // An empty folder goes back to the executable's own (the written form of "" is ".").
    override_folder() = folder.isEmpty() ? QString() : path_text_form(folder);
}

} // namespace vq
