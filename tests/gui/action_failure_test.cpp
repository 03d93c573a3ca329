// Every page shows a failed action where it shows its status, and its rows still tell the truth:
// here each action meets a write lock that another connection holds, as a running ingest does.
#include "app/core/html_text.h"
#include "app/database/database_manager.h"
#include "app/floppy/fat12_image_service.h"
#include "app/floppy/floppy_basket_service.h"
#include "app/gui/dashboard/dashboard_widget.h"
#include "app/gui/floppy/floppy_creator_widget.h"
#include "app/gui/floppy/img_viewer_widget.h"
#include "app/gui/library/organized_library_widget.h"
#include "app/gui/library/playback_queue_widget.h"
#include "app/gui/settings/maintenance_widget.h"
#include "app/gui/settings/settings_maintenance_widget.h"
#include "app/gui/shell/folder_opener.h"
#include "app/gui/source/file_detail_widget.h"
#include "app/gui/source/review_queue_widget.h"
#include "app/gui/source/search_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/organized_library_file.h"
#include "app/library/playback_queue_store.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "app/shell/settings_store.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/review_queue_store.h"
#include "support/core/held_write_lock.h"
#include "support/gui/library_organizer_page_fixture.h"
#include "support/gui/recording_dialog_provider.h"
#include "support/gui/source_page_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// The tests run one course: fill the database, open the page, press its button while the database
// refuses the write, then compare the status text with the expected error and both the listed rows
// and the stored ones with what was there before.
class ActionFailureTest : public test::SourcePageTest {
protected:
    // Looks for the button by its translated text, so it must be visible to the user under exactly
    // that key. The first match wins; without a match the failure names the key and the result is
    // null.
    static QPushButton* button(QWidget& page, const QString& key) {
        const QString text = t(key);
        for (QPushButton* found : page.findChildren<QPushButton*>()) {
            if (found->text() == text)
                return found;
        }
        ADD_FAILURE() << "no button " << key.toStdString();
        return nullptr;
    }
    // Clicks the button while another connection holds the write lock.
    void click_while_locked(QPushButton* clicked) {
        // A fatal assertion leaves only this helper, not the test that called it, so a missing
        // button is reported and the test's own checks still run.
        ASSERT_TRUE(clicked);
        // The lock ends with this method. That suits actions that do all their work inside
        // click(); an action with a worker needs a lock that is held until the worker is done, as
        // the dashboard and schema repair tests do.
        test::HeldWriteLock lock(database_manager());
        clicked->click();
    }
    // Looks for the failure text as a part of the label's text, so a page may put words or markup
    // around it.
    static void expect_failure_text(const QLabel* status, const QString& error_text) {
        EXPECT_TRUE(status->text().contains(action_failure_text(error_text)))
            << status->text().toStdString();
    }
    static void expect_failure_shown(const QLabel* status) {
        expect_failure_text(status, QString::fromLatin1(test::LOCKED_ERROR_TEXT));
    }
    // Indexes the files first and then queues their paths as manual picks from the search, so that
    // each queue entry belongs to an indexed file. The paths come back in the order of the names.
    QStringList index_and_queue(const QStringList& names) {
        index_files(names);
        QStringList paths;
        for (const QString& name : names)
            paths.append(source_path(name));
        ReviewQueueStore(database_manager())
            .add_file_paths_to_review_queue(paths, REVIEW_REASON_MANUAL, REVIEW_SOURCE_SEARCH);
        return paths;
    }
    // Makes the database refuse every change of the named file's row in `table`.
    void refuse_changes_of(const char* table, const QString& filename) {
        // RAISE(ABORT) undoes only the statement that hit the trigger, so changes made to other
        // rows before it can stand. The trigger has one fixed name, so drop it before calling this
        // again. The table needs a filename column, and the name goes between SQL quotes, so it
        // must not hold a quote itself.
        run_sql(u"CREATE TRIGGER refuse_change BEFORE UPDATE ON %1 WHEN old.filename = '%2' "
                u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s.arg(QLatin1String(table), filename));
    }
    // Gives the names in the order the page lists them, which need not be the order in which they
    // were added.
    static QStringList listed_names(const RowTableModel& model) {
        QStringList names;
        for (int row = 0; row < model.row_count(); ++row)
            names.append(model.row(row).value(u"filename"_s).toString());
        return names;
    }
    // Asks the database through a new store, so the count doesn't depend on what the page
    // believes.
    qint64 review_queue_count() {
        return ReviewQueueStore(database_manager()).get_review_queue_count();
    }
};

