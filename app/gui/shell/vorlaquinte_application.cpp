/*
 * Wraps Qt's event delivery in guarded, so an exception from a handler leaves notify returning
 * false instead of unwinding through Qt.
 */
#include "app/gui/shell/vorlaquinte_application.h"

#include "app/core/guard.h"

namespace vq {

VorlaquinteApplication::VorlaquinteApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VorlaquinteApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    guarded("event delivery", [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace vq
