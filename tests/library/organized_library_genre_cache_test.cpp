/*
 * Checks how organized copies are linked to cached MusicBrainz artists and recordings, and how the
 * genre tags behind those links end up in organized_library_genre_cache. The first two tests give
 * rows directly to the in-memory link lookup. The fixture tests build a database with one ingested
 * source file, verified copies of it, and cached artists, recordings and tags, then fill the genre
 * cache through the per-action hook or a full rebuild. Cached MusicBrainz rows must be in place
 * before a hook's first action, because a hook does not pick up later ones.
 */
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/library/musicbrainz_cache_links.h"
#include "app/library/organized_library_genre_cache.h"
#include "app/library/organized_library_genre_coverage.h"
#include "app/library/organized_library_genre_map.h"
#include "app/musicbrainz/genre_tag_rules.h"
#include "app/musicbrainz/musicbrainz_genre_tag_cache.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// The query fills both the plain and the normalized field, so callers pass text that is already
// normalized, such as beatles. The matched name is separate, which lets a test make either one
// match on its own.
ArtistCacheRow artist_row(const QString& normalized_query, const QString& id,
                          const QString& matched) {
    return {normalized_query, normalized_query, id, matched, u"EXACT"_s, 1.0};
}

// Artist and title each fill two fields, the queried and the matched one, so in these rows the two
// never disagree.
RecordingCacheRow recording_row(const QString& query_title, const QString& artist_id,
                                const QString& artist_name, const QString& recording_id) {
    return {artist_name,  query_title, artist_id,  artist_name,
            recording_id, query_title, u"EXACT"_s, 1.0};
}

// A match on the normalized query outranks a match on the matched artist name, and within a rank
// the earlier row wins. Names are compared in normalized form: The Beatles finds the query beatles
// and would also fit the matched name The Beatles! in the first row.
TEST(OrganizedLibraryGenreLinks, ArtistLinkTakesTheFirstRowOfTheHighestRank) {
    const MusicBrainzCacheLinks links({artist_row(u"other"_s, u"a-name"_s, u"The Beatles!"_s),
                                       artist_row(u"beatles"_s, u"a-query"_s, u"Someone Else"_s),
                                       artist_row(u"x"_s, u"b-name-first"_s, u"Abba"_s),
                                       artist_row(u"y"_s, u"b-name-second"_s, u"ABBA"_s)},
                                      {});
    struct Case {
        QString detected;
        QString expected_id;
    };
    const Case cases[] = {
        {u"The Beatles"_s, u"a-query"_s}, // rank 3 read later beats rank 2 read earlier
        {u"abba"_s, u"b-name-first"_s},   // two rank-2 rows: the first read
        {u"Nobody"_s, {}},
        {u"  "_s, {}},
    };
    for (const Case& c : cases) {
        const ArtistCacheRow* row = links.find_artist_cache_row(c.detected);
        // A null row is turned into an empty id, so the cases without a link can share this
        // comparison.
        EXPECT_EQ(row ? row->musicbrainz_artist_id : QString(), c.expected_id)
            << c.detected.toStdString();
    }
}

