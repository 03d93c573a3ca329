#pragma once

#include <exception>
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

namespace detail {
// The wrapper takes exactly the body's parameters: Qt then passes only those (a generic
// wrapper would also receive the private tag of signals such as QTimer::timeout).
template <class F, class R, class C, class... A>
auto guarded_call(const char* context, F body, R (C::*)(A...) const) {
    return [context, body = std::move(body)](A... args) {
        guarded(context, [&] { body(std::forward<A>(args)...); });
    };
}
template <class F, class R, class C, class... A>
auto guarded_call(const char* context, F body, R (C::*)(A...)) {
    return [context, body = std::move(body)](A... args) mutable {
        guarded(context, [&] { body(std::forward<A>(args)...); });
    };
}
} // namespace detail

// Wraps a callable (lambda or std::function, not a generic lambda) so each call is guarded;
// for connect() and QTimer::singleShot.
template <class F> auto guard(const char* context, F body) {
    return detail::guarded_call(context, std::move(body), &F::operator());
}

} // namespace vq
