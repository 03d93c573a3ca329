// Copies every file of SOURCE into LIBRARY through the organizer and then archives every
// verified source into ARCHIVE, with the database below DATA_ROOT: the real ingest, one verified
// manual correction per file (artist: the parent folder's name, title: the file's stem), one
// planned job, its execution, the archive run. Planning is set against its anchor: the same
// action rows inserted again under another job in one transaction by one prepared statement
// ("plan anchor: N rows in one transaction, T s"; those rows are removed again before the
// copy). Then "copy: N files, T s" and "archive: N files, T s", each as soon as its run ends.
#include "app/core/path_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/copy_executor.h"
#include "app/organizer/copy_job_store.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/organizer/source_archive.h"
#include "app/source/scan_ingest_service.h"
#include "manual_corrections.h"
#include "peak_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

double seconds_since(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Inserts the job's action rows again under a new job in one transaction; returns the seconds
// that took and removes them again.
double insert_plan_anchor(vq::DatabaseManager& database, const QString& job_id) {
    const vq::SqlRows actions = database.session_scope([&](vq::Session& session) {
        return session.execute(
            QStringLiteral("SELECT * FROM library_organizer_actions WHERE job_id = :job_id"),
            {{QStringLiteral("job_id"), job_id}});
    });
    const QStringList columns = actions.front().columns();
    QStringList placeholders;
    for (const QString& column : columns)
        placeholders << u':' + column;
    const QString insert = QStringLiteral("INSERT INTO library_organizer_actions (%1) VALUES (%2)")
                               .arg(columns.join(u", "), placeholders.join(u", "));
    const QString anchor_job = database.session_scope([](vq::Session& session) {
        return vq::insert_copy_job(session, {QStringLiteral("COPY"), QStringLiteral("/anchor")});
    });
    QElapsedTimer timer;
    timer.start();
    database.session_scope([&](vq::Session& session) {
        for (const vq::SqlRow& action : actions) {
            QVariantMap row = action.to_map();
            row.insert(QStringLiteral("id"), vq::new_uuid());
            row.insert(QStringLiteral("job_id"), anchor_job);
            session.run(insert, row);
        }
    });
    const double seconds = seconds_since(timer);
    database.session_scope([&](vq::Session& session) {
        session.run(QStringLiteral("DELETE FROM library_organizer_actions WHERE job_id = :id"),
                    {{QStringLiteral("id"), anchor_job}});
        session.run(QStringLiteral("DELETE FROM library_organizer_jobs WHERE id = :id"),
                    {{QStringLiteral("id"), anchor_job}});
    });
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: organizer_copy_benchmark SOURCE LIBRARY ARCHIVE DATA_ROOT\n");
        return 2;
    }
    qputenv("VORLAQUINTE_APP_DATA_ROOT", argv[4]);
    QCoreApplication app(argc, argv);
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString library = QString::fromLocal8Bit(argv[2]);
    const QString archive = QString::fromLocal8Bit(argv[3]);
    vq::DatabaseManager& database = vq::database_manager();
    database.initialize_database();

    QElapsedTimer timer;
    timer.start();
    vq::ScanIngestService(database).ingest_directory(source);
    const int files = vq::bench::correct_every_file(database);
    std::printf("ingest and corrections: %d files, %.3f s\n", files, seconds_since(timer));

    timer.restart();
    vq::ManualPlanRequest request;
    request.organized_root = library;
    request.max_files = files;
    request.max_scan_rows = files;
    const vq::OrganizerPlanResult plan = vq::plan_library_organizer_job(database, request);
    std::printf("plan: %d actions, %.3f s\n", plan.planned_count, seconds_since(timer));
    std::printf("plan anchor: %d rows in one transaction, %.3f s\n", plan.planned_count,
                insert_plan_anchor(database, plan.job_id));

    timer.restart();
    const vq::CopyExecutionOutcome copied = vq::execute_planned_copy_actions(database, plan.job_id);
    std::printf("copy: %d files, %.3f s\n", copied.copied_count, seconds_since(timer));
    std::fflush(stdout);

    timer.restart();
    const vq::SourceArchiveResult archived =
        vq::archive_verified_source_candidates(database, archive, {source, library}, files);
    std::printf("archive: %d files, %.3f s\n", archived.archived_count, seconds_since(timer));
    std::printf("peak memory: %s\n", vq::bench::peak_memory().toUtf8().constData());
    return 0;
}
