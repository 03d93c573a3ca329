#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <utility>

// No exception ever crosses the Qt event loop: every slot, timer callback and deferred call
// runs through guarded(), which prints one "WARNING:" line and ends only that operation. An
// operation that the user started also hands the error's "Kind: message" text to a reporter,
// so that its page shows the failure instead of seeming to do nothing.
namespace vq {

using FailureReporter = std::function<void(const QString& error_text)>;

void report_unhandled(const char* context, const std::exception* error,
                      const FailureReporter& reporter = {}) noexcept;

template <class F>
bool guarded(const char* context, F&& body, const FailureReporter& reporter = {}) noexcept {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& e) {
        report_unhandled(context, &e, reporter);
    } catch (...) {
        report_unhandled(context, nullptr, reporter);
    }
    return false;
}

namespace detail {
// The wrapper takes exactly the body's parameters: Qt then passes only those (a generic
// wrapper would also receive the private tag of signals such as QTimer::timeout).
template <class F, class R, class C, class... A>
auto guarded_call(const char* context, F body, FailureReporter reporter, R (C::*)(A...) const) {
    return [context, body = std::move(body), reporter = std::move(reporter)](A... args) {
        guarded(
            context, [&] { body(std::forward<A>(args)...); }, reporter);
    };
}
template <class F, class R, class C, class... A>
auto guarded_call(const char* context, F body, FailureReporter reporter, R (C::*)(A...)) {
    return [context, body = std::move(body), reporter = std::move(reporter)](A... args) mutable {
        guarded(
            context, [&] { body(std::forward<A>(args)...); }, reporter);
    };
}
} // namespace detail

// Wraps a callable (lambda or std::function, not a generic lambda) so each call is guarded;
// for connect() and QTimer::singleShot.
template <class F> auto guard(const char* context, F body, FailureReporter reporter = {}) {
    return detail::guarded_call(context, std::move(body), std::move(reporter), &F::operator());
}

} // namespace vq
