/*
 * Fills the head until it is full, sends later bytes to the tail, and joins the two only when the
 * text is asked for.
 */
#include "app/maintenance/check_program_output.h"

#include "app/core/number_text.h"

#include <algorithm>

namespace vq {

void CheckProgramOutput::append(const QByteArray& bytes) {
    const qint64 to_head =
        std::min<qint64>(bytes.size(), CHECK_PROGRAM_OUTPUT_HEAD_BYTES - head_.size());
    head_.append(bytes.constData(), to_head);
    tail_.append(bytes.constData() + to_head, bytes.size() - to_head);
    // A buffer of 4 MiB plus 1 byte loses 2 MiB plus 1 byte at once, which leaves exactly 2 MiB.
    if (tail_.size() > 2 * CHECK_PROGRAM_OUTPUT_TAIL_BYTES) {
        const qint64 dropped = tail_.size() - CHECK_PROGRAM_OUTPUT_TAIL_BYTES;
        tail_.remove(0, dropped);
        left_out_ += dropped;
    }
}

QString CheckProgramOutput::text() const {
    // Between trims the buffer may exceed one tail, so the excess counts as left out too.
    const qint64 surplus = std::max<qint64>(0, tail_.size() - CHECK_PROGRAM_OUTPUT_TAIL_BYTES);
    const qint64 left_out = left_out_ + surplus;
    if (left_out == 0)
        return QString::fromUtf8(head_ + tail_);
    return QString::fromUtf8(head_) +
           QStringLiteral("\n[%1 bytes of output left out]\n").arg(format_count(left_out)) +
           QString::fromUtf8(tail_.sliced(surplus));
}

} // namespace vq
