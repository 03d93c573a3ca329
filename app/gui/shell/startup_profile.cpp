/*
 * Prints start-up timings and notes to standard output when an environment variable asks for them;
 * both log functions check it on each call.
 */
#include "app/gui/shell/startup_profile.h"

#include "app/core/number_text.h"
#include "app/core/text_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vq {

namespace {
void print_line(const QString& text) {
    std::fputs((QStringLiteral("[startup] ") + text + u'\n').toUtf8().constData(), stdout);
    // Flushed at once so that the line is out even if a later stage hangs or crashes.
    std::fflush(stdout);
}
} // namespace

bool is_startup_profile_enabled() {
    static constexpr std::array<QStringView, 4> ON{u"1", u"on", u"yes", u"true"};
    const QString value = to_lower(strip(qEnvironmentVariable("VQ_STARTUP_PROFILE")));
    return std::find(ON.begin(), ON.end(), value) != ON.end();
}

void log_startup_profile(const QString& label, StartupClock::time_point start_time) {
    if (!is_startup_profile_enabled())
        return;
    // A step of 1234 ms prints as 1.234s.
    const std::chrono::duration<double> elapsed = StartupClock::now() - start_time;
    print_line(label + QStringLiteral(": ") + format_fixed(elapsed.count(), 3) + u's');
}

void log_startup_note(const QString& message) {
    if (is_startup_profile_enabled())
        print_line(message);
}

} // namespace vq
