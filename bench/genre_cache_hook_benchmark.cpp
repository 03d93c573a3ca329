// The genre cache hook after each copy, against MusicBrainz caches of ARTISTS artist and as many
// recording answers (default 150000 each) with genre tags for every second id. Prints the time to
// build the link maps once, the hook's mean time per copy after that (COPIES copies, default 200),
// and as anchor one linear pass over the cache rows that normalizes each row again (the cost that
// every copy paid before the maps).
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/library/musicbrainz_cache_links.h"
#include "app/library/organized_library_genre_cache.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Measures how fast the genre cache hook finds the cached answers that belong to a copied file.
// The caches are filled first, then verified copies are inserted whose detected artist and title
// come from the same two name functions, so that each copy has a matching answer. The link maps
// are requested once before the copies are timed, which keeps their building out of the time per
// copy. The linear pass at the end runs over the same artist rows for comparison.
QString artist_name(long i) {
    return u"Künstler Nummer %1"_s.arg(i);
}
QString recording_title(long i) {
    return u"Lied %1 (Live Version)"_s.arg(i);
}

// Writes the rows in one session scope. Answer i gets the ids artist-i and recording-i, by which
// the tag rows refer to it.
void fill_caches(vq::DatabaseManager& database, long answers) {
    database.session_scope([&](vq::Session& session) {
        for (long i = 0; i < answers; ++i) {
            const QString artist = artist_name(i);
            const QString artist_id = u"artist-%1"_s.arg(i);
            const QString recording_id = u"recording-%1"_s.arg(i);
            session.run(
                u"INSERT INTO musicbrainz_artist_cache (id, query_artist, normalized_query_artist, "
                "status, match_status, musicbrainz_artist_id, matched_artist_name, "
                "confidence_score, confidence_reason, created_at, updated_at) VALUES (:id, "
                ":artist, "
                ":key, 'OK', 'EXACT', :artist_id, :artist, 1.0, 'bench', 'now', 'now')"_s,
                {{u"id"_s, vq::new_uuid()},
                 {u"artist"_s, artist},
                 {u"key"_s, vq::normalize_artist_for_compare(artist)},
                 {u"artist_id"_s, artist_id}});
            // The row's new id is bound a second time as its lookup key, which gives each row a
            // distinct key without building a real one.
            session.run(
                u"INSERT INTO musicbrainz_recording_cache (id, query_artist, query_title, "
                "normalized_lookup_key, status, match_status, musicbrainz_artist_id, "
                "matched_artist_name, musicbrainz_recording_id, matched_recording_title, "
                "confidence_score, confidence_reason, created_at, updated_at) VALUES (:id, "
                ":artist, :title, :id, 'OK', 'EXACT', :artist_id, :artist, :recording_id, :title, "
                "1.0, 'bench', 'now', 'now')"_s,
                {{u"id"_s, vq::new_uuid()},
                 {u"artist"_s, artist},
                 {u"title"_s, recording_title(i)},
                 {u"artist_id"_s, artist_id},
                 {u"recording_id"_s, recording_id}});
            // Odd answers get no tags; even ones get one for the artist and one for the recording.
            // 150000 answers thus make 75000 * 2 = 150000 tag rows.
            if (i % 2)
                continue;
            for (const auto& [type, id] :
                 {std::pair{u"ARTIST"_s, artist_id}, std::pair{u"RECORDING"_s, recording_id}}) {
                session.run(
                    u"INSERT INTO musicbrainz_genre_tag_cache (id, source_type, source_table, "
                    "musicbrainz_id, matched_name, tag_name, normalized_tag, display_tag, "
                    "tag_count, tag_type, source, confidence_weight, created_at, updated_at) "
                    "VALUES (:id, :type, 'bench', :mbid, 'bench', 'rock', 'rock', 'Rock', 3, "
                    "'GENRE', 'bench', 0.5, 'now', 'now')"_s,
                    {{u"id"_s, vq::new_uuid()}, {u"type"_s, type}, {u"mbid"_s, id}});
            }
        }
    });
}

