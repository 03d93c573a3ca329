/*
 * Drives the file detail page through its widgets and load methods and compares what it shows with
 * the database and the disk. The fixture indexes two files and gives one of them a richer row. The
 * tests then load paths in three modes: a database record, a bare file on disk, or nothing found.
 * Review queue entries and manual corrections are read back through their own services, so a
 * passing test covers stored data as well as screen text. The last test swaps the language files
 * while the page is alive.
 */
#include "app/database/database_manager.h"
#include "app/gui/source/file_detail_widget.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "app/shell/language_service.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/review_queue_store.h"
#include "support/core/test_environment.h"
#include "support/gui/source_page_fixture.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Holds one page over a database with two indexed files. The page is a member with an initializer,
// so it is built before the constructor body indexes anything. It therefore starts without a
// record, and each test has to call a load method first.
class FileDetailPageTest : public test::SourcePageTest {
protected:
    FileDetailPageTest() {
        index_files({u"Artist - Song.mid"_s, u"other.kar"_s});
        // The ingest comes first because this UPDATE needs an existing row. SQLite computes 0.1 +
        // 0.2 as a double, which gives the stored value the rounding tail that the quality_score
        // check relies on.
        run_sql(
            u"UPDATE files SET track_names = '[\"Piano\", \"B\u00e4ss\"]', xg_detected = 1, "
            u"tempo_bpm = 120.5, quality_score = 0.1 + 0.2 WHERE filename = 'Artist - Song.mid'"_s);
    }
    QString song() const { return source_path(u"Artist - Song.mid"_s); }

    FileDetailWidget page_{database_manager()};
};

TEST_F(FileDetailPageTest, ShowsTheIndexedRecordInGroupsAndPutsItOnTheReviewQueue) {
    page_.load_file_by_path(song());
    ASSERT_EQ(page_.mode(), FileDetailWidget::Mode::Database);
    EXPECT_EQ(page_.subtitle()->text(), song());
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "filename"), u"Artist - Song.mid"_s);
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "exists"), u"Yes"_s);
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "deep_status"), u"PENDING"_s);
    EXPECT_EQ(page_.shown_value(DetailGroup::Midi, "tempo"), u"120.5"_s);
    // A computed 0.3 is stored as 0.30000000000000004; it shows as the number it stands for.
    EXPECT_EQ(page_.shown_value(DetailGroup::Deep, "quality_score"), u"0.3"_s);
    // Track names appear as the stored JSON text, brackets and quotes included, not as a joined
    // list.
    EXPECT_EQ(page_.shown_value(DetailGroup::Midi, "track_names"), u"[\"Piano\", \"B\u00e4ss\"]"_s);
    EXPECT_EQ(page_.shown_value(DetailGroup::Devices, "xg"), u"1"_s);
    // The two ends of the raw text pin both its layout and its key order: id comes first and
    // is_in_review_queue last. The flag is still 0 because nothing has been queued yet.
    const QString raw = page_.raw_box()->toPlainText();
    EXPECT_TRUE(raw.startsWith(u"{\n  \"id\": \""_s)) << raw.left(40).toStdString();
    EXPECT_TRUE(raw.endsWith(u"\"is_in_review_queue\": 0\n}"_s)) << raw.right(40).toStdString();
    EXPECT_TRUE(page_.playback()->play_button->isEnabled());
    EXPECT_EQ(page_.manual_status_line()->text(), t(u"file_detail.manual.no_active"_s));
    EXPECT_TRUE(page_.status_line()->text().isEmpty());

    // The spy counts only emissions made after it is connected, so it has to exist before the
    // click.
    QSignalSpy changed(&page_, &PageWidget::review_queue_changed);
    page_.select_for_review_button()->click();
    EXPECT_EQ(page_.status_line()->text(), u"File added to the review queue."_s);
    EXPECT_EQ(changed.count(), 1);
    // A fresh store reads the queue from the database, which shows that the click wrote one row
    // with this page's source marker and did not merely change the status text.
    const auto records = ReviewQueueStore(database_manager()).get_review_queue_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value(u"source"_s), REVIEW_SOURCE_FILE_DETAIL);
    // The same load left the status line empty a moment ago. Now that the file is queued, loading
    // it again reports that instead.
    page_.load_file_by_path(song());
    EXPECT_EQ(page_.status_line()->text(), t(u"file_detail.already_in_review_queue"_s));

    QSignalSpy close(&page_, &PageWidget::close_requested);
    page_.close_button()->click();
    EXPECT_EQ(close.count(), 1);
}

