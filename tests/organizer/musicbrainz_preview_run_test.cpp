/*
 * Checks which indexed files a MusicBrainz preview picks, in what order, and which rows and
 * progress events the run yields for them. The fixture tests write small files and ingest them,
 * and some then attach stored preview rows, organizer actions or manual corrections by file id, so
 * indexing has to come first. The run reads that state back through the shared database_manager(),
 * while a stub answers the lookups and a reader without texts leaves file names and folders as the
 * only clues. The last two tests guard the order in which the index is read and its behaviour with
 * thousands of settled files.
 */
#include "app/core/errors.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "app/organizer/analysis_preview_store.h"
#include "app/organizer/musicbrainz_preview_run.h"
#include "app/organizer/preview_candidate_query.h"
#include "app/source/hash_service.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Every lookup is an OK answer without a match; the run's own order and counting are under test.
class NoMatchLookups : public MusicBrainzLookups {
public:
    int calls = 0;

    // Ignores the stop token, so a requested stop can't surface from inside a lookup; the run
    // itself has to notice it.
    MusicBrainzArtistLookupResult lookup_artist(const QString& artist_name, bool,
                                                const std::stop_token&) override {
        ++calls;
        MusicBrainzArtistLookupResult result;
        result.query_artist = artist_name;
        result.status = LOOKUP_OK;
        result.match_status = NO_MATCH;
        result.confidence_reason = u"MusicBrainz returned no artist candidates."_s;
        return result;
    }
    MusicBrainzRecordingLookupResult lookup_recording_title(const QString&, const QString& title,
                                                            const std::optional<QString>&,
                                                            const std::optional<QString>&, bool,
                                                            const std::stop_token&) override {
        ++calls;
        MusicBrainzRecordingLookupResult result;
        result.query_title = title;
        result.status = LOOKUP_OK;
        result.match_status = NO_MATCH;
        result.confidence_reason = u"MusicBrainz returned no recording candidates."_s;
        return result;
    }
};

// Returns an empty object for every path, so hypotheses depend on the name and path alone. The
// indexed files hold plain text, not MIDI data.
MidiMetadataReader no_midi_texts() {
    return [](const QString&) { return Json::object(); };
}

class MusicBrainzPreviewRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_manager().initialize_database();
        root_ = environment_.work() + u"/source"_s;
    }

    // Writes each file with its own relative path as content, so no two files in one folder have
    // equal bytes. The ingest runs once, after all files are written, and covers the whole folder.
    void index(const QStringList& relative_paths, const QString& root = {}) {
        const QString folder = root.isEmpty() ? root_ : root;
        for (const QString& relative : relative_paths)
            test::write_file(folder + u'/' + relative, relative.toUtf8());
        ScanIngestService(database_manager()).ingest_directory(folder);
    }
    // Works only for files below root_ that index() has already ingested; the file under the other
    // root can't be looked up this way.
    QString id_of(const QString& relative) {
        return test::indexed_file(database_manager(), root_ + u'/' + relative)
            .value(u"id"_s)
            .toString();
    }
    // Builds a row without saving it. The defaults mark it as analysed by the current versions; a
    // test passes an older analyzer or parser to make the result count as outdated. The file must
    // be indexed first, because the row is tied to its id.
    AnalysisPreviewRow stored_row(const QString& relative, QLatin1StringView status,
                                  const QString& analyzer = LIBRARY_ORGANIZER_ANALYZER_VERSION,
                                  const QString& parser = LIBRARY_ORGANIZER_PARSER_VERSION) {
        AnalysisPreviewRow row;
        row.file_id = id_of(relative);
        row.file_path = root_ + u'/' + relative;
        row.filename = relative.section(u'/', -1);
        row.resolver_status = status;
        row.analyzer_version = analyzer;
        row.parser_version = parser;
        row.confidence_score = 0.0;
        return row;
    }
    // Leaving out root means root_, not "no folder", so a test that wants candidates from
    // everywhere has to call run_ directly with std::nullopt.
    QStringList candidate_names(int max_scan_rows, const std::optional<QString>& root = {}) {
        QStringList names;
        for (const PreviewCandidate& c : run_.get_filename_artist_title_candidates(
                 max_scan_rows, root ? root : std::optional(root_)))
            names << c.file_path.mid(root_.size() + 1);
        return names;
    }

    // Members are built in this order and destroyed in reverse: the environment is there before
    // database_manager() is called below, and lookups_ exists before run_ receives it and outlives
    // it. All of them are constructed before SetUp initialises the database.
    test::TestEnvironment environment_{true};
    QString root_;
    NoMatchLookups lookups_;
    MusicBrainzPreviewRun run_{database_manager(), lookups_, no_midi_texts()};
    AnalysisPreviewStore store_{database_manager()};
};

