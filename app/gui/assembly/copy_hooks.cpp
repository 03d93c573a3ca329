/*
 * Binds one OrganizedLibraryGenreCacheHook to a callback; the shared_ptr in the lambda keeps its
 * state alive across copies and callback copies.
 */
#include "app/gui/assembly/copy_hooks.h"

#include "app/library/organized_library_genre_cache.h"

#include <memory>

namespace vq {

AfterCopyHook make_genre_cache_after_copy_hook(DatabaseManager& database) {
    auto hook = std::make_shared<OrganizedLibraryGenreCacheHook>(database);
    return [hook](const QString& action_id) {
        hook->upsert_organized_library_genre_cache_for_action(action_id);
    };
}

} // namespace vq