// The title has to match first; the artist only chooses among the rows with that title. The rows
// are ordered so that the weakest candidate comes first and a plain first match would fail.
TEST(OrganizedLibraryGenreLinks, RecordingLinkPrefersArtistIdThenNameThenAnyTitleMatch) {
    const MusicBrainzCacheLinks links(
        {}, {recording_row(u"Yesterday"_s, u"other-id"_s, u"Someone"_s, u"r-other"_s),
             recording_row(u"Yesterday"_s, u"x-id"_s, u"The Beatles"_s, u"r-name"_s),
             recording_row(u"yesterday!"_s, u"beatles-id"_s, u"Beatles"_s, u"r-id"_s),
             recording_row(u"Help"_s, u""_s, u"Anyone"_s, u"r-help"_s)});
    struct Case {
        QString artist, title, artist_id, expected;
    };
    // With beatles-id the third row wins despite its different spelling of the title. An unknown
    // id falls back to the artist name and gives r-name. With neither, the first row of that title
    // is taken, r-other. A title with no row gives nothing even when the artist id is known, and
    // so does --, which has no letters or digits to compare.
    const Case cases[] = {
        {u"The Beatles"_s, u"Yesterday"_s, u"beatles-id"_s, u"r-id"_s},
        {u"The Beatles"_s, u"YESTERDAY"_s, u"unknown-id"_s, u"r-name"_s},
        {u"Nobody"_s, u"Yesterday"_s, {}, u"r-other"_s},
        {u"Nobody"_s, u"help"_s, {}, u"r-help"_s},
        {u"The Beatles"_s, u"Let It Be"_s, u"beatles-id"_s, {}},
        {u"The Beatles"_s, u"--"_s, u"beatles-id"_s, {}},
    };
    for (const Case& c : cases) {
        const RecordingCacheRow* row =
            links.find_recording_cache_row(c.artist, c.title, c.artist_id);
        EXPECT_EQ(row ? row->musicbrainz_recording_id : QString(), c.expected)
            << c.title.toStdString() << " / " << c.artist_id.toStdString();
    }
}

// All copies in a test come from the same source file, so they differ only in target name, bytes,
// detected names and execution time.
class OrganizedLibraryGenreCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_manager().initialize_database();
        const QString root = environment_.work() + u"/source"_s;
        test::write_file(root + u"/Artist - Song.mid"_s, "MThd source");
        // The copies refer to the source file by its database id, so it has to be ingested before
        // the id can be looked up.
        ScanIngestService(database_manager()).ingest_directory(root);
        file_id_ = test::indexed_file(database_manager(), root + u"/Artist - Song.mid"_s)
                       .value(u"id"_s)
                       .toString();
    }

    QString target(const QString& name) const {
        return environment_.work() + u"/organized/"_s + name;
    }

    // Each copy in a job of its own: a job holds one action per source file.
    QString copy(const QString& name, const QString& artist, const QString& title,
                 const QString& executed_at = u"2026-03-01T10:00:00+00:00"_s) {
        // Returns the action id, which the hook takes as its argument. The name goes into the
        // bytes, so each copy has its own content. The execution time is the same unless given, so
        // a test that depends on which copy is newest must pass it.
        return test::insert_verified_copy(database_manager(),
                                          test::insert_organizer_job(database_manager()), file_id_,
                                          target(name), "MThd " + name.toUtf8(),
                                          {{u"detected_artist"_s, artist},
                                           {u"detected_title"_s, title},
                                           {u"executed_at"_s, executed_at}});
    }

    // The query is stored as its own normalized form, so it must be passed normalized: abba, not
    // Abba.
    void cache_artist(const QString& query, const QString& id, const QString& matched) {
        run(u"INSERT INTO musicbrainz_artist_cache (id, query_artist, normalized_query_artist, "
            "status, match_status, musicbrainz_artist_id, matched_artist_name, confidence_score, "
            "confidence_reason, created_at, updated_at) VALUES (:id, :query, :query, 'OK', "
            "'EXACT', :mbid, :matched, 1.0, 'test', 'now', 'now')"_s,
            {{u"id"_s, new_uuid()}, {u"query"_s, query}, {u"mbid"_s, id}, {u"matched"_s, matched}});
    }

    // The queried artist is left empty, so the row can be linked through its artist id or its
    // title but not through a queried name. The recording id also serves as the lookup key, which
    // keeps rows with different ids apart.
    void cache_recording(const QString& title, const QString& artist_id, const QString& id) {
        run(u"INSERT INTO musicbrainz_recording_cache (id, query_artist, query_title, "
            "normalized_lookup_key, status, match_status, musicbrainz_artist_id, "
            "musicbrainz_recording_id, matched_recording_title, confidence_score, "
            "confidence_reason, created_at, updated_at) VALUES (:id, '', :title, :id, 'OK', "
            "'EXACT', :artist_id, :mbid, :title, 1.0, 'test', 'now', 'now')"_s,
            {{u"id"_s, new_uuid()},
             {u"title"_s, title},
             {u"artist_id"_s, artist_id},
             {u"mbid"_s, id}});
    }

    // Lowercasing gives Rock on a recording and rock on an artist the same normalized tag, which
    // the duplicate check in the ordering test depends on. An empty count means that the count is
    // unknown, not zero.
    void tag(const QString& source_type, const QString& id, const QString& display, double weight,
             std::optional<qint64> count) {
        MusicBrainzGenreTag tag;
        tag.source_type = source_type;
        tag.source_table = u"test"_s;
        tag.musicbrainz_id = id;
        tag.matched_name = u"test"_s;
        tag.tag_name = display;
        tag.normalized_tag = display.toLower();
        tag.display_tag = display;
        tag.tag_count = count;
        tag.tag_type = TAG_TYPE_GENRE;
        tag.source = u"test"_s;
        tag.confidence_weight = weight;
        MusicBrainzGenreTagCache(database_manager()).upsert_genre_tags({tag});
    }

    void run(const QString& sql, const SqlParams& params = {}) {
        database_manager().session_scope([&](Session& session) { session.run(sql, params); });
    }

    // Finds the row by the full target path. A missing row gives an empty map, whose values read
    // as empty text; that differs from the [] stored for a copy without genres, so the two cannot
    // be confused.
    QVariantMap cached(const QString& name) {
        const auto row = database_manager().session_scope([&](Session& session) {
            return session.fetch_one(
                u"SELECT * FROM organized_library_genre_cache WHERE file_path = :path"_s,
                {{u"path"_s, target(name)}});
        });
        return row ? row->to_map() : QVariantMap();
    }

    // Sorted by name, so comparisons do not depend on the order in which rows were written.
    QStringList cached_names() {
        QStringList names;
        database_manager().session_scope([&](Session& session) {
            for (const SqlRow& row : session.execute(
                     u"SELECT filename FROM organized_library_genre_cache ORDER BY filename"_s))
                names << row.at(0).toString();
        });
        return names;
    }

    test::TestEnvironment environment_{true};
    QString file_id_;
};

