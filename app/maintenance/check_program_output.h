#pragma once

#include <QByteArray>
#include <QString>

// What a check program writes, kept within a bound as it comes: the first and the last bytes, and
// the count of those left out between them, so that a program writing without end neither fills
// memory nor hides how it began or ended.
namespace vq {

inline constexpr qint64 CHECK_PROGRAM_OUTPUT_HEAD_BYTES = 2 * 1024 * 1024;
inline constexpr qint64 CHECK_PROGRAM_OUTPUT_TAIL_BYTES = 2 * 1024 * 1024;

class CheckProgramOutput {
public:
    void append(const QByteArray& bytes);

    // The kept bytes decoded as UTF-8 (invalid bytes replaced); when bytes were left out, the
    // head and the tail are separated by the line "[N bytes of output left out]".
    QString text() const;

private:
    QByteArray head_;
    // Holds up to twice the tail's size, so that dropping its front is rare.
    QByteArray tail_;
    qint64 left_out_ = 0;
};

} // namespace vq