// Removing and emptying the review queue: nothing is taken off, and every entry stays listed.
TEST_F(ActionFailureTest, ReviewQueueKeepsListingEntriesThatCouldNotBeTakenOff) {
    // Both buttons can run on the same two entries because neither may change anything: the second
    // round starts from what the first one left.
    const char* const keys[] = {"review_queue.remove_selected", "review_queue.empty_queue"};
    index_and_queue({u"a.mid"_s, u"b.mid"_s});
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        test::DialogRecorder dialogs;
        // One yes lies ready in case the button asks for confirmation; without it the action could
        // end before it reaches the database.
        dialogs.yes_no_answers = {true};
        ReviewQueueWidget page(Json::object(), database_manager(),
                               [](const QStringList&) { return FloppyBasketCountResult(); });
        // Ticks both rows, since removing the selected entries needs a selection.
        page.findChild<SelectAllCheckbox*>()->setChecked(true);
        click_while_locked(button(page, QString::fromLatin1(key)));
        expect_failure_shown(page.status_banner());
        EXPECT_EQ(page.model()->row_count(), 2);
        // The row count above is the page's view, this one is the database's; a page that merely
        // put its rows back would pass the first check alone.
        EXPECT_EQ(review_queue_count(), 2);
    }
}

// A removal that fails part way: the entries taken off before the failing one leave the list,
// the failing one and those after it stay listed (review queue and floppy basket).
TEST_F(ActionFailureTest, RemovalThatFailedPartWayListsWhatIsLeft) {
    // Three files are the fewest that give the failing entry one neighbour before it and one after
    // it.
    const QStringList names{u"a.mid"_s, u"b.mid"_s, u"c.mid"_s};
    // The same files go into the queue and the basket, so both cases start from three rows.
    index_and_queue(names);
    FloppyBasketService basket(database_manager());
    for (const QString& name : names)
        ASSERT_TRUE(basket.add_file_to_floppy_basket(source_path(name)).success);
    // The page is built by a function instead of being stored ready, so each one opens only when
    // its turn comes and reads the tables as they are then.
    struct Case {
        const char* table;
        const char* button_key;
        std::function<std::unique_ptr<PageWidget>()> open;
    };
    const Case cases[] = {
        {"review_queue_records", "review_queue.remove_selected",
         [] {
             return std::make_unique<ReviewQueueWidget>(
                 Json::object(), database_manager(),
                 [](const QStringList&) { return FloppyBasketCountResult(); });
         }},
        {"floppy_basket_items", "floppy_creator.remove_selected",
         [] { return std::make_unique<FloppyCreatorWidget>(database_manager(), Json::object()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::unique_ptr<PageWidget> page = c.open();
        const RowTableModel& model = *page->findChild<RowTableModel*>();
        // The second listed row is picked from the page's own order, so the test holds whatever
        // way the page sorts.
        const QStringList before = listed_names(model);
        ASSERT_EQ(before.size(), 3);
        refuse_changes_of(c.table, before[1]);
        page->findChild<SelectAllCheckbox*>()->setChecked(true);
        // No lock here: the first entry has to be written successfully before the trigger stops
        // the second.
        button(*page, QString::fromLatin1(c.button_key))->click();
        // SQLite reports a trigger's RAISE(ABORT) as a constraint error, which arrives here as an
        // IntegrityError with the trigger's own message.
        expect_failure_text(page->findChild<StatusBannerWidget*>(), u"IntegrityError: refused"_s);
        // With rows a, b, c and b refused, a is gone and mid(1) leaves b and c.
        EXPECT_EQ(listed_names(model), before.mid(1));
        const QString active =
            u"SELECT COUNT(*) FROM %1 WHERE status = 'ACTIVE'"_s.arg(QLatin1String(c.table));
        // Taking an entry off changes its status and keeps its row, hence the trigger on UPDATE
        // and the count of ACTIVE rows: three less the one taken off is two.
        EXPECT_EQ(database_manager().connection().query_one(active)->at(0).toInt(), 2);
        // The next case creates a trigger of the same name, which SQLite would reject while this
        // one exists.
        run_sql(u"DROP TRIGGER refuse_change"_s);
    }
}

// The list pages' hand-off to the review queue (the search page stands for the three).
TEST_F(ActionFailureTest, ListPageShowsAFailedAddToTheReviewQueue) {
    index_files({u"a.mid"_s, u"b.mid"_s});
    SearchWidget page(Json::object(), database_manager(), {});
    page.search_field()->setText(u".mid"_s);
    // Return starts a search that finishes later, so the test keeps the event loop running until
    // the page stops loading, for ten seconds at most.
    QTest::keyClick(page.search_field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.is_loading(); }, 10000));
    ASSERT_EQ(page.model()->row_count(), 2);
    page.select_all()->setChecked(true);
    // The search is over by now, so the hand-off to the queue is what meets the lock.
    click_while_locked(page.add_to_queue_button());
    expect_failure_shown(page.status_banner());
    EXPECT_EQ(page.model()->row_count(), 2);
    EXPECT_EQ(review_queue_count(), 0);
}

// The file detail's correction buttons report on the correction's own line, "Select for review"
// on the page's status line; the stored correction and the queue stay as they were.
TEST_F(ActionFailureTest, FileDetailShowsFailedCorrectionsAndReviewSelection) {
    index_files({u"song.mid"_s});
    FileDetailWidget page(database_manager());
    // This first load is there to learn the file's id, which the correction below is stored under.
    page.load_file_by_path(source_path(u"song.mid"_s));
    const QString file_id = QString::fromStdString(page.current_detail().value("id", ""));
    ManualCorrectionsService corrections(database_manager());
    ASSERT_TRUE(
        corrections.save_manual_correction_for_file_id(file_id, u"Abba"_s, u"SOS"_s, {}, true)
            .success);
    // Loads the file again, because the correction was stored past the page and its fields don't
    // know it yet.
    page.load_file_by_path(source_path(u"song.mid"_s));
    ASSERT_EQ(page.artist_field()->text(), u"Abba"_s);
    // Reads the stored correction afresh at each call. If it was removed the result is an empty
    // string, which fails the comparison with Abba.
    const auto stored_artist = [&] {
        const auto active = corrections.get_active_manual_correction_by_file_id(file_id);
        return active ? active->manual_artist : QString();
    };

    // Each button is paired with the label that has to report its failure, as the page has two of
    // them.
    struct Case {
        const char* name;
        QPushButton* clicked;
        QLabel* status;
    };
    const Case cases[] = {
        {"save", page.save_button(), page.manual_status_line()},
        {"remove", page.clear_button(), page.manual_status_line()},
        {"select for review", page.select_for_review_button(), page.status_line()},
    };
    // The typed ABBA differs from the stored Abba, so the checks can tell a save that got through
    // from one that failed, and can see whether a failure throws away what the user typed.
    page.artist_field()->setText(u"ABBA"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click_while_locked(c.clicked);
        expect_failure_shown(c.status);
        EXPECT_EQ(stored_artist(), u"Abba"_s);
        EXPECT_EQ(page.artist_field()->text(), u"ABBA"_s);
    }
    EXPECT_EQ(review_queue_count(), 0);
}

// Adds two MIDI files in an organized library folder, for pages that list that folder instead of
// the source index.
class OrganizedFilesFailureTest : public ActionFailureTest {
protected:
    // Writes the files below an Artist folder and points the settings at the root, so a page built
    // from settings_ finds them.
    OrganizedFilesFailureTest() : root_(env_.work() + u"/Library"_s) {
        for (const QString& name : {u"One.mid"_s, u"Two.mid"_s})
            test::write_file(root_ + u"/Artist/"_s + name, test::minute_of_notes());
        settings_[ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY] = ss(root_);
    }
    // Takes a bare file name such as One.mid and looks for it in the Artist folder that the
    // constructor filled.
    OrganizedLibraryFile organized(const QString& name) const {
        return *build_organized_library_file_from_path(root_, root_ + u"/Artist/"_s + name);
    }

    QString root_;
    Json settings_ = Json::object();
};

// A heart that could not be stored is not shown as liked.
TEST_F(OrganizedFilesFailureTest, OrganizedLibraryHeartStaysUnlikedWhenTheLikeIsNotStored) {
    OrganizedLibraryWidget page(settings_);
    page.load_rows();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.is_scanning(); }, 10000));
    ASSERT_EQ(page.current_rows().size(), 2u);
    // The cell's text before the click is the yardstick, so the test needn't know which sign
    // stands for an unliked file.
    const QString unliked =
        page.model()->index(0, OrganizedLibraryWidget::LIKED_COLUMN).data().toString();
    {
        test::HeldWriteLock lock(database_manager());
        // Emits the table's own signal for the heart column, which spares the test from working
        // out where the cell lies on the screen.
        emit page.table()->cell_clicked(0, OrganizedLibraryWidget::LIKED_COLUMN);
    }
    expect_failure_shown(page.status_banner());
    // The row's data, the cell's text and the stored likes are checked one by one, since each
    // could claim a like that the others don't have.
    EXPECT_FALSE(page.current_rows()[0].is_liked);
    EXPECT_EQ(page.model()->index(0, OrganizedLibraryWidget::LIKED_COLUMN).data().toString(),
              unliked);
    EXPECT_TRUE(OrganizedLibraryCatalog(database_manager())
                    .get_liked_organized_library_file_paths()
                    .isEmpty());
}

