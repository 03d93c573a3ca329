/*
 * Drives the floppy image viewer through its buttons, against real FAT12 images that the fixture
 * builds in a temporary work folder. File dialogs take their answers from a script, message boxes
 * are recorded, and opened folders land in a list, so a test can check each of them afterwards. An
 * answer has to be queued before the click that asks for it. Results are then read from the table
 * model, the status banner, the staged sets and the files on disk. Saving and extracting go on
 * after the click returns, so those tests wait for the page to become idle first.
 */
#include "app/core/html_text.h"
#include "app/floppy/fat12_image_reader_service.h"
#include "app/floppy/fat12_image_service.h"
#include "app/gui/floppy/img_viewer_widget.h"
#include "app/gui/shell/folder_opener.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "support/core/fat12_test_support.h"
#include "support/core/test_environment.h"
#include "support/gui/recording_dialog_provider.h"
#include "support/gui/scripted_dialogs.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Member order matters here: members are destroyed in reverse, so the model tester goes before the
// page that owns the model, and the page goes before the dialog doubles, the settings and the work
// folder it was built on.
class ImgViewerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The export root is set before the page is built, and the first test expects the open
        // dialog to start in a folder below it.
        set_setting_text(settings_, GENERATED_FILES_ROOT_KEY, work(u"generated"_s));
        // Replaces the real folder opener, so an extraction adds its folder to opened_ instead of
        // starting a file manager on the test machine.
        set_folder_opener_for_tests([this](const QString& folder) { opened_.append(folder); });
        page_ = std::make_unique<ImgViewerWidget>(settings_);
        model_ = page_->findChild<RowTableModel*>();
        // In Fatal mode the tester aborts the run as soon as the model breaks a rule of the item
        // model interface, for example with wrong row signals, so each test here also checks
        // staging and reloading for that.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            model_, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // The installed opener captures this fixture, so it has to be taken out before the fixture is
    // destroyed.
    void TearDown() override { set_folder_opener_for_tests({}); }

    QString work(const QString& name) const { return environment_.work() + u'/' + name; }

    // A 720 KB image of the named files (name, bytes).
    QString image(const QString& name, const std::vector<std::pair<QString, QByteArray>>& files) {
        // The host files go into a folder named after the image, so two images in one test can
        // hold files of the same name without overwriting each other's input.
        QList<Fat12InputFile> inputs;
        for (const auto& [file, bytes] : files)
            inputs.append({test::write_file(work(u"in/"_s + name + u'/' + file), bytes), {}});
        const QString path = work(u"images/"_s + name);
        QDir().mkpath(work(u"images"_s));
        create_fat12_image(path, FAT12_720K, inputs);
        return path;
    }

    // Finds a button by its translated text, so a test names the language key and does not depend
    // on object names or layout. A key without a button is reported as a failure that names it.
    QPushButton* button(const char* key) {
        const QString text = t(QString::fromLatin1(key));
        for (QPushButton* found : page_->findChildren<QPushButton*>()) {
            if (found->text() == text)
                return found;
        }
        ADD_FAILURE() << "no button " << key;
        return nullptr;
    }
    QString status() const { return page_->findChild<StatusBannerWidget*>()->text(); }
    // Compares with the escaped message between its span tags. Both ends are thereby fixed: a
    // longer message that merely contains the expected one does not match.
    bool status_shows(const QString& message) const {
        return status().contains(u"<span>"_s + html_escape(message) + u"</span>"_s);
    }
    // Matches the name as the table shows it: upper case for entries of the image, such as A.MID,
    // but the host spelling for staged additions, such as new.mid. A name that is not in the table
    // ticks nothing.
    void tick(const QString& name) {
        for (int row = 0; row < model_->row_count(); ++row) {
            if (model_->row(row).value(u"name"_s).toString() == name)
                model_->set_ticked(row, true);
        }
    }
    // Keeps the event loop turning while it waits, since the page needs its events processed to
    // finish. After 60 seconds it gives up and fails; the assertion leaves just this helper, and
    // the calling test goes on.
    void wait_until_idle() {
        QDeadlineTimer deadline(60000);
        while (page_->is_working() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
        ASSERT_FALSE(page_->is_working());
    }

    test::TestEnvironment environment_;
    Json settings_ = Json::object();
    QStringList opened_;
    test::ScriptedDialogs dialogs_;
    test::DialogRecorder boxes_;
    std::unique_ptr<ImgViewerWidget> page_;
    // Owned by the page, which has it as a child object.
    RowTableModel* model_ = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ImgViewerPageTest, OpensListsAndKeepsTheImageWhenALoadFails) {
    EXPECT_TRUE(status_shows(t(u"img_viewer.no_image_loaded"_s)));
    EXPECT_FALSE(button("img_viewer.save_as")->isEnabled());
    EXPECT_FALSE(page_->findChild<PlaybackControlsWidget*>()->play_button->isEnabled());

    // The open dialog starts in the newest export folder.
    QDir().mkpath(work(u"generated/floppy_images/20260101_101010"_s));
    QDir().mkpath(work(u"generated/floppy_images/20260102_090000"_s));
    // The contents are 6 and 7 bytes long, which gives the 13 bytes in files expected in the
    // metadata below.
    const QString path = image(u"songs.img"_s, {{u"a.mid"_s, "MThd a"}, {u"b.kar"_s, "MThd bb"}});
    dialogs_.answer(path);
    button("img_viewer.open")->click();
    EXPECT_EQ(dialogs_.requests().back().start_folder,
              work(u"generated/floppy_images/20260102_090000"_s));
    EXPECT_EQ(page_->current_image_path(), path);
    ASSERT_EQ(model_->row_count(), 2);
    EXPECT_EQ(model_->row(0).value(u"name"_s), u"A.MID"_s);
    EXPECT_EQ(model_->row(0).value(u"attribute"_s), u"0x20"_s);
    // The raw name is the FAT directory form without a dot: B padded with spaces to eight
    // characters, then the extension KAR, eleven in all.
    EXPECT_EQ(model_->row(1).value(u"raw"_s), u"B       KAR"_s);
    const QString metadata = page_->findChild<QPlainTextEdit*>()->toPlainText();
    // 720 times 1024 is 737,280, the size of the whole image and not of the files in it.
    EXPECT_TRUE(metadata.contains(u"Image size: 737,280 bytes (720.0 KB)"_s));
    EXPECT_TRUE(metadata.contains(u"OEM name: MSWIN4.1"_s));
    EXPECT_TRUE(metadata.contains(u"Media descriptor: 0xF9"_s));
    EXPECT_TRUE(metadata.contains(u"Bytes in files: 13 bytes (13 bytes)"_s));
    EXPECT_TRUE(button("img_viewer.save_as")->isEnabled());

    // 100 bytes do not even fill one 512-byte sector. The failed load must leave the earlier path
    // and both rows in place, so the user keeps the image that was open.
    const QString tiny = test::write_file(work(u"tiny.img"_s), QByteArray(100, '\0'));
    EXPECT_FALSE(page_->load_image(tiny));
    EXPECT_TRUE(status().contains(u"Could not open the image: Image is too small: "_s));
    EXPECT_EQ(page_->current_image_path(), path);
    EXPECT_EQ(model_->row_count(), 2);
}

