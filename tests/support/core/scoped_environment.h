#pragma once

#include "app/core/platform.h"

#include <QByteArray>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vq::test {

// Pretends to run on another platform for the life of the scope.
struct PlatformScope {
    explicit PlatformScope(Platform platform) { set_platform_for_tests(platform); }
    ~PlatformScope() { reset_platform_for_tests(); }
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;
};

// Sets (or with a null value unsets) environment variables and restores them afterwards.
class EnvScope {
public:
    EnvScope(std::initializer_list<std::pair<const char*, QByteArray>> values) {
        for (const auto& [name, value] : values) {
            saved_.emplace_back(name, qgetenv(name));
            set(name, value);
        }
    }
    ~EnvScope() {
        for (const auto& [name, value] : saved_)
            set(name, value);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    static void set(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    std::vector<std::pair<const char*, QByteArray>> saved_;
};

} // namespace vq::test