TEST(MusicBrainzPreviewQueryLimit, SixTimesTheScanRowsWithinBounds) {
    // The product is clamped to 5000 and 50000: 900 rows give 5400, 100 give 600 and are raised to
    // 5000, and 8334 give 50004 and are cut to 50000. Zero also yields the lower bound.
    const std::pair<int, int> cases[] = {{1500, 9000}, {100, 5000}, {20000, 50000},
                                         {0, 5000},    {900, 5400}, {8334, 50000}};
    for (const auto& [scan_rows, limit] : cases)
        EXPECT_EQ(preview_candidate_query_limit(scan_rows), limit) << scan_rows;
}

TEST_F(MusicBrainzPreviewRunTest, CandidatesComeInPriorityOrderWithoutWhatIsSettled) {
    index({
        u"pop/Song [01].kar.mid"_s,
        u"pop/Calexico - Alone Again Or.mid"_s,
        u"pop/zed - Song.mid"_s,
        u"pop/Abc - Song.mid"_s,
        u"By Artist/Gloomy Pines/Blue Harbour - Gloomy Pines.mid"_s,
        u"By Artist/Gloomy Pines/Gloomy Pines - Blue Harbour.mid"_s,
        u"uitzoeken/Fleetwood Mac - Dreams.mid"_s,
        u"old/Old Skipped - Song.mid"_s,
        u"old/Current Skipped - Song.mid"_s,
        u"old/Old Review - Song.mid"_s,
        u"old/Old Safe - Song.mid"_s,
        u"acts/Planned - Song.mid"_s,
        u"acts/Moved - Song.mid"_s,
        u"acts/Copied - Song.mid"_s,
        u"acts/Copy Deleted - Song.mid"_s,
        u"fix/Corrected - Song.mid"_s,
        u"fix/Unverified - Song.mid"_s,
        u"fix/Removed - Song.mid"_s,
    });
    index({u"Outside - Song.mid"_s}, environment_.work() + u"/elsewhere"_s);
    // Only an outdated SKIPPED result brings a file back. The review and safe rows stay settled
    // although both of their versions are old, and the skipped row with current versions stays out
    // too.
    store_.save_analysis_preview_rows({
        stored_row(u"old/Old Skipped - Song.mid"_s, SKIPPED, u"musicbrainz_resolver_v5"_s),
        stored_row(u"old/Current Skipped - Song.mid"_s, SKIPPED),
        stored_row(u"old/Old Review - Song.mid"_s, NEEDS_REVIEW, u"v1"_s, u"v1"_s),
        stored_row(u"old/Old Safe - Song.mid"_s, AUTO_SAFE, u"v1"_s, u"v1"_s),
    });
    const QString job = test::insert_organizer_job(database_manager());
    test::insert_organizer_action(database_manager(), job, id_of(u"acts/Planned - Song.mid"_s),
                                  {{u"status"_s, u"PLANNED"_s}});
    test::insert_organizer_action(database_manager(), job, id_of(u"acts/Moved - Song.mid"_s),
                                  {{u"status"_s, u"MOVED"_s}, {u"action_mode"_s, u"MOVE"_s}});
    test::insert_verified_copy(database_manager(), job, id_of(u"acts/Copied - Song.mid"_s),
                               environment_.work() + u"/organized/a.mid"_s, "copy a");
    // The action record stays while the copied file is removed, so the record alone must not
    // settle the source: this file is expected among the candidates, unlike the one whose copy
    // still exists.
    const QString deleted = environment_.work() + u"/organized/b.mid"_s;
    test::insert_verified_copy(database_manager(), job, id_of(u"acts/Copy Deleted - Song.mid"_s),
                               deleted, "copy b");
    QFile::remove(deleted);
    ManualCorrectionsService corrections(database_manager());
    // Of the three corrections only this one settles its file. The second is saved with a trailing
    // false and the third is deactivated again, so both of those files remain candidates.
    corrections.save_manual_correction_for_file_id(id_of(u"fix/Corrected - Song.mid"_s), u"A"_s,
                                                   u"T"_s);
    corrections.save_manual_correction_for_file_id(id_of(u"fix/Unverified - Song.mid"_s), u"A"_s,
                                                   u"T"_s, std::nullopt, false);
    corrections.save_manual_correction_for_file_id(id_of(u"fix/Removed - Song.mid"_s), u"A"_s,
                                                   u"T"_s);
    corrections.deactivate_manual_correction_for_file_id(id_of(u"fix/Removed - Song.mid"_s));

    // Of the 18 files below root_, 7 are settled and 11 remain. Length decides only within a rank:
    // the 17-character "Song [01].kar.mid" follows the 29-character Calexico name, and the file in
    // uitzoeken comes after both.
    const QStringList expected{
        // By-artist folder, the folder's artist on the left, then on the right.
        u"By Artist/Gloomy Pines/Gloomy Pines - Blue Harbour.mid"_s,
        u"By Artist/Gloomy Pines/Blue Harbour - Gloomy Pines.mid"_s,
        // Elsewhere: shorter names first; equal lengths by the case-folded path.
        u"pop/Abc - Song.mid"_s,
        u"pop/zed - Song.mid"_s,
        u"fix/Removed - Song.mid"_s,
        u"fix/Unverified - Song.mid"_s,
        u"acts/Copy Deleted - Song.mid"_s,
        u"pop/Calexico - Alone Again Or.mid"_s,
        u"pop/Song [01].kar.mid"_s,
        u"uitzoeken/Fleetwood Mac - Dreams.mid"_s,
        // Analysed before by an older version: after every file never analysed.
        u"old/Old Skipped - Song.mid"_s,
    };
    EXPECT_EQ(candidate_names(1000), expected);
    // The limit cuts the finished order. Taking the first three rows of the index and ranking
    // those would give a different list.
    EXPECT_EQ(candidate_names(3), expected.mid(0, 3));
    // Without a source folder every indexed file is a candidate.
    const auto everywhere = run_.get_filename_artist_title_candidates(1000, std::nullopt);
    // The extra entry is the file under the other root, which the searches limited to root_ leave
    // out.
    ASSERT_EQ(everywhere.size(), expected.size() + 1);
    EXPECT_TRUE(std::any_of(everywhere.begin(), everywhere.end(), [](const PreviewCandidate& c) {
        return c.filename == u"Outside - Song.mid"_s;
    }));
}

