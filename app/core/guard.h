#pragma once

#include <exception>
#include <type_traits>
#include <utility>

// No exception ever crosses the Qt event loop: every slot, timer callback and deferred call
// runs through guarded(), which prints one "WARNING:" line and ends only that operation.
namespace vq {

void report_unhandled(const char* context, const std::exception* error);

template <class F> bool guarded(const char* context, F&& body) noexcept {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& e) {
        report_unhandled(context, &e);
    } catch (...) {
        report_unhandled(context, nullptr);
    }
    return false;
}

// Wraps a callable so each call is guarded; for connect() and QTimer::singleShot. A body that
// takes no arguments may be connected to a signal that has some.
template <class F> auto guard(const char* context, F body) {
    return [context, body = std::move(body)](auto&&... args) mutable {
        guarded(context, [&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                body(std::forward<decltype(args)>(args)...);
            else
                body();
        });
    };
}

} // namespace vq
