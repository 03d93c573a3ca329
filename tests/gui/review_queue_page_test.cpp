/*
 * Exercises the review queue page from its table and buttons down to the stored queue and the
 * floppy basket. Files are indexed and queued first, because the page lists its entries when it is
 * built. Removing or emptying takes effect at once, whereas the hand-off to the basket runs on a
 * thread and has to be waited for. Results are checked in the model, in the banner and, for the
 * basket, in the database.
 */
#include "app/database/database_manager.h"
#include "app/gui/source/review_queue_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/shell/language_service.h"
#include "app/source/review_queue_store.h"
#include "support/gui/recording_dialog_provider.h"
#include "support/gui/source_page_fixture.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Tests create their page as a local variable, while the model tester belongs to the fixture.
class ReviewQueuePageTest : public test::SourcePageTest {
protected:
    // All paths go to the store in one call, and the page later lists them newest first: the last
    // name given is in row 0.
    void queue(const QStringList& names) {
        QStringList paths;
        for (const QString& name : names)
            paths.append(source_path(name));
        ReviewQueueStore(database_manager())
            .add_file_paths_to_review_queue(paths, REVIEW_REASON_MANUAL, REVIEW_SOURCE_SEARCH);
    }
    // Call it after queue(), since the tests read the rows without a separate load. The hand-off
    // to the basket is passed in as a function, here the real one on the test database.
    std::unique_ptr<ReviewQueueWidget> open_page() {
        auto page = std::make_unique<ReviewQueueWidget>(
            Json::object(), database_manager(), [](const QStringList& ids) {
                return hand_review_queue_records_to_floppy_basket(database_manager(), ids);
            });
        tester_ = std::make_unique<QAbstractItemModelTester>(page->model());
        return page;
    }
    // The banner holds escaped text, so the expected translation is escaped in the same way.
    // Otherwise a text with a quote or an ampersand would never match.
    bool status_shows(const ReviewQueueWidget& page, const QString& key,
                      const QVariantMap& values = {}) {
        return page.status_banner()->text().contains(t(key, values).toHtmlEscaped());
    }
    // Reads the table directly, so the result does not depend on a basket page. Sorting by
    // filename gives the checks fixed indexes: one.mid comes before three.mid.
    SqlRows basket_rows() {
        return database_manager().session_scope([](Session& session) {
            return session.execute(u"SELECT filename, source, status, notes FROM "
                                   u"floppy_basket_items ORDER BY filename"_s);
        });
    }

    // Waits in the event loop, without which the page could not take in the result of its thread.
    // A timeout is recorded as a failure but does not end the test.
    static void wait_for_add(ReviewQueueWidget& page) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.is_adding(); }, 10000));
    }

    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ReviewQueuePageTest, ListsTheNewestThousandAndEmptiesTheWholeQueueOnlyAfterYes) {
    QStringList names;
    // Padding to four digits keeps the names equally long: 7 becomes f0007.mid, 1199 becomes
    // f1199.mid.
    for (int i = 0; i < 1200; ++i)
        names.append(u"f%1.mid"_s.arg(i, 4, 10, QLatin1Char('0')));
    index_files(names);
    queue(names);
    auto page = open_page();
    EXPECT_EQ(page->model()->row_count(), 1000);
    EXPECT_TRUE(status_shows(*page, u"review_queue.status.summary"_s,
                             {{u"count"_s, u"1,000"_s}, {u"selected"_s, u"0"_s}}));

    QSignalSpy queue_changed(page.get(), &PageWidget::queue_changed);
    test::DialogRecorder dialogs;
    // The answers are used up in order: the first click on the button gets No, the second gets
    // Yes.
    dialogs.yes_no_answers = {false, true};
    page->empty_button()->click();
    EXPECT_EQ(page->model()->row_count(), 1000) << "No changes nothing";
    EXPECT_EQ(queue_changed.count(), 0);
    EXPECT_TRUE(status_shows(*page, u"review_queue.status.summary"_s,
                             {{u"count"_s, u"1,000"_s}, {u"selected"_s, u"0"_s}}));

    page->empty_button()->click();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].kind, u"question"_s);
    EXPECT_EQ(dialogs.shown[1].title, t(u"review_queue.empty_queue"_s));
    EXPECT_EQ(dialogs.shown[1].text,
              t(u"review_queue.empty_queue.confirm"_s, {{u"count"_s, u"1,000"_s}}));
    EXPECT_EQ(page->model()->row_count(), 0);
    EXPECT_EQ(ReviewQueueStore(database_manager()).get_review_queue_count(), 0);
    // Emptying reaches past the list: the 200 entries beyond the 1,000 shown are deleted too,
    // hence 1,200 in the message.
    EXPECT_TRUE(status_shows(*page, u"review_queue.emptied_count"_s, {{u"count"_s, u"1,200"_s}}));
    EXPECT_EQ(queue_changed.count(), 1);

    page->empty_button()->click();
    EXPECT_TRUE(status_shows(*page, u"review_queue.empty_already"_s));
    EXPECT_EQ(dialogs.shown.size(), 2u) << "an empty queue asks nothing";
}