// Recording genres come before artist genres. Within one source the higher weight goes first, then
// the known count, then the name: Baroque Pop (0.9), Rock (0.5, count 3), then Acoustic and ballad
// (0.5, no count). The artist's rock is dropped as a repeat of Rock in spite of its weight of 1.0,
// so only Pop is added.
TEST_F(OrganizedLibraryGenreCacheTest, HookStoresOrderedGenresOfBothLinks) {
    cache_artist(u"beatles"_s, u"artist-1"_s, u"The Beatles"_s);
    cache_recording(u"Yesterday"_s, u"artist-1"_s, u"rec-1"_s);
    tag(SOURCE_TYPE_RECORDING, u"rec-1"_s, u"Rock"_s, 0.5, 3);
    tag(SOURCE_TYPE_RECORDING, u"rec-1"_s, u"ballad"_s, 0.5, std::nullopt);
    tag(SOURCE_TYPE_RECORDING, u"rec-1"_s, u"Baroque Pop"_s, 0.9, 1);
    tag(SOURCE_TYPE_RECORDING, u"rec-1"_s, u"Acoustic"_s, 0.5, std::nullopt);
    tag(SOURCE_TYPE_ARTIST, u"artist-1"_s, u"rock"_s, 1.0, 10);
    tag(SOURCE_TYPE_ARTIST, u"artist-1"_s, u"Pop"_s, 0.8, 10);
    // The blanks around the detected artist must not prevent the link to the query beatles.
    const QString action = copy(u"Yesterday.mid"_s, u" The Beatles "_s, u"Yesterday"_s);

    OrganizedLibraryGenreCacheHook hook(database_manager());
    // The id is padded on purpose: it must still find the action, and the row must store it
    // without the blanks.
    EXPECT_TRUE(hook.upsert_organized_library_genre_cache_for_action(u"  "_s + action));

    const QVariantMap row = cached(u"Yesterday.mid"_s);
    EXPECT_EQ(row.value(u"genres_json"_s).toString(),
              uR"(["Baroque Pop", "Rock", "Acoustic", "ballad", "Pop"])"_s);
    EXPECT_EQ(row.value(u"source"_s).toString(), CACHE_SOURCE_COPY_ACTION);
    EXPECT_EQ(row.value(u"action_id"_s).toString(), action);
    EXPECT_EQ(row.value(u"relative_path"_s).toString(), u"Yesterday.mid"_s);
    // The map is keyed by full path and keeps the stored order of genres.
    EXPECT_EQ(
        read_organized_library_genre_map(database_manager()).value(target(u"Yesterday.mid"_s)),
        (QStringList{u"Baroque Pop"_s, u"Rock"_s, u"Acoustic"_s, u"ballad"_s, u"Pop"_s}));
}