TEST_F(ImgViewerPageTest, StagingTogglesAndStagesEachHostFileOnce) {
    ASSERT_TRUE(page_->load_image(image(u"songs.img"_s, {{u"a.mid"_s, "1"}, {u"b.mid"_s, "2"}})));
    // With nothing ticked the click stages nothing and says so.
    button("img_viewer.stage_unstage_selected")->click();
    EXPECT_TRUE(status_shows(t(u"img_viewer.remove_selected.no_selection"_s)));

    tick(u"A.MID"_s);
    button("img_viewer.stage_unstage_selected")->click();
    // Staged removals are kept under the padded eleven-character name, not under the A.MID shown
    // in the table.
    EXPECT_EQ(page_->staged_remove_dos_names(), QSet<QString>{u"A       MID"_s});
    EXPECT_EQ(model_->row(0).value(u"attribute"_s), u"REMOVE"_s);
    EXPECT_TRUE(model_->data(model_->index(0, 1), Qt::FontRole).value<QFont>().strikeOut());
    // Staging clears the ticks, so the row has to be ticked again before the second click can take
    // the mark back.
    EXPECT_EQ(model_->ticked_count(), 0);
    tick(u"A.MID"_s);
    button("img_viewer.stage_unstage_selected")->click();
    EXPECT_TRUE(page_->staged_remove_dos_names().isEmpty());
    EXPECT_TRUE(status_shows(u"0 files marked for removal, 1 unmarked, 0 staged additions "
                             u"dropped. Staged: 0 to remove, 0 to add."_s));

    // The same file twice, and once more through a link to it: staged once.
    const QString host = test::write_file(work(u"host/new.mid"_s), "new file");
    // The link has another name but leads to the same file, so comparing path texts alone would
    // stage it a second time.
    QFile::link(host, work(u"host/link.mid"_s));
    dialogs_.answer_files({host, host});
    button("img_viewer.add_files")->click();
    dialogs_.answer_files({work(u"host/link.mid"_s)});
    button("img_viewer.add_files")->click();
    // The dialog starts in the folder of the opened image, although the files added before came
    // from the host folder.
    EXPECT_EQ(dialogs_.requests().back().start_folder, work(u"images"_s));
    EXPECT_EQ(page_->staged_add_files(), QStringList{host});
    // This is the message of the second click: the link added 0 files, and the total stays at the
    // 1 staged before.
    EXPECT_TRUE(status_shows(u"0 files staged for adding (1 in all)."_s));
    ASSERT_EQ(model_->row_count(), 3);
    EXPECT_EQ(model_->row(2).value(u"cluster"_s), u"pending"_s);
    EXPECT_EQ(model_->row(2).value(u"raw"_s), host);

    // For a pending row the same button drops the addition, as there is no image entry to mark.
    // Nothing is staged after that, which is why clearing reports no changes.
    tick(u"new.mid"_s);
    button("img_viewer.stage_unstage_selected")->click();
    EXPECT_TRUE(page_->staged_add_files().isEmpty());
    button("img_viewer.clear_staged")->click();
    EXPECT_TRUE(status_shows(t(u"img_viewer.clear_staged.no_changes"_s)));
}

