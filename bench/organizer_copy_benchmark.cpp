// Copies every file of SOURCE into LIBRARY through the organizer and then archives every
// verified source into ARCHIVE, with the database below DATA_ROOT: the real ingest, one verified
// manual correction per file (artist: the parent folder's name, title: the file's stem), one
// planned job, its execution, the archive run. The last two lines are "copy: N files, T s" and
// "archive: N files, T s".
#include "app/core/path_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/copy_executor.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/organizer/source_archive.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/scan_ingest_service.h"
#include "peak_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

double seconds_since(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// One correction per indexed file; returns how many.
int correct_every_file(vq::DatabaseManager& database) {
    const vq::SqlRows files = database.session_scope([](vq::Session& session) {
        return session.execute(QStringLiteral("SELECT id, file_path FROM files"));
    });
    vq::ManualCorrectionsService corrections(database);
    for (const vq::SqlRow& file : files) {
        const QString path = file.at(1).toString();
        corrections.save_manual_correction_for_file_id(
            file.at(0).toString(), vq::path_name(vq::path_parent(path)), vq::path_stem(path));
    }
    return int(files.size());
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
    const int files = correct_every_file(database);
    std::printf("ingest and corrections: %d files, %.3f s\n", files, seconds_since(timer));

    timer.restart();
    vq::ManualPlanRequest request;
    request.organized_root = library;
    request.max_files = files;
    request.max_scan_rows = files;
    const vq::OrganizerPlanResult plan = vq::plan_library_organizer_job(database, request);
    std::printf("plan: %d actions, %.3f s\n", plan.planned_count, seconds_since(timer));

    timer.restart();
    const QVariantMap copied = vq::execute_planned_copy_actions(database, plan.job_id);
    const double copy_seconds = seconds_since(timer);

    timer.restart();
    const vq::SourceArchiveResult archived =
        vq::archive_verified_source_candidates(database, archive, {source, library}, files);
    const double archive_seconds = seconds_since(timer);

    std::printf("peak memory: %s\n", vq::bench::peak_memory().toUtf8().constData());
    std::printf("copy: %d files, %.3f s\n", copied.value(QStringLiteral("copied_count")).toInt(),
                copy_seconds);
    std::printf("archive: %d files, %.3f s\n", archived.archived_count, archive_seconds);
    return 0;
}
