/*
 * Creates a FIFO and keeps a watchdog thread that can release a stuck reader.
 */
#include "named_pipe.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq::test {

NamedPipe::NamedPipe(const QString& path) : native_(QFile::encodeName(path)) {
    made_ = ::mkfifo(native_.constData(), 0600) == 0;
    unblocker_ = std::thread([this] {
        for (int waited = 0; waited < 10000 && !done_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done_)
            return;
        // Without O_NONBLOCK this open would itself wait for a reader; with it, the call fails at
        // once when none is there.
        const int fd = ::open(native_.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
}

NamedPipe::~NamedPipe() {
    done_ = true;
    unblocker_.join();
}

} // namespace vq::test