// Removing the file from disk leaves its row in the index, so the page still opens in database
// mode. Playing then ends in a message naming the path, while queueing still works because it
// depends on the record.
TEST_F(FileDetailPageTest, AnIndexedFileGoneFromDiskStillQueuesAndGoesToThePlayer) {
    ASSERT_TRUE(QFile::remove(song()));
    page_.load_file_by_path(song());
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "exists"), u"No"_s);
    page_.play();
    EXPECT_EQ(page_.status_line()->text(), u"MIDI file does not exist: "_s + song());
    page_.select_for_review();
    EXPECT_EQ(ReviewQueueStore(database_manager()).get_review_queue_count(), 1);
}

TEST_F(FileDetailPageTest, APathOutsideTheIndexShowsTheEmptyModeWithPlaybackOff) {
    page_.load_file_by_path(song());
    // This path differs from the indexed one only in letter case, so the lookup has to be
    // case-sensitive to miss it. The earlier successful load matters too: it fills the page with
    // values that the failed load must clear.
    page_.load_file_by_path(source_path(u"artist - song.mid"_s));
    EXPECT_EQ(page_.mode(), FileDetailWidget::Mode::Empty);
    EXPECT_EQ(page_.subtitle()->text(),
              t(u"file_detail.not_found"_s, {{u"path"_s, source_path(u"artist - song.mid"_s)}}));
    EXPECT_FALSE(page_.playback()->play_button->isEnabled());
    EXPECT_FALSE(page_.select_for_review_button()->isEnabled());
    // A null string, not just an empty one, is expected for a field that has no value on show in
    // this mode.
    EXPECT_TRUE(page_.shown_value(DetailGroup::Summary, "filename").isNull());
    EXPECT_TRUE(page_.raw_box()->toPlainText().isEmpty());
    EXPECT_EQ(page_.manual_status_line()->text(), t(u"file_detail.manual.no_file"_s));
}

TEST_F(FileDetailPageTest, SavesTheCleanedCorrectionRefusesAnEmptyArtistAndRemovesIt) {
    page_.load_file_by_path(song());
    // Saving trims the ends and collapses inner runs of spaces, so this input becomes "The Band".
    // The cleaned text is also written back into the field.
    page_.artist_field()->setText(u"  The   Band "_s);
    page_.title_field()->setText(u"Song"_s);
    page_.notes_field()->setPlainText(u"from the sleeve"_s);
    page_.save_button()->click();
    EXPECT_EQ(page_.artist_field()->text(), u"The Band"_s);
    EXPECT_EQ(page_.manual_status_line()->text(), t(u"file_detail.manual.loaded"_s));
    const QString id = json_value_text(page_.current_detail()["id"]);
    // The correction is looked up by the id in the loaded record, through a separate service, so
    // the check does not depend on what the form still displays.
    const auto stored =
        ManualCorrectionsService(database_manager()).get_active_manual_correction_by_file_id(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->manual_notes, u"from the sleeve"_s);

    // Three spaces clean down to an empty string, so the save is refused.
    page_.artist_field()->setText(u"   "_s);
    page_.save_manual_correction();
    EXPECT_EQ(page_.manual_status_line()->text(), u"Artist cannot be empty."_s);

    // Loading again refills the form from storage. The title is still there, which shows that the
    // refused save left the earlier correction active.
    page_.load_file_by_path(song());
    EXPECT_EQ(page_.title_field()->text(), u"Song"_s);
    page_.clear_button()->click();
    EXPECT_EQ(page_.manual_status_line()->text(), u"Manual metadata correction deactivated."_s);
    EXPECT_TRUE(page_.artist_field()->text().isEmpty());
    // With the correction already deactivated, a second clear finds nothing to do and says so
    // rather than repeating the success message.
    page_.clear_manual_correction();
    EXPECT_EQ(page_.manual_status_line()->text(), u"No active manual correction found."_s);
}

