/*
 * Turns a caught exception into a stderr line and an optional callback, containing exceptions
 * thrown on the way.
 */
#include "app/core/guard.h"

#include "app/core/errors.h"

#include <cstdio>

namespace vq {

namespace {

void print_warning(const char* context, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "WARNING: %s failed: %s\n", context, bytes.constData());
    std::fflush(stderr);
}

} // namespace

void report_unhandled(const char* context, const std::exception* error,
                      const FailureReporter& reporter) noexcept {
    // The function is noexcept, so an exception leaving this block, from the reporter for
    // instance, would end the program.
    try {
        const QString text = error ? error_text(*error) : QStringLiteral("unknown error");
        // Printed before the reporter runs, so the line is out even if the reporter throws.
        print_warning(context, text);
        if (reporter)
            reporter(text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WARNING: showing the failure of %s failed: %s\n", context, e.what());
        std::fflush(stderr);
    } catch (...) {
        std::fprintf(stderr, "WARNING: showing the failure of %s failed\n", context);
        std::fflush(stderr);
    }
}

} // namespace vq
