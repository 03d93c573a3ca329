/*
 * Catches exceptions by std::exception first, for their kind and message, then anything else,
 * which carries no text.
 */
#include "app/core/failure_text.h"

#include "app/core/errors.h"

namespace vq {

std::optional<QString> failure_text_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        return error_text(e);
    } catch (...) {
        return QStringLiteral("RuntimeError: unknown error");
    }
    return std::nullopt;
}

} // namespace vq