// A copy without any link is still a result and gets a row with an empty list; a copy whose bytes
// have changed gets no row at all.
TEST_F(OrganizedLibraryGenreCacheTest, HookStoresUnlinkedCopiesEmptyAndSkipsUnverifiedOnes) {
    const QString unlinked = copy(u"Nobody.mid"_s, u"Nobody"_s, u"Nothing"_s);
    const QString changed = copy(u"Changed.mid"_s, u"Nobody"_s, u"Nothing"_s);
    // Written after the copy was recorded, so the file no longer matches the size and hash stored
    // with its action.
    test::write_file(target(u"Changed.mid"_s), "MThd edited by hand");

    OrganizedLibraryGenreCacheHook hook(database_manager());
    EXPECT_TRUE(hook.upsert_organized_library_genre_cache_for_action(unlinked));
    EXPECT_FALSE(hook.upsert_organized_library_genre_cache_for_action(changed));
    // An empty or unknown id is reported as false and does not throw.
    EXPECT_FALSE(hook.upsert_organized_library_genre_cache_for_action(u""_s));
    EXPECT_FALSE(hook.upsert_organized_library_genre_cache_for_action(u"no-such-action"_s));

    EXPECT_EQ(cached_names(), QStringList{u"Nobody.mid"_s});
    EXPECT_EQ(cached(u"Nobody.mid"_s).value(u"genres_json"_s).toString(), u"[]"_s);
    // The map leaves out files without genres, whereas the summary below still counts the row as
    // cached.
    EXPECT_TRUE(read_organized_library_genre_map(database_manager()).isEmpty());
    const OrganizedLibraryGenreCacheSummary summary =
        get_organized_library_genre_cache_summary(database_manager());
    EXPECT_EQ(summary.total_cached, 1);
    EXPECT_EQ(summary.files_with_genres, 0);
}

// One hook stands for one run and keeps the MusicBrainz rows it has read, so anything cached in
// the middle of a run appears only with the next hook.
TEST_F(OrganizedLibraryGenreCacheTest, HookReadsTheMusicBrainzCachesOncePerRun) {
    const QString first = copy(u"One.mid"_s, u"Abba"_s, u"One"_s);
    const QString second = copy(u"Two.mid"_s, u"Abba"_s, u"Two"_s);
    OrganizedLibraryGenreCacheHook hook(database_manager());
    // This call makes the hook read the caches while they are still empty. Without it the rows
    // added below could be picked up and the test would prove nothing.
    ASSERT_TRUE(hook.upsert_organized_library_genre_cache_for_action(first));

    cache_artist(u"abba"_s, u"abba-id"_s, u"ABBA"_s);
    tag(SOURCE_TYPE_ARTIST, u"abba-id"_s, u"Pop"_s, 1.0, 5);
    // The call succeeds although the artist is now cached: true means that a row was stored, not
    // that genres were found.
    ASSERT_TRUE(hook.upsert_organized_library_genre_cache_for_action(second));
    EXPECT_EQ(cached(u"Two.mid"_s).value(u"genres_json"_s).toString(), u"[]"_s);

    // A new hook reads the caches afresh, and the same action then replaces the empty list in its
    // row.
    OrganizedLibraryGenreCacheHook next_run(database_manager());
    ASSERT_TRUE(next_run.upsert_organized_library_genre_cache_for_action(second));
    EXPECT_EQ(cached(u"Two.mid"_s).value(u"genres_json"_s).toString(), uR"(["Pop"])"_s);
}

