#pragma once

#include <QLatin1StringView>

// The resolver's fixed vocabularies, as stored in result rows and cache tables.
namespace vq {

// Lookup statuses.
inline constexpr QLatin1StringView LOOKUP_OK{"OK"};
inline constexpr QLatin1StringView LOOKUP_ERROR{"ERROR"};
inline constexpr QLatin1StringView LOOKUP_INVALID{"INVALID"};
inline constexpr QLatin1StringView NOT_TESTED{"NOT_TESTED"};

// Match classes (the recording ones are EXACT, POSSIBLE and NO_MATCH).
inline constexpr QLatin1StringView MATCH_EXACT{"EXACT"};
inline constexpr QLatin1StringView MATCH_STRONG{"STRONG"};
inline constexpr QLatin1StringView MATCH_POSSIBLE{"POSSIBLE"};
inline constexpr QLatin1StringView MATCH_WEAK{"WEAK"};
inline constexpr QLatin1StringView NO_MATCH{"NO_MATCH"};

// Confidences of the match classes.
inline constexpr double ARTIST_EXACT_CONFIDENCE = 1.0;
inline constexpr double ARTIST_STRONG_CONFIDENCE = 0.97;
inline constexpr double ARTIST_POSSIBLE_CONFIDENCE = 0.82;
inline constexpr double ARTIST_WEAK_CONFIDENCE = 0.45;
inline constexpr double RECORDING_EXACT_CONFIDENCE = 1.0;
inline constexpr double RECORDING_POSSIBLE_CONFIDENCE = 0.75;

// Hypothesis directions.
inline constexpr QLatin1StringView ARTIST_TITLE{"ARTIST_TITLE"};
inline constexpr QLatin1StringView TITLE_ARTIST{"TITLE_ARTIST"};
inline constexpr QLatin1StringView FOLDER_ARTIST_TITLE{"FOLDER_ARTIST_TITLE"};
inline constexpr QLatin1StringView TITLE_ONLY{"TITLE_ONLY"};
inline constexpr QLatin1StringView NO_CANDIDATE{"NO_CANDIDATE"};

// Result statuses.
inline constexpr QLatin1StringView AUTO_SAFE{"AUTO_SAFE"};
inline constexpr QLatin1StringView NEEDS_REVIEW{"NEEDS_REVIEW"};
inline constexpr QLatin1StringView SKIPPED{"SKIPPED"};

} // namespace vq
