#pragma once

#include <QLatin1StringView>

namespace vq {

// Values of files.enrichment_status: every new row is PENDING.
inline constexpr QLatin1StringView STATUS_PENDING{"PENDING"};
inline constexpr QLatin1StringView STATUS_DONE{"DONE"};
inline constexpr QLatin1StringView STATUS_FAILED{"FAILED"};

} // namespace vq