TEST_F(MusicBrainzPreviewRunTest, RowsCountFilesWithoutHypothesesAndProgressFollowsTheRun) {
    index({u"01.mid"_s, u"02.mid"_s, u"03.mid"_s, u"Calexico - Alone Again Or.mid"_s});
    std::vector<MusicBrainzAnalysisProgress> progress;
    const auto rows = run_.build_musicbrainz_resolver_preview(
        3, 1000, false, root_,
        [&](const MusicBrainzAnalysisProgress& sent) { progress.push_back(sent); });

    ASSERT_EQ(rows.size(), 3u);
    // The name with an artist and a title outranks the numbered ones, although it was indexed last
    // and sorts after them alphabetically.
    EXPECT_EQ(rows[0].filename, u"Calexico - Alone Again Or.mid"_s);
    // A lookup without a match still leaves a selected direction; NO_CANDIDATE is for files that
    // gave no hypothesis at all, as in the two rows below.
    EXPECT_NE(rows[0].selected_direction, QString(NO_CANDIDATE));
    EXPECT_TRUE(rows[0].resolver_reason.startsWith(u"Selected "_s + rows[0].selected_direction));
    EXPECT_EQ(rows[0].analyzer_version, u"musicbrainz_resolver_v6"_s);
    for (const auto& row : {rows[1], rows[2]}) {
        EXPECT_EQ(row.selected_direction, QString(NO_CANDIDATE));
        EXPECT_EQ(row.resolver_status, QString(SKIPPED));
        EXPECT_EQ(row.musicbrainz_status, QString(NOT_TESTED));
        EXPECT_EQ(row.artist_title_reason, u"No valid ARTIST_TITLE hypothesis."_s);
        EXPECT_EQ(row.parser_version, u"filename_parser_v8"_s);
    }
    EXPECT_EQ(rows[1].filename, u"01.mid"_s);

    QStringList phases;
    for (const MusicBrainzAnalysisProgress& sent : progress)
        phases << sent.phase;
    // The expected number of lookup events is taken from the parser itself, one for each
    // hypothesis, so the test holds if the parser's number of hypotheses for this name changes.
    const int lookups = static_cast<int>(
        parse_file_hypotheses(rows[0].filename, rows[0].file_path, no_midi_texts()).size());
    ASSERT_GE(lookups, 1);
    QStringList expected{u"started"_s, u"parsing"_s};
    for (int i = 0; i < lookups; ++i)
        expected << u"lookup"_s;
    // Files without hypotheses send only "parsing": they get neither a lookup nor a row_completed
    // event, yet they count towards the target of 3.
    expected << u"row_completed"_s << u"parsing"_s << u"parsing"_s << u"finished"_s;
    EXPECT_EQ(phases, expected);

    const MusicBrainzAnalysisProgress& started = progress.front();
    EXPECT_EQ(started.candidate_pool, 4);
    EXPECT_EQ(started.target, 3);
    EXPECT_EQ(started.filename, QString());
    // Index 0 is "started", 1 is "parsing" and the lookups follow from 2, so with two lookups the
    // row_completed event is at index 4.
    const MusicBrainzAnalysisProgress& completed = progress[2 + lookups];
    EXPECT_EQ(completed.result, rows[0].resolver_status);
    EXPECT_EQ(completed.completed, 1);
    EXPECT_EQ(completed.artist, rows[0].selected_artist);
    const MusicBrainzAnalysisProgress& finished = progress.back();
    EXPECT_EQ(finished.scanned, 3);
    EXPECT_EQ(finished.completed, 3);
    // Each finished row falls into exactly one of the three tallies, so together they must match
    // the completed count.
    EXPECT_EQ(finished.skipped + finished.needs_review + finished.auto_safe, 3);
    EXPECT_FALSE(finished.result);
}