// What each copy cost before: every row's keys computed again.
const vq::ArtistCacheRow* linear_artist_link(const std::vector<vq::ArtistCacheRow>& rows,
                                             const QString& detected) {
    // The wanted key is computed once, but the rows' matched names are normalized inside the loop,
    // and that is the cost to be shown.
    const QString key = vq::normalize_artist_for_compare(detected);
    const vq::ArtistCacheRow* best = nullptr;
    int best_rank = 0;
    for (const vq::ArtistCacheRow& row : rows) {
        int rank = 0;
        // A match on the stored query key ranks above one on the matched name, which is normalized
        // only when the first test fails.
        if (row.normalized_query_artist.trimmed() == key)
            rank = 3;
        else if (vq::normalize_artist_for_compare(row.matched_artist_name.trimmed()) == key)
            rank = 2;
        // Strictly greater, so the first of several equally ranked rows wins. The loop does not
        // stop at the top rank, and the pass therefore covers the whole list. Without a match the
        // result is null.
        if (rank > best_rank) {
            best = &row;
            best_rank = rank;
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const long answers = argc > 1 ? std::atol(argv[1]) : 150000;
    const int copies = argc > 2 ? std::atoi(argv[2]) : 200;
    QCoreApplication app(argc, argv);
    vq::test::TestEnvironment environment(true);
    vq::DatabaseManager& database = vq::database_manager();
    database.initialize_database();
    fill_caches(database, answers);
    // As in use, where the caches were filled long before: their pages are in the database file.
    database.connection().exec_script(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);

    // One small indexed file serves as the source of all the copies, so a single ingest is enough.
    const QString source = environment.work() + u"/source"_s;
    vq::test::write_file(source + u"/song.mid"_s, "MThd source");
    vq::ScanIngestService(database).ingest_directory(source);
    const QString file_id =
        vq::test::indexed_file(database, source + u"/song.mid"_s).value(u"id"_s).toString();
    QStringList actions;
    for (int i = 0; i < copies; ++i) {
        // The stride spreads the copies over the cache instead of taking neighbouring rows: copy 1
        // uses answer 7919, copy 19 uses 150461 % 150000 = 461. 7919 is prime and does not divide
        // 150000, so 200 copies hit 200 different answers. Odd and even alternate, which gives
        // every second copy an answer with tags.
        const long n = (i * 7919L) % answers;
        actions << vq::test::insert_verified_copy(
            database, vq::test::insert_organizer_job(database), file_id,
            environment.work() + u"/organized/%1.mid"_s.arg(i),
            QByteArray(30000, char('a' + i % 26)),
            {{u"detected_artist"_s, artist_name(n)}, {u"detected_title"_s, recording_title(n)}});
    }

    vq::OrganizedLibraryGenreCacheHook hook(database);
    QElapsedTimer timer;
    timer.start();
    // Called for its effect of building the maps; the result is not needed here.
    hook.links();
    const double build_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    int written = 0;
    // Counts the copies for which the hook returned true; the others are part of the mean time as
    // well.
    for (const QString& action : actions)
        written += hook.upsert_organized_library_genre_cache_for_action(action) ? 1 : 0;
    const double per_copy_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6 / copies;

    // Read before the clock restarts, so the anchor holds only the pass over rows in memory.
    const std::vector<vq::ArtistCacheRow> artist_rows = vq::get_artist_cache_rows(database);
    timer.restart();
    // Just one row carries this artist. The others fail the key test and have their matched name
    // normalized, so the pass pays nearly the full price.
    linear_artist_link(artist_rows, artist_name(answers - 1));
    const double linear_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    std::printf("genre cache hook: %ld artist + %ld recording answers, %d copies (%d written)\n",
                answers, answers, copies, written);
    std::printf("  link maps built once: %.1f ms\n", build_ms);
    std::printf("  hook per copy after that: %.3f ms (target <= 5 ms)\n", per_copy_ms);
    std::printf("  anchor, one linear artist pass per copy (old way, no cache reads): %.1f ms\n",
                linear_ms);
    return 0;
}