// Removing, marking played and clearing on the playback queue page.
TEST_F(OrganizedFilesFailureTest, PlaybackQueueKeepsItsEntriesWhenAChangeFails) {
    PlaybackQueueStore store(database_manager());
    for (const QString& name : {u"One.mid"_s, u"Two.mid"_s})
        store.add_organized_file_to_playback_queue(organized(name));
    PlaybackQueueWidget page(settings_);
    page.load_rows();
    for (const char* key :
         {"playback_queue.remove_selected", "playback_queue.mark_played", "playback_queue.clear"}) {
        SCOPED_TRACE(key);
        // These buttons work on the current row, so it is set anew each round and doesn't depend
        // on what the previous failure left selected.
        page.table()->setCurrentIndex(page.model()->index(0, 2));
        click_while_locked(button(page, QString::fromLatin1(key)));
        expect_failure_shown(page.status_banner());
        // Must be fatal, because the next line reads the first row.
        ASSERT_EQ(page.current_rows().size(), 2u);
        // Catches a page that marks the entry as played in its own list although the database
        // refused it.
        EXPECT_EQ(page.current_rows()[0].status, u"ACTIVE"_s);
        EXPECT_EQ(store.get_visible_playback_queue_items().size(), 2u);
    }
}

// Removing from and clearing the floppy basket.
TEST_F(ActionFailureTest, FloppyCreatorKeepsListingTheBasketWhenAChangeFails) {
    index_files({u"a.mid"_s, u"b.mid"_s});
    FloppyBasketService basket(database_manager());
    for (const QString& name : {u"a.mid"_s, u"b.mid"_s})
        ASSERT_TRUE(basket.add_file_to_floppy_basket(source_path(name)).success);
    // The basket is filled before the page is built, which lists it without a separate load call.
    FloppyCreatorWidget page(database_manager(), Json::object());
    const auto* model = page.findChild<RowTableModel*>();
    for (const char* key : {"floppy_creator.remove_selected", "floppy_creator.clear_basket"}) {
        SCOPED_TRACE(key);
        // Ticks the rows again for each button, in case the failed one before cleared the ticks.
        page.set_all_rows_checked(true);
        click_while_locked(button(page, QString::fromLatin1(key)));
        expect_failure_shown(page.findChild<StatusBannerWidget*>());
        EXPECT_EQ(model->row_count(), 2);
        EXPECT_EQ(basket.get_floppy_basket_items().size(), 2u);
    }
}