TEST_F(MusicBrainzPreviewRunTest, AStopEndsTheRunBetweenFilesWithoutRows) {
    index({u"01.mid"_s, u"02.mid"_s});
    std::stop_source stop;
    // The fixture's run_ has no stop token, so this test builds its own run with one.
    MusicBrainzPreviewRun run(database_manager(), lookups_, no_midi_texts(), stop.get_token());
    int parsed = 0;
    try {
        run.build_musicbrainz_resolver_preview(5, 1000, false, root_,
                                               [&](const MusicBrainzAnalysisProgress& sent) {
                                                   // The stop is requested while the first file is
                                                   // being parsed. Neither name gives a hypothesis, so
                                                   // the run must notice it before the second file; a
                                                   // second "parsing" event would raise the count to 2.
                                                   if (sent.phase == u"parsing"_s && ++parsed == 1)
                                                       stop.request_stop();
                                               });
        // Reached only if the run returns normally. It records a failure instead of throwing, so
        // the catch below can't hide it.
        ADD_FAILURE() << "the run was not stopped";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "InterruptedError");
    }
    EXPECT_EQ(parsed, 1);
}

// An ingest holds the write lock for its whole run; the candidates are only read meanwhile.
TEST_F(MusicBrainzPreviewRunTest, CandidatesAreReadWhileAnotherConnectionWrites) {
    index({u"Calexico - Alone Again Or.mid"_s});
    // begin_immediate takes SQLite's write lock at once rather than at the first write, so any
    // write during candidate selection would be blocked. Indexing writes as well and therefore has
    // to come before it.
    Connection writer(database_manager().database_path());
    writer.begin_immediate();
    EXPECT_EQ(candidate_names(10), QStringList{u"Calexico - Alone Again Or.mid"_s});
    writer.rollback();
}

