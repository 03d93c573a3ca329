#pragma once

#include <QString>

// The platform id is a seam: per-platform rules are pure functions of it, so tests on Linux
// cover the Windows and macOS rules too.
namespace vq {

enum class Platform { Linux, Windows, MacOS, Other };

Platform current_platform();
void set_platform_for_tests(Platform platform);
void reset_platform_for_tests();
// "linux", "windows", "macos", or "other"
QString platform_id(Platform platform);

} // namespace vq
