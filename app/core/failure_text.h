#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace vq {

// Runs `body`: none when it ends, else the "Kind: message" of what it threw ("RuntimeError:
// unknown error" for something that is no exception). Workers report their failures with it.
std::optional<QString> failure_text_of(const std::function<void()>& body);

} // namespace vq
