/*
 * Writes a one-line warning about a failed operation to stderr and flushes it; a null error reads
 * "unknown error".
 */
#include "app/core/guard.h"

#include "app/core/errors.h"

#include <cstdio>

namespace vq {

void report_unhandled(const char* context, const std::exception* error) {
    const QByteArray text = error ? error_text(*error).toUtf8() : QByteArray("unknown error");
    std::fprintf(stderr, "WARNING: %s failed: %s\n", context, text.constData());
    std::fflush(stderr);
}

} // namespace vq
