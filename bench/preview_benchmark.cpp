// Candidate selection of one MusicBrainz preview run (no lookups) over a large index: 200,000
// indexed files, 50,000 earlier analysis rows, 5,000 corrections and 3,000 organizer actions,
// built below DATA_ROOT on the first run (the process then starts itself again, so the figures
// carry no trace of the build). Prints the time of the candidate SQL alone beside the whole
// selection (SQL, copy guard, priority keys, sort) and the peak and resident memory; run by hand.
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/enrichment_status.h"
#include "app/database/record_base.h"
#include "app/organizer/analysis_preview_store.h"
#include "app/organizer/musicbrainz_preview_run.h"
#include "app/organizer/preview_candidate_query.h"
#include "app/source/manual_corrections_service.h"
#include "peak_memory.h"
#include "synthetic_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int FILES = 200000;
// The analysed files are taken at every fourth position, so four times this number must not exceed
// FILES; 50,000 uses up exactly 200,000.
constexpr int ANALYSED = 50000;
constexpr int CORRECTED = 5000;

// Stands in for the lookups that the preview run requires. A selection that did call one would end
// the process at once, so printed figures cannot contain lookup time.
class NoLookups final : public vq::MusicBrainzLookups {
public:
    vq::MusicBrainzArtistLookupResult lookup_artist(const QString&, bool,
                                                    const std::stop_token&) override {
        std::abort();
    }
    vq::MusicBrainzRecordingLookupResult lookup_recording_title(const QString&, const QString&,
                                                                const std::optional<QString>&,
                                                                const std::optional<QString>&, bool,
                                                                const std::stop_token&) override {
        std::abort();
    }
};

// Joins two or three syllables and capitalizes the first letter, for example "Venkalo".
QString word(QRandomGenerator& random) {
    static const char* const syllables[] = {"ka",  "lo", "mi",  "ra", "ven", "to", "sha", "del",
                                            "qui", "bo", "nar", "el", "fin", "zu", "po",  "tra"};
    QString text;
    const int count = 2 + random.bounded(2);
    // The bound of 16 must equal the number of syllables in the table above; a larger one would
    // read past its end.
    for (int i = 0; i < count; ++i)
        text += QLatin1String(syllables[random.bounded(16)]);
    text[0] = text[0].toUpper();
    return text;
}

// A real-looking collection: by-artist folders, loose pop files, folders still to sort out,
// unknown tracks and numbered duplicates.
QString file_path(QRandomGenerator& random, int i) {
    const QString artist = word(random) + u' ' + word(random);
    const QString title = word(random) + u' ' + word(random);
    // The last digit of i fixes the shares: three in ten files by artist, four in ten pop, and one
    // in ten for each of the other kinds.
    switch (i % 10) {
    case 0:
    case 1:
    case 2:
        // The two-text arg() fills %1 and %2 in one step, so a percent sign in the names could not
        // be taken for a place marker; the next call then fills %3. The running number keeps paths
        // apart when the random words repeat.
        return u"/music/By Artist/%1/%1 - %2 %3.mid"_s.arg(artist, title).arg(i);
    case 3:
    case 4:
    case 5:
    case 6:
        return u"/music/Pop/%1 - %2 %3.mid"_s.arg(artist, title).arg(i);
    case 7:
        return u"/music/uitzoeken/%1 %2.kar"_s.arg(title).arg(i);
    case 8:
        return u"/music/Unknown/track [%1].mid"_s.arg(i);
    default:
        // The bracketed number imitates a copy number and repeats after 97: file 109 ends in "109
        // (12).midi".
        return u"/music/Misc/%1 %2 (%3).midi"_s.arg(title).arg(i).arg(i % 97);
    }
}

