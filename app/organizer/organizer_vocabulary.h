/*
 * Gives the words stored for jobs, actions, collisions and detection sources one spelling each, as
 * compile-time constants. The candidate query repeats several action words as SQL literals, so a
 * changed spelling here must be changed there too.
 */
#pragma once

#include <QLatin1StringView>

// The stored words of copy jobs and copy actions.
namespace vq {

inline constexpr QLatin1StringView JOB_STATUS_PLANNING{"PLANNING"};
inline constexpr QLatin1StringView JOB_STATUS_PLANNED{"PLANNED"};
inline constexpr QLatin1StringView JOB_STATUS_NO_CANDIDATES{"NO_CANDIDATES"};
inline constexpr QLatin1StringView JOB_STATUS_EXECUTED{"EXECUTED"};
inline constexpr QLatin1StringView JOB_STATUS_EXECUTED_WITH_ERRORS{"EXECUTED_WITH_ERRORS"};
inline constexpr QLatin1StringView JOB_STATUS_NO_ACTIONS_EXECUTED{"NO_ACTIONS_EXECUTED"};

// Same text as the planned job status, but a separate constant because it belongs to actions. A
// planned action keeps its file out of the preview query.
inline constexpr QLatin1StringView ACTION_STATUS_PLANNED{"PLANNED"};
inline constexpr QLatin1StringView ACTION_STATUS_SKIPPED{"SKIPPED"};
inline constexpr QLatin1StringView ACTION_STATUS_FAILED{"FAILED"};
// Does not settle a file by itself: with mode COPY it only sends the file to the copy guard.
inline constexpr QLatin1StringView ACTION_STATUS_COPIED{"COPIED"};
// Settles the file for the preview query, whatever the action's mode.
inline constexpr QLatin1StringView ACTION_STATUS_SOURCE_ARCHIVED{"SOURCE_ARCHIVED"};
// Never written; they appear only in the status sets of queries.
inline constexpr QLatin1StringView ACTION_STATUS_MOVED{"MOVED"};
inline constexpr QLatin1StringView ACTION_STATUS_SOURCE_DELETED{"SOURCE_DELETED"};

inline constexpr QLatin1StringView ACTION_MODE_COPY{"COPY"};
inline constexpr QLatin1StringView ACTION_MODE_MOVE{"MOVE"};

inline constexpr QLatin1StringView COLLISION_NONE{"NONE"};
inline constexpr QLatin1StringView COLLISION_SUFFIX{"SUFFIX"};

inline constexpr QLatin1StringView DETECTION_MANUAL_USER_VERIFIED{"manual_user_verified"};
inline constexpr QLatin1StringView DETECTION_MUSICBRAINZ_AUTO_SAFE{"musicbrainz_auto_safe"};
inline constexpr QLatin1StringView DETECTION_MUSICBRAINZ_REVIEW_APPROVED{
    "musicbrainz_review_approved"};

} // namespace vq
