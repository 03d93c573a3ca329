/*
 * Creates the Qt application object and returns 0 without an event loop.
 */
#include "app/gui/application_startup.h"

#include <QApplication>

namespace vq {
int run_application(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
} // namespace vq