void build(vq::DatabaseManager& db) {
    // A fixed seed starts the generator at the same point for each build, so databases built anew
    // stay comparable.
    QRandomGenerator random(20261226);
    QElapsedTimer clock;
    clock.start();
    db.session_scope([&](vq::Session& session) {
        vq::bench::insert_synthetic_files(session, FILES,
                                          [&](long i) { return file_path(random, int(i)); });
    });
    // Read back in a fixed order because the steps below pick files by position in this list.
    const vq::SqlRows files = db.session_scope([](vq::Session& session) {
        return session.execute(u"SELECT id, file_path, filename FROM files ORDER BY rowid"_s);
    });

    // Every fourth file was analysed: safe, needing review, skipped by an older version (offered
    // again after the new files) or skipped by this one.
    std::vector<vq::AnalysisPreviewRow> rows;
    for (int n = 0; n < ANALYSED; ++n) {
        // The positions run from 0 to 199,996 in steps of four.
        const vq::SqlRow& file = files[static_cast<std::size_t>(n) * 4];
        vq::AnalysisPreviewRow row;
        row.file_id = file[u"id"_s].toString();
        row.file_path = file[u"file_path"_s].toString();
        row.filename = file[u"filename"_s].toString();
        // Each block of 20 rows gives 7 AUTO_SAFE, 5 NEEDS_REVIEW and 8 SKIPPED. The version
        // splits the skipped ones: 12 to 16 carry the older version, 17 to 19 the current one.
        // Over 50,000 rows that makes 17,500, 12,500, 12,500 and 7,500.
        const int kind = n % 20;
        row.resolver_status = kind < 7    ? u"AUTO_SAFE"_s
                              : kind < 12 ? u"NEEDS_REVIEW"_s
                                          : u"SKIPPED"_s;
        row.analyzer_version = kind < 17 ? u"musicbrainz_resolver_v5"_s
                                         : QString(vq::LIBRARY_ORGANIZER_ANALYZER_VERSION);
        row.parser_version = vq::LIBRARY_ORGANIZER_PARSER_VERSION;
        row.confidence_score = 0.5;
        rows.push_back(row);
    }
    vq::AnalysisPreviewStore(db).save_analysis_preview_rows(rows);

    vq::ManualCorrectionsService corrections(db);
    // Steps of 37 spread the corrections over the index; the last position is 4999 * 37 + 1 =
    // 184,964, still inside the list. One in four also falls on an analysed file, the first at
    // position 112.
    for (int n = 0; n < CORRECTED; ++n)
        corrections.save_manual_correction_for_file_id(
            files[static_cast<std::size_t>(n) * 37 + 1][u"id"_s].toString(), u"Artist"_s,
            u"Title"_s);

    // Copies whose targets are gone (the guard looks and finds nothing) and planned copies.
    db.session_scope([&](vq::Session& session) {
        // The job row is written first and its id is then shared by all the actions.
        const QString job = vq::new_uuid();
        session.run(u"INSERT INTO library_organizer_jobs (id, mode, status, organized_root, "_s
                    u"max_files, confidence_threshold, created_at, updated_at) VALUES (:id, "_s
                    u"'COPY', 'COMPLETED', '/organized', 3000, 0.9, 'now', 'now')"_s,
                    {{u"id"_s, job}});
        // The insert names no columns, so the values must stay in the order of the table's columns
        // and change along with them. Prefixing the file id gives each action an id of its own,
        // and the rowid condition takes one file in 66.
        session.run(u"INSERT INTO library_organizer_actions SELECT 'a-' || id, :job, id, "_s
                    u"'COPY', CASE WHEN rowid % 3 = 0 THEN 'PLANNED' ELSE 'COPIED' END, "_s
                    u"file_path, filename, extension, file_size_bytes, file_hash, 'A', 'T', "_s
                    u"'MUSICBRAINZ', 1.0, 'r', '/organized', 'A', filename, "_s
                    u"'/organized/gone/' || filename, 'SKIP', NULL, 0, 30000, file_hash, NULL, "_s
                    u"NULL, NULL, NULL, 'now', 'now', 'now', NULL, 'now' FROM files "_s
                    u"WHERE rowid % 66 = 2"_s,
                    {{u"job"_s, job}});
    });
    std::printf("built: %d files, %d analysis rows, %d corrections in %.1f s\n", FILES, ANALYSED,
                CORRECTED, clock.elapsed() / 1000.0);
}

