/*
 * Takes two files from the source folder to their copies and checks that the copy hook stores
 * cached genres for both. The files are ingested, given corrections, planned as a copy job and
 * copied with the hook attached. The genre map is then read by the path of each copy. All runs on
 * one database in a temporary environment, and the artist and its tag must be cached before the
 * copying starts.
 */
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/gui/assembly/copy_hooks.h"
#include "app/library/organized_library_genre_map.h"
#include "app/musicbrainz/genre_tag_rules.h"
#include "app/musicbrainz/musicbrainz_genre_tag_cache.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/test_environment.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

TEST(ApplicationCopyHooks, EveryCopyOfARunGetsItsCachedGenres) {
    test::TestEnvironment environment(true);
    DatabaseManager& database = database_manager();
    database.initialize_database();
    const QString source = environment.work() + u"/source"_s;
    // One .mid and one .kar, so both file types go through the hook.
    for (const QString& name : {u"a.mid"_s, u"b.kar"_s})
        test::write_file(source + u'/' + name, "MThd " + name.toUtf8());
    ScanIngestService(database).ingest_directory(source);
    ManualCorrectionsService corrections(database);
    // The corrections supply the names of the copies: The Artist and First become "The Artist/The
    // Artist - First.mid" below the library root.
    ASSERT_TRUE(
        corrections
            .save_manual_correction_for_path(source + u"/a.mid"_s, u"The Artist"_s, u"First"_s)
            .success);
    ASSERT_TRUE(
        corrections
            .save_manual_correction_for_path(source + u"/b.kar"_s, u"The Artist"_s, u"Second"_s)
            .success);

    // Writes the artist match straight into the cache, so no lookup is needed. Its id, artist-id,
    // is what ties the tag below to the artist.
    database.session_scope([](Session& session) {
        session.run(u"INSERT INTO musicbrainz_artist_cache (id, query_artist, "
                    "normalized_query_artist, status, match_status, musicbrainz_artist_id, "
                    "matched_artist_name, confidence_score, confidence_reason, created_at, "
                    "updated_at) VALUES (:id, 'The Artist', 'artist', 'OK', 'EXACT', 'artist-id', "
                    "'The Artist', 1.0, 'test', 'now', 'now')"_s,
                    {{u"id"_s, new_uuid()}});
    });
    MusicBrainzGenreTag tag;
    tag.source_type = SOURCE_TYPE_ARTIST;
    tag.source_table = u"musicbrainz_artist_cache"_s;
    tag.musicbrainz_id = u"artist-id"_s;
    tag.matched_name = u"The Artist"_s;
    // The normalized form is stored beside the display form; the genre map is expected to give the
    // latter, Synth-Pop.
    tag.tag_name = tag.normalized_tag = u"synth-pop"_s;
    tag.display_tag = u"Synth-Pop"_s;
    tag.tag_type = TAG_TYPE_GENRE;
    tag.source = u"test"_s;
    MusicBrainzGenreTagCache(database).upsert_genre_tags({tag});

    ManualPlanRequest request;
    request.organized_root = environment.work() + u"/library"_s;
    const OrganizerPlanResult planned = plan_library_organizer_job(database, request);
    // Fatal, because a shorter plan would make the results below meaningless.
    ASSERT_EQ(planned.planned_count, 2);
    const CopyExecutionOutcome run = execute_planned_copy_actions(
        database, planned.job_id, make_genre_cache_after_copy_hook(database));
    ASSERT_EQ(run.copied_count, 2);

    const QHash<QString, QStringList> genres = read_organized_library_genre_map(database);
    const QString folder = environment.work() + u"/library/The Artist/"_s;
    EXPECT_EQ(genres.value(folder + u"The Artist - First.mid"_s), QStringList{u"Synth-Pop"_s});
    EXPECT_EQ(genres.value(folder + u"The Artist - Second.kar"_s), QStringList{u"Synth-Pop"_s});
}

} // namespace
} // namespace vq