// The limit is applied to the newest copies before their files are verified, and each rebuild
// replaces the whole cache.
TEST_F(OrganizedLibraryGenreCacheTest, RebuildKeepsOnlyTheNewestVerifiedCopies) {
    cache_artist(u"abba"_s, u"abba-id"_s, u"ABBA"_s);
    tag(SOURCE_TYPE_ARTIST, u"abba-id"_s, u"Pop"_s, 1.0, 5);
    // Execution times a month apart decide which copy is newest; with a limit of 1 only New.mid is
    // considered.
    copy(u"Old.mid"_s, u"Abba"_s, u"Old"_s, u"2026-01-01T00:00:00+00:00"_s);
    copy(u"New.mid"_s, u"Abba"_s, u"New"_s, u"2026-02-01T00:00:00+00:00"_s);

    OrganizedLibraryGenreCacheRebuildResult result =
        rebuild_organized_library_genre_cache_from_coverage(database_manager(), 1);
    EXPECT_EQ(result.processed_count, 1);
    EXPECT_EQ(result.cached_count, 1);
    EXPECT_EQ(result.files_with_genres_count, 1);
    EXPECT_EQ(cached_names(), QStringList{u"New.mid"_s});
    EXPECT_EQ(cached(u"New.mid"_s).value(u"source"_s).toString(),
              CACHE_SOURCE_MUSICBRAINZ_COVERAGE);

    // New.mid is still the newest and uses up the limit of 1, then fails verification. Old.mid
    // does not move up in its place, so the rebuild caches nothing and the row from the previous
    // rebuild goes too.
    test::write_file(target(u"New.mid"_s), "MThd edited by hand");
    result = rebuild_organized_library_genre_cache_from_coverage(database_manager(), 1);
    EXPECT_EQ(result.cached_count, 0);
    EXPECT_TRUE(cached_names().isEmpty());

    const OrganizedLibraryGenreCoverageReport report =
        build_organized_library_genre_coverage_report(database_manager(), 10, false);
    // Only Old.mid still verifies, so it alone accounts for the copy, the artist link and the
    // single Pop. The report counts it although the cache is empty at this point.
    EXPECT_EQ(report.verified_copy_count, 1);
    EXPECT_EQ(report.artist_cache_link_count, 1);
    EXPECT_EQ(report.files_with_any_genre, 1);
    ASSERT_EQ(report.top_genres.size(), 1u);
    EXPECT_EQ(report.top_genres[0], std::make_pair(u"Pop"_s, qint64{1}));
}

TEST_F(OrganizedLibraryGenreCacheTest, FailedRebuildLeavesThePreviousCacheWhole) {
    copy(u"Good.mid"_s, u"Abba"_s, u"Good"_s);
    copy(u"Bad.mid"_s, u"Abba"_s, u"Bad"_s);
    // Fills the cache with both rows, which gives the failing rebuild something to lose.
    rebuild_organized_library_genre_cache_from_coverage(database_manager());
    ASSERT_EQ(cached_names(), (QStringList{u"Bad.mid"_s, u"Good.mid"_s}));

    // The trigger rejects one of the two inserts. ABORT in SQLite undoes only the failing
    // statement and leaves the transaction open, so the old rows survive only if the rebuild rolls
    // back everything it did before.
    run(u"CREATE TRIGGER refuse_bad BEFORE INSERT ON organized_library_genre_cache WHEN "
        "NEW.filename = 'Bad.mid' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    // The failure must reach the caller; a swallowed error would look like a finished rebuild.
    EXPECT_ANY_THROW(rebuild_organized_library_genre_cache_from_coverage(database_manager()));
    EXPECT_EQ(cached_names(), (QStringList{u"Bad.mid"_s, u"Good.mid"_s}));
}

} // namespace
} // namespace vq