TEST_F(ImgViewerPageTest, SaveAsRefusesWhatCannotBeWrittenAndLoadsTheNewImage) {
    // The image has 112 root entries, and 100 files leave 12 of them. Each one-byte file takes a
    // whole 1 KB cluster, so entries run out long before space does.
    std::vector<std::pair<QString, QByteArray>> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back({u"f%1.mid"_s.arg(i), "x"});
    const QString full = image(u"full.img"_s, hundred);
    ASSERT_TRUE(page_->load_image(full));
    // The button is enabled once an image is loaded, so the missing changes are noticed at the
    // click.
    button("img_viewer.save_as")->click();
    EXPECT_TRUE(status_shows(t(u"img_viewer.save_as.no_changes"_s)));

    QStringList extra;
    for (int i = 0; i < 13; ++i)
        extra << test::write_file(work(u"extra/e%1.mid"_s.arg(i)), "e");
    dialogs_.answer_files(extra);
    button("img_viewer.add_files")->click();
    // 100 files and 13 additions need 113 of 112 entries. The projection keeps the shortfall as -1
    // instead of stopping at 0, and the summary shows it even though 600 KB are free.
    EXPECT_EQ(page_->projection().projected_free_root_entries, -1);
    model_->set_ticked(0, true); // a tick shows the summary again
    EXPECT_TRUE(status().contains(u"113 files, 113.0 KB allocated, 600.0 KB free"_s))
        << status().toStdString();
    EXPECT_TRUE(status().contains(u"-1 root entries free. The result does not fit."_s));
    model_->set_ticked(0, false);
    const size_t asked = dialogs_.requests().size();
    button("img_viewer.save_as")->click();
    EXPECT_EQ(dialogs_.requests().size(), asked); // refused before the dialog
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].title, t(u"img_viewer.save_as.projected_too_large_title"_s));

    // Room for twelve: remove two image files. The opened image itself is refused as target.
    tick(u"F0.MID"_s);
    tick(u"F1.MID"_s);
    // Two removals bring the count to 100 - 2 + 13 = 111 entries, which fits with one to spare.
    button("img_viewer.stage_unstage_selected")->click();
    EXPECT_TRUE(page_->projection().fits);
    const QByteArray before = test::read_file(full);
    // The detour through the parent folder spells the same file differently, so the refusal must
    // rest on the file meant and not on the text of the path.
    dialogs_.answer(work(u"images/../images/full.img"_s));
    button("img_viewer.save_as")->click();
    EXPECT_EQ(dialogs_.requests().back().start_folder, work(u"images/full_edited.img"_s));
    EXPECT_TRUE(status().contains(u"The opened image is never overwritten."_s));
    EXPECT_EQ(boxes_.shown.back().title, t(u"img_viewer.save_as.source_overwrite_blocked_title"_s));

    // A target that cannot be written: the message alone in the box, the staging stays.
    const QString blocked = test::write_file(work(u"plain-file"_s), "x") + u"/new.img"_s;
    // A plain file stands where the target's folder should be, so the write has to fail. That
    // comes out during the background work, hence the wait before the checks.
    dialogs_.answer(blocked);
    button("img_viewer.save_as")->click();
    wait_until_idle();
    EXPECT_TRUE(status().contains(u"Could not save the image: "_s)) << status().toStdString();
    EXPECT_EQ(boxes_.shown.back().title, t(u"img_viewer.save_as.failed_title"_s));
    EXPECT_FALSE(boxes_.shown.back().text.contains(u"Could not save"_s));
    EXPECT_EQ(page_->current_image_path(), full);
    EXPECT_EQ(page_->staged_add_files().size(), 13);
    // Path and staging survive the failure and the button is enabled again, so the user can pick
    // another target without staging anew.
    EXPECT_TRUE(button("img_viewer.save_as")->isEnabled());

    const QString edited = work(u"images/full_edited.img"_s);
    dialogs_.answer(edited);
    button("img_viewer.save_as")->click();
    EXPECT_TRUE(page_->is_working());
    wait_until_idle();
    // 98 is the 100 original files less the 2 removed; with the 13 added ones the reloaded table
    // has 111 rows.
    EXPECT_TRUE(status_shows(u"Saved "_s + edited + u": 98 files kept, 2 removed, 13 added."_s))
        << status().toStdString();
    EXPECT_EQ(page_->current_image_path(), edited);
    EXPECT_TRUE(page_->staged_add_files().isEmpty());
    EXPECT_EQ(model_->row_count(), 111);
    // The source image is compared byte for byte with the copy read before the first save, then
    // the new image is checked on disk, apart from what the page reports about it.
    EXPECT_EQ(test::read_file(full), before);
    test::expect_fsck_clean(edited);
    EXPECT_EQ(test::mcopy_bytes(edited, u"E12.MID"_s, work(u"scratch"_s)), "e");
}

