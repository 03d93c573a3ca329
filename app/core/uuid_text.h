#pragma once

#include <QString>

namespace vq {
// A random UUID (version 4), lower case, 36 characters.
QString new_uuid();
} // namespace vq