// The dashboard's index update, whose worker meets the lock.
TEST_F(ActionFailureTest, DashboardShowsAFailedIndexUpdate) {
    index_files({u"a.mid"_s});
    Json settings = load_settings();
    set_setting_text(settings, MIDI_SOURCE_ROOT_KEY, source_);
    save_settings(settings);
    DashboardWidget page(database_manager());
    QSignalSpy refreshed(&page, &DashboardWidget::refresh_finished);
    // The page's first refresh starts by itself; waiting for it here keeps it from running into
    // the lock.
    ASSERT_TRUE(refreshed.wait(20000));
    {
        // The lock outlives the click and is held until the page is no longer busy, because the
        // worker writes after click() has returned.
        test::HeldWriteLock lock(database_manager());
        page.update_button()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.source_index_busy(); }, 20000));
    }
    EXPECT_EQ(page.source_index_status_text(),
              t(u"dashboard.source_index.status.failed"_s,
                {{u"message"_s, QString::fromLatin1(test::LOCKED_ERROR_TEXT)}}));
}

// The IMG viewer uses no database; a failure of its own (here the file manager that does not
// start) shows on its status line all the same.
TEST_F(ActionFailureTest, ImgViewerShowsAFailedAction) {
    const QString image = env_.work() + u"/disk.img"_s;
    create_fat12_image(image, FAT12_720K,
                       {{test::write_file(env_.work() + u"/in/a.mid"_s, "MThd"), {}}});
    ImgViewerWidget page(Json::object());
    ASSERT_TRUE(page.load_image(image));
    set_folder_opener_for_tests(
        [](const QString&) { throw Error("FileNotFoundError", u"no file manager"_s); });
    // The opener is shared by the whole program, so it is put back on every way out of the test, a
    // failed assertion included.
    const auto restore = qScopeGuard([] { set_folder_opener_for_tests({}); });
    button(page, u"img_viewer.open_folder"_s)->click();
    expect_failure_text(page.findChild<StatusBannerWidget*>(),
                        u"FileNotFoundError: no file manager"_s);
}

