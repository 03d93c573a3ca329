/*
 * Hands a folder to a replaceable opener when one is set, and otherwise to Qt's desktop services
 * as a local file URL.
 */
#include "app/gui/shell/folder_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace vq {

namespace {

// Built on first use and empty until set.
std::function<void(const QString&)>& test_opener() {
    static std::function<void(const QString&)> opener;
    return opener;
}

} // namespace

void open_folder_in_file_manager(const QString& folder) {
    if (test_opener()) {
        test_opener()(folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void set_folder_opener_for_tests(std::function<void(const QString&)> opener) {
    test_opener() = std::move(opener);
}

} // namespace vq
