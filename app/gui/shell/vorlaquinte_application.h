#pragma once

#include <QApplication>

namespace vq {

// The Qt application with a last-resort guard: an exception that escapes an event handler is
// reported on standard error and the event loop carries on.
class VorlaquinteApplication : public QApplication {
    Q_OBJECT

public:
    VorlaquinteApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vq