// The maintenance tab of the settings page: a schema repair that cannot write.
TEST_F(ActionFailureTest, SettingsPageShowsAFailedSchemaRepair) {
    // Drops one index so that the repair has something to restore and therefore must write.
    database_manager().connection().exec_script(u"DROP INDEX ix_playback_queue_items_file_path"_s);
    SettingsMaintenanceWidget page(Json::object(), database_manager());
    MaintenanceWidget* tab = page.maintenance();
    {
        test::HeldWriteLock lock(database_manager());
        tab->action_button(MaintenanceAction::SchemaRepair)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->is_running(); }, 20000));
    }
    const QString shown = tab->findChild<StatusBannerWidget*>()->text();
    // The banner holds markup, so the expected sentence is escaped the same way before it is
    // looked for.
    EXPECT_TRUE(shown.contains(
        html_escape(t(u"maintenance.status.database_schema_repair_failed"_s,
                      {{u"message"_s, QString::fromLatin1(test::LOCKED_ERROR_TEXT)}}))))
        << shown.toStdString();
}

// The Library Organizer's menu entries (here: clearing the planned copies).
using LibraryOrganizerFailureTest = test::LibraryOrganizerPageDatabaseTest;

TEST_F(LibraryOrganizerFailureTest, LibraryOrganizerShowsAFailedMenuEntry) {
    LibraryOrganizerWidget& page = open_page(settings());
    {
        test::HeldWriteLock lock(database_manager());
        // The entry does its work within this call, so the lock needs to cover nothing more and
        // the page can be checked without waiting.
        test::trigger(page, 4, 6);
    }
    EXPECT_FALSE(page.is_busy());
    EXPECT_EQ(page.status_text(),
              t(u"library_organizer.status.operation_failed"_s,
                {{u"message"_s, QString::fromLatin1(test::LOCKED_ERROR_TEXT)}}));
}

} // namespace
} // namespace vq
