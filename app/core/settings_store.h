#pragma once

#include "app/core/json_text.h"

namespace vq {

// A fresh map of the user's settings; never fails.
Json load_settings();

} // namespace vq