TEST_F(ImgViewerPageTest, ExtractChecksTheFolderAndPlayNeedsAMidiEntry) {
    const QString path =
        image(u"mixed.img"_s, {{u"readme.txt"_s, "text"}, {u"song.mid"_s, "MThd"}});
    ASSERT_TRUE(page_->load_image(path));
    // This tick decides what Play acts on. It stays set for the extraction below, which
    // nevertheless writes both files.
    tick(u"README.TXT"_s);
    page_->findChild<PlaybackControlsWidget*>()->play_button->click();
    EXPECT_TRUE(status_shows(u"README.TXT is not a MIDI or karaoke file."_s));

    const QString parent = work(u"out"_s);
    QDir().mkpath(parent);
    // Extraction asks twice, first for the parent folder and then for the name of the new one, so
    // the answers are queued in that order.
    dialogs_.answer(parent);
    // Nothing usable is left of a name made of dots and spaces, and it is refused. The suggested
    // name, mixed_extract, comes from the image name.
    dialogs_.answer(u" . .. "_s);
    button("img_viewer.extract")->click();
    EXPECT_EQ(dialogs_.requests().back().start_folder, u"mixed_extract"_s);
    EXPECT_TRUE(status_shows(t(u"img_viewer.extract.invalid_folder_name"_s)));

    // One file inside is enough to make the folder count as taken, and the extraction is refused
    // rather than mixed with what is there.
    test::write_file(parent + u"/taken/old.txt"_s, "old");
    dialogs_.answer(parent);
    dialogs_.answer(u"taken"_s);
    button("img_viewer.extract")->click();
    EXPECT_TRUE(status_shows(u"The folder "_s + parent + u"/taken exists and is not empty."_s));
    EXPECT_EQ(boxes_.shown.back().title, t(u"img_viewer.extract.target_not_empty_title"_s));

    dialogs_.answer(parent);
    // The slash becomes an underscore and the outer spaces and final dot go, which gives sub_dir
    // directly below the parent and no nested folder.
    dialogs_.answer(u" sub/dir. "_s);
    button("img_viewer.extract")->click();
    wait_until_idle();
    const QString target = parent + u"/sub_dir"_s;
    EXPECT_TRUE(status_shows(u"2 files extracted, 0 failed, into "_s + target + u'.'));
    EXPECT_EQ(test::read_file(target + u"/SONG.MID"_s), "MThd");
    // One entry proves that the two refused attempts opened no folder.
    EXPECT_EQ(opened_, QStringList{target});
}

} // namespace
} // namespace vq
