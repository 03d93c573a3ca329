#pragma once

#include <QFile>
#include <QString>

namespace vq::bench {

// The process's peak resident set (VmHWM of /proc/self/status), as the kernel writes it.
inline QString peak_memory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    }
    return QStringLiteral("unknown");
}

} // namespace vq::bench
