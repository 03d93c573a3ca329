/*
 * Keeps one process-wide platform value, which starts as the build target and can be replaced and
 * restored at run time.
 */
#include "app/core/platform.h"

#include <atomic>

namespace vq {

namespace {
constexpr Platform native_platform() {
#if defined(Q_OS_WIN) || defined(_WIN32)
    return Platform::Windows;
#elif defined(__APPLE__)
    return Platform::MacOS;
#elif defined(__linux__)
    return Platform::Linux;
#else
    return Platform::Other;
#endif
}
// Atomic, so a test may switch it while other threads read it. The initializer is a constant
// expression, so the value is already set when static objects elsewhere are constructed.
std::atomic<Platform> active_platform{native_platform()};
} // namespace

Platform current_platform() {
    return active_platform.load();
}
void set_platform_for_tests(Platform platform) {
    active_platform.store(platform);
}
void reset_platform_for_tests() {
    active_platform.store(native_platform());
}

QString platform_id(Platform platform) {
    switch (platform) {
    case Platform::Linux:
        return QStringLiteral("linux");
    case Platform::Windows:
        return QStringLiteral("windows");
    case Platform::MacOS:
        return QStringLiteral("macos");
    default:
        return QStringLiteral("other");
    }
}

} // namespace vq
