/*
 * Sets up a database, a source folder and a PATH whose fluidsynth is a logging shell script. After
 * construction, index_files() writes and ingests files, and played_files() reads back what the
 * script logged. The paths come from env_, which therefore has to be the first member.
 */
#include "source_page_fixture.h"

#include "app/core/json_text.h"
#include "app/database/database_manager.h"
#include "app/playback/midi_player_service.h"
#include "app/source/scan_ingest_service.h"

#include <QDir>

namespace vq::test {

SourcePageTest::SourcePageTest() : source_(env_.work() + QStringLiteral("/source")) {
    database_manager().initialize_database();
    const QString bin = env_.work() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    // The loop leaves the last argument in $last, which is what gets logged. sleep needs its full
    // path because PATH will hold only bin.
    write_script(
        bin + QStringLiteral("/fluidsynth"),
        QStringLiteral("#!/bin/sh\nfor last; do :; done\necho \"$last\" >> '%1/played.log'\n"
                       "exec /bin/sleep 30\n")
            .arg(env_.work()));
    const QString soundfont =
        write_file(env_.work() + QStringLiteral("/font.sf2"), soundfont_stand_in());
    write_file(env_.data_root() + QStringLiteral("/settings/gui_settings.json"),
               QByteArray::fromStdString(json_pretty({{"soundfont_path", ss(soundfont)}})));
    path_ = std::make_unique<ScopedEnv>("PATH", bin.toUtf8());
}

SourcePageTest::~SourcePageTest() {
    // Runs before the members are destroyed, so the player stops while PATH and the folders still
    // stand.
    shutdown_midi_player();
}

void SourcePageTest::index_files(const QStringList& relative_paths) {
    // The appended path gives files with different names different bytes.
    for (const QString& relative : relative_paths)
        write_file(source_path(relative), minute_of_notes() + relative.toUtf8());
    ScanIngestService(database_manager()).ingest_directory(source_);
}

QString SourcePageTest::source_path(const QString& relative_path) const {
    return source_ + QLatin1Char('/') + relative_path;
}

void SourcePageTest::run_sql(const QString& sql) {
    database_manager().session_scope([&](Session& session) { session.run(sql); });
}

QStringList SourcePageTest::played_files() const {
    return QString::fromUtf8(read_file(env_.work() + QStringLiteral("/played.log")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace vq::test
