#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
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

} // namespace vq::tools