TEST_F(ReviewQueuePageTest, TickedEntriesGoToTheBasketAndStayListedUnticked) {
    index_files({u"one.mid"_s, u"two.mid"_s, u"three.mid"_s});
    queue({u"one.mid"_s, u"two.mid"_s, u"three.mid"_s});
    auto page = open_page();
    QSignalSpy basket_changed(page.get(), &PageWidget::basket_changed);
    // With nothing ticked the page reports that and starts no hand-off, so there is nothing to
    // wait for here.
    page->add_selected_to_floppy_basket();
    EXPECT_TRUE(status_shows(*page, u"review_queue.no_selection"_s));
    EXPECT_EQ(basket_changed.count(), 0);

    // Rows newest first: three, two, one. "two" leaves the queue elsewhere after the load.
    ReviewQueueStore(database_manager())
        .remove_review_queue_record(page->model()->row(1).value(u"id"_s).toString());
    // This also ticks the row of "two", which is still listed although its record has left the
    // queue.
    page->model()->set_all_ticked(true);
    page->add_to_basket_button()->click();
    EXPECT_FALSE(page->add_to_basket_button()->isEnabled()) << "the hand-off runs on its thread";
    wait_for_add(*page);
    EXPECT_TRUE(page->add_to_basket_button()->isEnabled());
    EXPECT_EQ(basket_changed.count(), 1);
    // The hand-off clears the ticks but does not reload the list, so the stale row of "two" is
    // still counted. Of the three ticked entries two were added, as the missing one is passed
    // over.
    EXPECT_EQ(page->model()->row_count(), 3);
    EXPECT_EQ(page->model()->ticked_count(), 0);
    EXPECT_TRUE(status_shows(*page, u"review_queue.status.added_to_basket_summary"_s,
                             {{u"added"_s, u"2"_s}, {u"selected"_s, u"0"_s}}));
    const SqlRows basket = basket_rows();
    ASSERT_EQ(basket.size(), 2u);
    EXPECT_EQ(basket[0].value(u"filename"_s), u"one.mid"_s);
    EXPECT_EQ(basket[1].value(u"filename"_s), u"three.mid"_s);
    for (const SqlRow& row : basket) {
        EXPECT_EQ(row.value(u"source"_s), u"Review Queue"_s);
        EXPECT_EQ(row.value(u"status"_s), u"ACTIVE"_s);
    }
    // Row 0 is three.mid, which the first hand-off already put into the basket.
    page->model()->set_ticked(0, true);
    page->add_selected_to_floppy_basket();
    wait_for_add(*page);
    EXPECT_EQ(basket_rows().size(), 2u) << "a file already in the basket keeps its one entry";
}

TEST_F(ReviewQueuePageTest, RemovesTickedEntriesPlaysTheCurrentRowAndOpensTheDetail) {
    index_files({u"one.mid"_s, u"two.mid"_s, u"three.mid"_s});
    queue({u"one.mid"_s, u"two.mid"_s, u"three.mid"_s});
    auto page = open_page();
    page->model()->set_ticked(0, true);
    // A tick is not a selection: row 0 is ticked, but playing needs a current row and finds none.
    page->play_current();
    EXPECT_TRUE(status_shows(*page, u"midi_player.no_file_selected"_s));
    // Newest first puts one.mid, the first file queued, in row 2.
    page->table()->selectRow(2);
    page->play_current();
    EXPECT_EQ(played_files(), QStringList({source_path(u"one.mid"_s)}));

    QSignalSpy selected(page.get(), &PageWidget::file_selected);
    // Both double clicks hit row 1, but in different columns, and just one of them may open the
    // detail. The count of 1 checks that.
    emit page->table()->cell_double_clicked(1, 0);
    emit page->table()->cell_double_clicked(1, 9);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toString(), source_path(u"two.mid"_s));

    QSignalSpy queue_changed(page.get(), &PageWidget::queue_changed);
    // Row 0 is still ticked from the start of the test, so the removal takes rows 0 and 2 and
    // leaves two.mid from the middle. One signal covers both entries.
    page->model()->set_ticked(2, true);
    page->remove_button()->click();
    EXPECT_EQ(queue_changed.count(), 1);
    ASSERT_EQ(page->model()->row_count(), 1);
    EXPECT_EQ(page->model()->row(0).value(u"filename"_s), u"two.mid"_s);
    EXPECT_TRUE(
        status_shows(*page, u"review_queue.status.removed_summary"_s,
                     {{u"removed"_s, u"2"_s}, {u"active"_s, u"1"_s}, {u"selected"_s, u"0"_s}}));
    EXPECT_EQ(page->model()->data(page->model()->index(0, 6)), QVariant(QString()))
        << "a null deep status shows as an empty cell";
}

} // namespace
} // namespace vq
