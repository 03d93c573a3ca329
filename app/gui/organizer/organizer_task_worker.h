#pragma once

#include "app/core/background_task.h"

namespace vq {

// Runs one long organizer operation (executing copies, moving sources, deleting archive files)
// on its own thread, as every page's background task does.
using OrganizerTaskWorker = BackgroundTaskWorker;

} // namespace vq