TEST_F(MusicBrainzPreviewRunTest, WindowsFollowSqliteNocaseOrderAcrossTheWholeIndex) {
    // NOCASE folds only ASCII letters, and to lower case: "[" (0x5B) and "_" (0x5F) sort before
    // "a" (0x61), whereas folding to upper case would put them after "Z" (0x5A). The two accented
    // names stay distinct and sort by their bytes, after "z".
    index({u"b.mid"_s, u"B - x.mid"_s, u"a/b.mid"_s, u"A/a.mid"_s, u"\u00C9.mid"_s, u"\u00E9.mid"_s,
           u"_x.mid"_s, u"[x].mid"_s, u"a b.mid"_s, u"ab.mid"_s, u"Ab.midi"_s, u"z.kar"_s,
           u"Old.mid"_s});
    // EXISTS yields 0 or 1, so a file with a stored row sorts after all files without one: Old.mid
    // comes last, not between "b" and "z".
    store_.save_analysis_preview_rows({stored_row(u"Old.mid"_s, SKIPPED, u"v1"_s)});
    const SqlRows expected = database_manager().session_scope([](Session& session) {
        return session.execute(
            u"SELECT file_path FROM files ORDER BY "_s
            u"EXISTS (SELECT 1 FROM library_organizer_analysis_preview_rows p "_s
            u"WHERE p.file_id = files.id), file_path COLLATE NOCASE, filename COLLATE NOCASE, id"_s);
    });
    PreviewCandidateQuery query(database_manager(), root_, 3);
    QStringList read;
    // Small windows force the query to resume several times. A wrong resume point would drop or
    // repeat a path, which the comparison of the full lists reveals.
    while (!query.exhausted()) {
        const auto window = query.next_window();
        EXPECT_LE(window.size(), 3u);
        for (const PreviewCandidateRow& row : window)
            read << row.candidate.file_path;
    }
    QStringList sqlite_order;
    for (const SqlRow& row : expected)
        sqlite_order << row[u"file_path"_s].toString();
    EXPECT_EQ(read, sqlite_order);
}

// The first 10,000 paths in alphabetical order are copied already and the next 1,900 were
// analysed by an older version: the run still finds the 100 files never analysed at the end.
TEST_F(MusicBrainzPreviewRunTest, CopiedAndAnalysedFilesAtTheStartNeverStarveTheRun) {
    QStringList names;
    // Padding to five digits makes alphabetical order equal numeric order, so names[i] and ids[i]
    // below refer to the same file.
    for (int i = 0; i < 12000; ++i)
        names << u"%1 Artist - Song.mid"_s.arg(i, 5, 10, QChar(u'0'));
    index(names);
    // All 10,000 copy records share this one real file and its hash. It has to exist, since a copy
    // whose target is gone makes its source a candidate again.
    const QString target = test::write_file(environment_.work() + u"/organized/x.mid"_s, "x");
    const QString target_hash = HashService::hash_file(target);
    const QString job = test::insert_organizer_job(database_manager());
    const auto ids = database_manager().session_scope([](Session& session) {
        return session.execute(u"SELECT id, file_path FROM files ORDER BY file_path"_s);
    });
    database_manager().session_scope([&](Session& session) {
        // The INSERT names no columns, so the selected values must follow the table's column order
        // and cover each column; a schema change has to be repeated here.
        for (int i = 0; i < 10000; ++i)
            session.run(u"INSERT INTO library_organizer_actions SELECT :id, :job, id, "_s
                        u"'COPY', 'COPIED', file_path, filename, extension, file_size_bytes, "_s
                        u"file_hash, 'A', 'T', 'MUSICBRAINZ', 1.0, 'r', '/o', 'A', 'x.mid', "_s
                        u":target, 'SKIP', NULL, 0, 1, :target_hash, NULL, NULL, NULL, NULL, "_s
                        u"'2024-01-01', '2024-01-01', '2024-01-01', NULL, '2024-01-01' "_s
                        u"FROM files WHERE id = :file_id"_s,
                        {{u"id"_s, u"action-%1"_s.arg(i)},
                         {u"job"_s, job},
                         {u"file_id"_s, ids[i][u"id"_s]},
                         {u"target"_s, target},
                         {u"target_hash"_s, target_hash}});
    });
    // These files are still eligible, because an outdated SKIPPED result may be retried, but they
    // rank behind the files never analysed and must not take their places.
    std::vector<AnalysisPreviewRow> older;
    for (int i = 10000; i < 11900; ++i)
        older.push_back(stored_row(names[i], SKIPPED, u"musicbrainz_resolver_v5"_s));
    store_.save_analysis_preview_rows(older);

    // A limit of 100 gives a query limit of 5000, so reading only that many rows from the
    // alphabetical start would find nothing but copied files.
    const QStringList found = candidate_names(100);
    EXPECT_EQ(found, names.mid(11900, 100));
    const auto rows = run_.build_musicbrainz_resolver_preview(4, 100, false, root_);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].filename, names[11900]);
}

} // namespace
} // namespace vq