// The resident memory by kind: the database is mapped into memory (mmap_size), so the pages a
// query reads count as file memory of the process, beside its own allocations.
void print_resident_memory(const char* when) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return;
    QByteArray anonymous, file;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // Both labels are eight characters long, hence mid(8) in either branch.
        if (line.startsWith("RssAnon:"))
            anonymous = line.mid(8).trimmed();
        else if (line.startsWith("RssFile:"))
            file = line.mid(8).trimmed();
    }
    std::printf("resident %s: allocated %s, mapped files %s\n", when, anonymous.constData(),
                file.constData());
}

double seconds_since(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: preview_benchmark DATA_ROOT N\n");
        return 2;
    }
    qputenv("VORLAQUINTE_APP_DATA_ROOT", argv[1]);
    const int max_candidates = std::atoi(argv[2]);
    QCoreApplication app(argc, argv);
    vq::DatabaseManager& db = vq::database_manager();
    db.initialize_database();
    // An empty files table is the sign that the index has not been built yet.
    const qint64 indexed = db.session_scope(
        [](vq::Session& s) { return s.scalar(u"SELECT COUNT(*) FROM files"_s).toLongLong(); });
    if (indexed == 0) {
        build(db);
        // execv replaces the process image without flushing stdio, so the "built" line could be
        // lost if the output goes to a pipe or a file.
        std::fflush(stdout);
        // The same arguments are passed on, so the new process opens the same database, finds the
        // files and goes on to measure. The call returns only when it fails, which is why the
        // lines after it report an error.
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }

    print_resident_memory("at start");
    // Thirty rows are scanned per wanted candidate, but at least 1500: a run of 20 gets 1500, a
    // run of 100 gets 3000.
    const int max_scan_rows = std::max(30 * max_candidates, 1500);
    const int window_rows = vq::preview_candidate_query_limit(max_scan_rows);
    std::printf("index: %lld files; run of %d: max_scan_rows %d, window %d rows\n",
                static_cast<long long>(indexed), max_candidates, max_scan_rows, window_rows);

    NoLookups lookups;
    vq::MusicBrainzPreviewRun run(db, lookups);
    std::printf("%-6s %10s %12s %12s\n", "pass", "sql s", "selection s", "candidates");
    double first_selection = 0.0;
    // In each pass the SQL is timed first, so even the first selection figure comes after the
    // query has already been read through once.
    for (int pass = 1; pass <= 3; ++pass) {
        QElapsedTimer sql_clock;
        sql_clock.start();
        vq::PreviewCandidateQuery query(db, QString(), window_rows);
        std::size_t read = 0;
        // Whole windows are read, so the count may pass max_scan_rows; an exhausted query ends the
        // loop early.
        while (read < static_cast<std::size_t>(max_scan_rows) && !query.exhausted())
            read += query.next_window().size();
        const double sql_seconds = seconds_since(sql_clock);

        QElapsedTimer selection_clock;
        selection_clock.start();
        const auto candidates = run.get_filename_artist_title_candidates(max_scan_rows);
        const double selection_seconds = seconds_since(selection_clock);
        // The first pass is kept for the last line; the later two show how the time changes when
        // the work is repeated.
        if (pass == 1)
            first_selection = selection_seconds;
        std::printf("%-6d %10.3f %12.3f %12zu\n", pass, sql_seconds, selection_seconds,
                    candidates.size());
    }
    std::printf("peak memory %s\n", qPrintable(vq::bench::peak_memory()));
    print_resident_memory("at the end");
    // The row count here is the run size asked for on the command line, not the number of
    // candidates found; that one is in the table above.
    std::printf("preview: %d rows, %.3f s\n", max_candidates, first_selection);
    return 0;
}
