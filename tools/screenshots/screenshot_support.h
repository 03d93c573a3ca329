#pragma once

#include "app/core/program_paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>

// Shared by the screenshot tools.
namespace vq::tools {

// Lets layouts, style polish and deferred calls run before a picture is taken.
inline void let_the_window_settle(QApplication& application, int milliseconds = 400) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        application.processEvents(QEventLoop::AllEvents, 50);
}

inline bool save_picture(const QPixmap& picture, const QString& path) {
    if (picture.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
}

// A temporary data root and configuration folder for one run, and the program folder to show;
// the data root lives as long as the object.
class ScreenshotDataRoot {
public:
    explicit ScreenshotDataRoot(const QString& program_folder) {
        qputenv("VORLAQUINTE_APP_DATA_ROOT", folder_.path().toUtf8());
        qputenv("VORLAQUINTE_USER_CONFIG_DIR", (folder_.path() + "/config").toUtf8());
        set_program_folder(program_folder);
    }
    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

} // namespace vq::tools
