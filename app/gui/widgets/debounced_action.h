#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace vq {

// Runs a callback once, `interval_ms` after the last of a burst of triggers (a search field's
// filter, for example).
class DebouncedAction : public QObject {
    Q_OBJECT

public:
    // A negative interval counts as 0.
    DebouncedAction(QObject* parent, int interval_ms, std::function<void()> callback);

    // Starts the waiting time again from its beginning.
    void trigger();
    // Drops a pending run without calling back.
    void cancel();
    // Runs a pending call at once; does nothing when none is pending.
    void flush();
    // Calls back at once.
    void run();
    bool is_pending() const { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> callback_;
};

} // namespace vq
