/*
 * Runs the floppy creator page against a temporary database, with real files in the basket and
 * real image exports on disk. The fixture fills the basket through the services, builds the page
 * and finds its parts by type or by button text. Exports continue after the click returns, so a
 * test must wait for the end before it reads the result or the output folder. Opening a folder is
 * redirected into a list, which lets the tests see the request without starting a file manager.
 */
#include "app/core/html_text.h"
#include "app/database/database_manager.h"
#include "app/floppy/floppy_basket_service.h"
#include "app/gui/floppy/floppy_creator_widget.h"
#include "app/gui/shell/folder_opener.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/playback/playback_status_message_service.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/fat12_test_support.h"
#include "support/core/test_environment.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Supplies the environment, the settings and the lookup helpers. SetUp runs before a test calls
// make_page(), so the page finds an initialized database and an output root inside the work
// folder.
class FloppyCreatorPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_manager().initialize_database();
        set_setting_text(settings_, GENERATED_FILES_ROOT_KEY,
                         environment_.work() + u"/generated"_s);
        // The lambda captures this fixture, so TearDown has to replace it; otherwise the opener
        // would keep a pointer to a destroyed object.
        set_folder_opener_for_tests([this](const QString& folder) { opened_.append(folder); });
    }
    void TearDown() override { set_folder_opener_for_tests({}); }

    QString source(const QString& name) const { return environment_.work() + u"/source/"_s + name; }

    // Writes the files, ingests the folder, then adds each file to the basket by path. The seed
    // goes up by one per file, so files of equal size still get different content. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void basket_files(const std::vector<std::pair<QString, qint64>>& files) {
        quint32 seed = 11;
        for (const auto& [name, size] : files)
            test::write_file(source(name), test::random_bytes(size, seed++));
        ScanIngestService(database_manager()).ingest_directory(environment_.work() + u"/source"_s);
        FloppyBasketService basket(database_manager());
        for (const auto& [name, size] : files)
            ASSERT_TRUE(basket.add_file_to_floppy_basket(source(name)).success);
    }

    // Attaches Qt's model tester as soon as the page has created its model, so an inconsistent
    // change to the table ends the run with a fatal message. The fixture owns the tester, and a
    // second call replaces it with one for the new page.
    std::unique_ptr<FloppyCreatorWidget> make_page() {
        auto page = std::make_unique<FloppyCreatorWidget>(database_manager(), settings_);
        model_tester_ = std::make_unique<QAbstractItemModelTester>(
            model(*page), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return page;
    }

    static RowTableModel* model(FloppyCreatorWidget& page) {
        return page.findChild<RowTableModel*>();
    }
    // Translates the key and compares it with the button texts, so the lookup follows the current
    // language. ADD_FAILURE is used because the ASSERT macros need a function that returns void.
    static QPushButton* button(FloppyCreatorWidget& page, const char* key) {
        const QString text = t(QString::fromLatin1(key));
        for (QPushButton* found : page.findChildren<QPushButton*>()) {
            if (found->text() == text)
                return found;
        }
        ADD_FAILURE() << "no button " << key;
        return nullptr;
    }
    // The banner holds rich text, so the message is escaped and matched together with its
    // enclosing span. A message that is merely the beginning of a longer one does not match.
    static bool status_shows(FloppyCreatorWidget& page, const QString& message) {
        const QString text = page.findChild<StatusBannerWidget*>()->text();
        return text.contains(u"<span>"_s + html_escape(message) + u"</span>"_s);
    }
    // Picks the label by object name and by an English word it contains. Without a match it
    // returns a null string, and the caller's contains() check then fails.
    static QString summary_line(FloppyCreatorWidget& page) {
        for (QLabel* label : page.findChildren<QLabel*>()) {
            if (label->objectName() == u"MetricSubtitle"_s &&
                label->text().contains(u"Estimated"_s))
                return label->text();
        }
        return {};
    }
    // Events are processed by hand because no event loop runs during a test and the page needs one
    // to learn that the export ended. The short sleep avoids a busy loop, and after 60 seconds the
    // assertion fails instead of hanging.
    static void wait_for_export(FloppyCreatorWidget& page) {
        QDeadlineTimer deadline(60000);
        while (page.is_exporting() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
        ASSERT_FALSE(page.is_exporting());
    }
    // Selects by the capacity in bytes stored with the entry, so neither the order nor the wording
    // of the choices matters.
    static void choose_capacity(FloppyCreatorWidget& page, qint64 capacity) {
        auto* box = page.findChild<QComboBox*>();
        box->setCurrentIndex(box->findData(capacity));
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    test::TestEnvironment environment_{true};
    Json settings_ = Json::object();
    QStringList opened_;
    std::unique_ptr<QAbstractItemModelTester> model_tester_;
};

TEST_F(FloppyCreatorPageTest, EstimateFollowsTheChosenDiskSize) {
    {
        // The inner scope destroys the page for the empty basket before the files are added.
        auto empty = make_page();
        EXPECT_TRUE(summary_line(*empty).contains(u"Estimated disks: 0."_s));
    }
    // Together the files hold 2,000,000 bytes, shown as 1.91 MB (divided by 1,048,576). That is
    // about 1.36 disks of 1,474,560 bytes, hence 2, and about 2.71 disks of 737,280 bytes, hence
    // 3. No disk is assigned yet because an estimate does not pack anything.
    basket_files({{u"a.mid"_s, 1000000}, {u"b.mid"_s, 1000000}});
    auto page = make_page();
    EXPECT_EQ(model(*page)->row_count(), 2);
    EXPECT_EQ(page->selected_capacity(), 1474560);
    EXPECT_TRUE(summary_line(*page).contains(u"2 files in the basket, 1.91 MB in total. Estimated "
                                             u"disks: 2. Disks assigned: 0."_s))
        << summary_line(*page).toStdString();
    choose_capacity(*page, 737280);
    EXPECT_TRUE(summary_line(*page).contains(u"Estimated disks: 3."_s));
    EXPECT_EQ(page->get_floppy_image_output_root(),
              environment_.work() + u"/generated/floppy_images"_s);
}

TEST_F(FloppyCreatorPageTest, CreateImgWritesANewFolderAndOpensIt) {
    auto page = make_page();
    EXPECT_FALSE(button(*page, "floppy_creator.open_output")->isEnabled());

    // An empty basket is a valid export: it writes no images but still creates a folder and
    // enables the button that opens it. The page counts as exporting as soon as click() returns,
    // and packing is blocked meanwhile.
    button(*page, "floppy_creator.create_img")->click();
    EXPECT_TRUE(page->is_exporting());
    EXPECT_FALSE(button(*page, "floppy_creator.pack")->isEnabled());
    wait_for_export(*page);
    const QString folder = page->last_output_dir();
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(folder.startsWith(page->get_floppy_image_output_root() + u'/'));
    EXPECT_TRUE(status_shows(*page, u"0 floppy images written to "_s + folder +
                                        u". 0 entries shown, 0 selected."_s));
    EXPECT_TRUE(button(*page, "floppy_creator.open_output")->isEnabled());
    button(*page, "floppy_creator.open_output")->click();
    EXPECT_EQ(opened_, QStringList{folder});

    // A file too large for 720 KB: the export refuses and the last folder stays offered.
    basket_files({{u"big.mid"_s, 800000}, {u"small.mid"_s, 10}});
    // The basket was changed through the service, behind the page's back, so the table has to be
    // read again.
    page->load_rows();
    choose_capacity(*page, 737280);
    button(*page, "floppy_creator.create_img")->click();
    wait_for_export(*page);
    EXPECT_TRUE(status_shows(*page, u"One or more files are larger than the selected floppy "
                                    u"capacity."_s));
    EXPECT_EQ(page->last_output_dir(), folder);
    EXPECT_TRUE(button(*page, "floppy_creator.open_output")->isEnabled());

    choose_capacity(*page, 1474560);
    button(*page, "floppy_creator.create_img")->click();
    wait_for_export(*page);
    // Another export gets its own folder, so the images of an earlier run are not overwritten.
    ASSERT_NE(page->last_output_dir(), folder);
    EXPECT_EQ(QDir(page->last_output_dir()).entryList(QDir::Files), QStringList{u"Disk_001.img"_s});
    // The export packed the basket: the table shows the disks.
    EXPECT_EQ(model(*page)->row(0).value(u"disk_number"_s).toLongLong(), 1);
    const QString latest = page->last_output_dir();
    // Deleting the folder leaves the button enabled, since the page checks for the folder when it
    // is clicked. The opener is not called, so the list stays at one entry.
    QDir(latest).removeRecursively();
    button(*page, "floppy_creator.open_output")->click();
    EXPECT_TRUE(status_shows(*page, u"The output folder no longer exists: "_s + latest));
    EXPECT_EQ(opened_.size(), 1);
    button(*page, "floppy_creator.pack")->click();
    EXPECT_TRUE(status_shows(*page, u"Packed onto 1 disk, 0 files too large. 2 entries shown, 0 "
                                    u"selected."_s));
}

TEST_F(FloppyCreatorPageTest, RemoveClearAndPlayUseTheTickedRows) {
    basket_files({{u"a.mid"_s, 30}, {u"b.mid"_s, 20}, {u"c.mid"_s, 10}});
    auto page = make_page();
    RowTableModel* rows = model(*page);
    // With nothing ticked, removal reports the missing selection and leaves the three rows alone.
    button(*page, "floppy_creator.remove_selected")->click();
    EXPECT_TRUE(status_shows(*page, t(u"floppy_creator.no_selection"_s)));
    EXPECT_EQ(rows->row_count(), 3);

    // Play takes the first ticked row over the current one; the player names the missing file.
    page->findChild<ResultTableView*>()->setCurrentIndex(rows->index(0, 1));
    rows->set_ticked(2, true);
    // The path is read from the row itself, so the test does not assume how the table sorts the
    // files.
    const QString ticked_path = rows->row(2).value(u"file_path"_s).toString();
    QFile::remove(ticked_path);
    page->findChild<PlaybackControlsWidget*>()->play_button->click();
    EXPECT_TRUE(status_shows(*page, selected_file_missing_message(ticked_path)));

    // Rows 1 and 2 are now ticked, so removal takes two of three and the messages switch to the
    // singular "1 entry".
    rows->set_ticked(1, true);
    EXPECT_TRUE(status_shows(*page, u"3 basket entries shown, 2 selected."_s));
    button(*page, "floppy_creator.remove_selected")->click();
    EXPECT_TRUE(status_shows(*page, u"2 entries removed from the basket. 1 entry shown, 0 "
                                    u"selected."_s));
    EXPECT_EQ(rows->row_count(), 1);
    button(*page, "floppy_creator.clear_basket")->click();
    EXPECT_TRUE(status_shows(*page, u"Floppy basket cleared: 1 entry removed."_s));
    EXPECT_EQ(rows->row_count(), 0);
    // With the table empty there is neither a ticked nor a current row to fall back on, so play
    // reports that no file is selected.
    page->findChild<PlaybackControlsWidget*>()->play_button->click();
    EXPECT_TRUE(status_shows(*page, t(u"midi_player.no_file_selected"_s)));
}

// An export that cannot even make its folder ends the running state and says why.
TEST_F(FloppyCreatorPageTest, ExportErrorEndsTheRunAndShowsIt) {
    // A regular file now stands where the output root's parent folder should be, so creating a
    // folder below it must fail.
    test::write_file(environment_.work() + u"/generated"_s, "a file");
    auto page = make_page();
    button(*page, "floppy_creator.create_img")->click();
    wait_for_export(*page);
    const QString status = page->findChild<StatusBannerWidget*>()->text();
    EXPECT_TRUE(status.contains(u"NotADirectoryError"_s)) << status.toStdString();
    // The failed run has to release the page for another attempt, while opening stays off because
    // no folder was ever produced.
    EXPECT_TRUE(button(*page, "floppy_creator.create_img")->isEnabled());
    EXPECT_FALSE(button(*page, "floppy_creator.open_output")->isEnabled());
    EXPECT_TRUE(page->last_output_dir().isEmpty());
}

} // namespace
} // namespace vq
