/*
 * Sets up a Library Organizer page on temporary folders and offers short ways to drive and read
 * it. A test writes and indexes source files, opens the page with settings for the three folders,
 * triggers menu entries and waits until the page is idle. The database manager is the process-wide
 * one that `env_` installs, so the page and the ingest work on the same data.
 */
#include "support/gui/library_organizer_page_fixture.h"

#include "app/database/database_manager.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/source/scan_ingest_service.h"

#include <QAbstractItemModel>
#include <QMenu>
#include <QTest>

namespace vq::test {

QStringList menu_labels(const QMenu* menu) {
    QStringList labels;
    for (const QAction* action : menu->actions())
        labels << action->text();
    return labels;
}

void trigger(LibraryOrganizerWidget& page, int menu, int entry) {
    page.workflow_menu(menu)->actions().at(entry)->trigger();
}

// qWaitFor keeps processing events while it waits, so work that reports back through the event
// loop can finish.
bool wait_until_idle(LibraryOrganizerWidget& page, int timeout_ms) {
    return QTest::qWaitFor([&] { return !page.is_busy(); }, timeout_ms);
}

QStringList header_labels(const QAbstractItemModel& model) {
    QStringList labels;
    for (int column = 0; column < model.columnCount(); ++column)
        labels << model.headerData(column, Qt::Horizontal).toString();
    return labels;
}

QString cell(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

// The track is `marker` plus 8 bytes: 4 before the text and 4 for the end event. A marker of 5
// bytes gives a track length of 13. Both lengths are written in a single byte, so the marker must
// stay below 128 bytes.
QByteArray midi_bytes(const QByteArray& marker) {
    QByteArray bytes("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
    const QByteArray track =
        QByteArray("\0\xff\x01", 3) + char(marker.size()) + marker + QByteArray("\0\xff\x2f\0", 4);
    bytes += char(0) + QByteArray(1, 0) + char(0) + char(track.size()) + track;
    return bytes;
}

Json LibraryOrganizerPageTest::settings(Json extra) const {
    Json values = {{"midi_source_root", ss(source_root())},
                   {"organized_library_output_root", ss(library_root())},
                   {"midi_archive_root", ss(archive_root())}};
    // On equal keys `extra` wins, so a test can replace one of the three folders.
    values.update(extra);
    return values;
}

LibraryOrganizerWidget& LibraryOrganizerPageTest::open_page(const Json& values) {
    page_ = std::make_unique<LibraryOrganizerWidget>(values, database_manager());
    // In Fatal mode the first inconsistency in the model aborts the whole test program.
    tester_ = std::make_unique<QAbstractItemModelTester>(
        &page_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    return *page_;
}

// Each file carries its own name as text, so files with different names also differ in content and
// digest.
void LibraryOrganizerPageTest::index_sources(const QStringList& names) {
    for (const QString& name : names)
        write_file(source_root() + "/" + name, midi_bytes(name.toUtf8()));
    ScanIngestService(database_manager()).ingest_directory(source_root());
}

void LibraryOrganizerPageDatabaseTest::SetUp() {
    database_manager().initialize_database();
}

} // namespace vq::test
