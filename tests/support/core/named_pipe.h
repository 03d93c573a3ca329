#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <thread>

namespace vq::test {

// A named pipe (FIFO) made at `path`, for readers that must refuse it rather than wait on it.
// Should a reader wait on it after all, a writer opens and closes the pipe after ten seconds, so
// that the test fails instead of hanging.
class NamedPipe {
public:
    explicit NamedPipe(const QString& path);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool made() const { return made_; }

private:
    QByteArray native_;
    bool made_ = false;
    std::atomic<bool> done_{false};
    std::thread unblocker_;
};

} // namespace vq::test
