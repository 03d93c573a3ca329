#pragma once

#include "app/core/json_text.h"
#include "app/organizer/copy_job_store.h"

#include <QString>
#include <stop_token>
#include <vector>

// Plans a copy job from open automatically safe analysis rows.
namespace vq {

class DatabaseManager;

// Plans the first `max_files` AUTO_SAFE rows of `preview_rows` (row maps as stored), in their
// order; a negative `max_files` keeps none. Each source is read now for its digest and size, and
// no target held by an existing action is chosen again. Per-row problems end in skip or failure
// keys; a database error outside them ends planning with that error.
OrganizerPlanResult create_musicbrainz_auto_safe_copy_job(DatabaseManager& database,
                                                          const std::vector<Json>& preview_rows,
                                                          const QString& organized_root,
                                                          int max_files,
                                                          const std::stop_token& stop = {});

} // namespace vq
