#pragma once

#include "app/organizer/copy_job_store.h"

#include <QString>
#include <optional>
#include <stop_token>

// Plans a copy job from the user's verified manual corrections.
namespace vq {

class DatabaseManager;

struct ManualPlanRequest {
    // None: the folder exports/organized_library below the program folder.
    std::optional<QString> organized_root;
    int max_files = 25;
    double confidence_threshold = 1.0;
    QString mode = QStringLiteral("COPY");
    bool dry_run = true;
    int max_scan_rows = 5000;
};

// Raises ValueError for max_files <= 0 or a mode other than COPY or MOVE before writing
// anything; a database error outside the per-file steps ends planning with that error. A stop
// requested on `stop` ends the walk early with the job finished as far as it got.
OrganizerPlanResult plan_library_organizer_job(DatabaseManager& database,
                                               const ManualPlanRequest& request = {},
                                               const std::stop_token& stop = {});

// ACTIVE corrections verified by the user.
int get_active_manual_correction_count(DatabaseManager& database);

} // namespace vq