TEST_F(FileDetailPageTest, AFileOnDiskShowsTheFileSystemOnly) {
    // Four bytes and an upper-case extension make two results checkable: size shows 4 and
    // extension is lowered to .kar.
    const QString copy = test::write_file(env_.work() + u"/library/A/Song.KAR"_s, "1234");
    page_.load_physical_file_by_path(copy);
    ASSERT_EQ(page_.mode(), FileDetailWidget::Mode::Physical);
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "source"),
              t(u"file_detail.source.physical_file"_s));
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "extension"), u".kar"_s);
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "size"), u"4"_s);
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "exists"), u"Yes"_s);
    // isHidden() reports an explicit hide of this widget, whereas isVisible() would also depend on
    // its parents being on screen.
    EXPECT_TRUE(page_.group(DetailGroup::Midi)->isHidden());
    EXPECT_TRUE(page_.manual_group()->isHidden());
    EXPECT_TRUE(page_.playback()->play_button->isEnabled());
    EXPECT_FALSE(page_.select_for_review_button()->isEnabled());
    EXPECT_EQ(page_.status_line()->text(), t(u"file_detail.physical_file.notice"_s));
    EXPECT_TRUE(page_.raw_box()->toPlainText().contains(u"\"detail_source\": \"physical_file\""_s));

    // A missing path still opens in physical mode, with size and date left blank. Comparing with
    // QString() accepts both null and empty text, since Qt treats them as equal.
    page_.load_physical_file_by_path(env_.work() + u"/library/gone.mid"_s);
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "exists"), u"No"_s);
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "size"), QString());
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "modified_at"), QString());
    EXPECT_FALSE(page_.playback()->play_button->isEnabled());

    // Returning to an indexed file has to undo the hiding done by the physical mode on the same
    // page object.
    page_.load_file_by_path(song());
    EXPECT_FALSE(page_.group(DetailGroup::Midi)->isHidden()) << "the database mode shows all";
}

TEST_F(FileDetailPageTest, ALanguageChangeReachesTheCorrectionFormAndTheGroups) {
    // The physical mode is loaded first because the raw data box has its own title there, and the
    // translation must reach that title.
    page_.load_physical_file_by_path(song());
    const QByteArray english =
        test::read_file(QStringLiteral(VQ_PROGRAM_DIR) + u"/app/language/en.json"_s);
    const QString program = env_.make_program_folder();
    test::write_file(program + u"/app/language/en.json"_s, english);
    test::write_file(program + u"/app/language/de.json"_s,
                     R"({"file_detail.manual.artist": "K\u00fcnstler",
                         "file_detail.group.summary": "\u00dcbersicht",
                         "file_detail.group.physical_raw": "Rohdaten der Datei",
                         "file_detail.field.filename": "Dateiname"})");
    language_service().set_language(u"de"_s);
    // The guard switches back to English when the test ends, so later tests do not inherit German.
    // It must be kept in a named variable, because a temporary would run at once.
    const auto restore_english = qScopeGuard([] { language_service().set_language(u"en"_s); });
    page_.retranslate_ui();
    QStringList labels;
    for (const QLabel* label : page_.findChildren<QLabel*>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains(u"K\u00fcnstler"_s));
    EXPECT_EQ(page_.group(DetailGroup::Summary)->title(), u"\u00dcbersicht"_s);
    bool raw_title_found = false;
    for (const QGroupBox* box : page_.findChildren<QGroupBox*>())
        raw_title_found = raw_title_found || box->title() == u"Rohdaten der Datei"_s;
    EXPECT_TRUE(raw_title_found);
    // retranslate_ui() covers the group titles and the correction form, while the field captions
    // change with the next load.
    page_.load_file_by_path(song());
    EXPECT_EQ(page_.shown_value(DetailGroup::Summary, "filename"), u"Artist - Song.mid"_s)
        << "field labels follow at the next load";
    // Emptying the list makes sure that a match comes from labels present after the load.
    labels.clear();
    for (const QLabel* label : page_.findChildren<QLabel*>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains(u"Dateiname"_s));
}

} // namespace
} // namespace vq
