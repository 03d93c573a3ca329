#pragma once

#include "app/organizer/copy_executor.h"

// The callbacks that the copy executor runs after each recorded copy, joined here because the
// organizer may not know the Organized Library.
namespace vq {

class DatabaseManager;

// Stores each copied file's genres in the genre cache. Make one per copy run: the MusicBrainz
// cache maps are built at its first copy and reused by the rest of the run.
AfterCopyHook make_genre_cache_after_copy_hook(DatabaseManager& database);

} // namespace vq
