/*
 * Drives the real settings form from the outside. A test builds a settings map, hands it to a
 * form, types into fields found by object name, applies, and then compares the setup banner, the
 * status text, the announced maps and the JSON file on disk. The field names are also the keys of
 * the settings map, so one string reaches both the input and the saved value. The fixture's
 * environment supplies the home, work and data folders that the expected paths are built from. The
 * last test places the form inside its page and follows an applied map to the maintenance tab and
 * on to the page's own signal.
 */
#include "app/core/html_text.h"
#include "app/database/database_manager.h"
#include "app/gui/settings/maintenance_widget.h"
#include "app/gui/settings/settings_maintenance_widget.h"
#include "app/gui/settings/settings_widget.h"
#include "app/gui/widgets/context_help_button.h"
#include "app/gui/widgets/no_wheel_boxes.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/gui/widgets/wrapped_tooltip.h"
#include "app/playback/platform_capability_service.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_store.h"
#include "support/core/test_environment.h"
#include "support/gui/scripted_dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// Spelled out in English instead of fetched through t(), so the tests that use it also pin the
// wording.
const QString FIRST_RUN_STATUS = QStringLiteral(
    "First-time setup: choose at least your MIDI source and Organized Library output folders, "
    "then apply settings.");
// Belongs to a save that worked while a required folder is still missing, which is why it differs
// from the ordinary saved message.
const QString STILL_FIRST_RUN_STATUS = QStringLiteral(
    "Settings saved, but first-time setup still needs existing MIDI source and Organized Library "
    "output folders.");

// The form with handles on its fields and the maps it announced.
struct Form {
    SettingsWidget widget;
    // One entry for each settings_changed signal, in order, so the size counts the applies that
    // got as far as announcing.
    std::vector<Json> announced;

    explicit Form(const Json& settings) : widget(settings) {
        // The connection is made after the widget is built, so a signal sent during its
        // construction would not be recorded. The lambda holds this, which stays valid because a
        // widget member makes Form impossible to copy.
        QObject::connect(&widget, &SettingsWidget::settings_changed,
                         [this](const Json& map) { announced.push_back(map); });
    }
    // Searches the whole widget tree for a child with this object name that is a W or derives from
    // it, so asking for QComboBox also finds a NoWheelComboBox. EXPECT_NE is used because gtest's
    // ASSERT macros need a function that returns void; the key in the message tells which lookup
    // failed.
    template <class W> W* field(const char* key) const {
        auto* found = widget.findChild<W*>(QString::fromLatin1(key));
        EXPECT_NE(found, nullptr) << key;
        return found;
    }
    // Replaces the whole text at once, as a paste over a full selection would. Nothing reaches the
    // settings file until the form is applied.
    void type(const char* key, const QString& text) { field<QLineEdit>(key)->setText(text); }
    // Returns the banner's rich text markup, not the words a user sees, so comparisons must allow
    // for tags and escaping.
    QString status() const { return widget.findChild<StatusBannerWidget*>()->text(); }
    // The surrounding span tags make this a match on the whole message: a longer text that merely
    // contains it fails. The bold prefix before the span is left out of the comparison.
    bool status_shows(const QString& message) const {
        return status().contains(QStringLiteral("<span>") + html_escape(message) +
                                 QStringLiteral("</span>"));
    }
    // Uses isHidden because most tests never show the form, and isVisible would then be false for
    // every child. isHidden tells whether the label itself was hidden.
    bool banner_shown() const { return !field<QLabel>("FirstRunSetupBanner")->isHidden(); }
};

// gtest builds a new fixture object for each test, so each one starts with its own environment.
class SettingsFormTest : public ::testing::Test {
protected:
    // Creates the folder as well as naming it, since setup asks for folders that exist. Calling it
    // again with the same name gives the same path, so tests repeat the call to state the expected
    // value.
    QString folder(const QString& name) const {
        const QString path = env_.work() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }
    // Read directly by the tests, so that what was written is checked without going through
    // load_settings.
    QString settings_file() const { return env_.data_root() + "/settings/gui_settings.json"; }

    vq::test::TestEnvironment env_;
};

} // namespace

// Nothing is saved before load_settings here, so the values checked are the defaults the form
// shows for a new user.
TEST_F(SettingsFormTest, FirstRunShowsBannerGuidanceAndDefaults) {
    Form form(load_settings());
    EXPECT_TRUE(form.banner_shown());
    EXPECT_TRUE(form.status_shows(FIRST_RUN_STATUS)) << form.status().toStdString();
    EXPECT_EQ(form.field<QComboBox>("theme")->currentText(), QStringLiteral("Dark"));
    // Compares the item's data, which is the stored code, because the visible text is a display
    // name.
    EXPECT_EQ(form.field<QComboBox>("language")->currentData().toString(), QStringLiteral("en"));
    EXPECT_EQ(form.field<QComboBox>("startup_page")->count(), 9);
    EXPECT_EQ(form.field<QComboBox>("startup_page")->currentData().toString(),
              QStringLiteral("dashboard"));
    EXPECT_TRUE(form.field<QCheckBox>("show_splash")->isChecked());
    EXPECT_EQ(form.field<QSpinBox>("search_result_limit")->value(), 100);
    EXPECT_EQ(form.field<QSpinBox>("library_organizer_analysis_batch_size")->singleStep(), 50);
    EXPECT_TRUE(form.field<QLineEdit>("midi_source_root")->text().isEmpty());
    // Every choice and number leaves the mouse wheel to the scroll area.
    for (QComboBox* box : form.widget.findChildren<QComboBox*>())
        EXPECT_NE(qobject_cast<NoWheelComboBox*>(box), nullptr) << box->objectName().toStdString();
    // The search matches the base class, so an ordinary QSpinBox added to the form later is found
    // too. The cast then gives null and the failure names the box.
    for (QSpinBox* box : form.widget.findChildren<QSpinBox*>())
        EXPECT_NE(qobject_cast<NoWheelSpinBox*>(box), nullptr) << box->objectName().toStdString();
}

TEST_F(SettingsFormTest, ApplyingWithOnlyTheSourceKeepsTheBanner) {
    Form form(load_settings());
    form.type("midi_source_root", folder("source"));
    // This path is typed but never created: a filled field is not enough, the folder has to exist.
    form.type("organized_library_output_root", env_.work() + "/not-yet");
    form.widget.apply_settings();
    EXPECT_TRUE(form.banner_shown());
    EXPECT_TRUE(form.status_shows(STILL_FIRST_RUN_STATUS));
    // Stops the test here if nothing was announced, because indexing an empty vector is undefined.
    ASSERT_EQ(form.announced.size(), 1u);
    EXPECT_EQ(form.announced[0]["setup_completed"], false);
    EXPECT_EQ(form.announced[0][FIRST_RUN_SETUP_REQUIRED_KEY], true);
    // Unfinished setup does not hold back the save: the one valid folder is already in the file.
    EXPECT_EQ(read_json_file(settings_file())["midi_source_root"], folder("source").toStdString());
}

TEST_F(SettingsFormTest, ApplyingBothFoldersCompletesSetupAndAnnouncesTheSavedMap) {
    Form form(load_settings());
    // The field receives two blanks, a quote, the path, a slash, a quote and a blank. Only the
    // bare path may reach the map.
    form.type("midi_source_root",
              QStringLiteral("  \"") + folder("source") + QStringLiteral("/\" "));
    form.type("organized_library_output_root", folder("organized"));
    // The store keeps no archive inside the program's own files: the form's text is not the map.
    form.type("midi_archive_root", QStringLiteral("/opt/vq/_internal/archive"));
    form.field<QComboBox>("theme")->setCurrentIndex(1);
    form.field<QSpinBox>("failed_result_limit")->setValue(321);
    form.widget.apply_settings();

    EXPECT_FALSE(form.banner_shown());
    EXPECT_TRUE(form.status_shows(t(QStringLiteral("settings.status.saved"))));
    ASSERT_EQ(form.announced.size(), 1u);
    const Json& map = form.announced[0];
    // The setup flag is set on this copy, so the comparison holds whatever the file has for it.
    // The other keys must agree exactly, which also catches one that is extra or missing.
    Json on_disk = read_json_file(settings_file());
    on_disk[FIRST_RUN_SETUP_REQUIRED_KEY] = false;
    EXPECT_EQ(map, on_disk);
    EXPECT_EQ(map["setup_completed"], true);
    EXPECT_EQ(map["midi_source_root"], folder("source").toStdString()); // quotes and slash gone
    EXPECT_EQ(map["midi_archive_root"], "");
    EXPECT_EQ(map["theme"], "light");
    EXPECT_EQ(map["failed_result_limit"], 321);
    // After applying, the form holds the map as saved, with the cleaned paths, not the raw text
    // typed above.
    EXPECT_EQ(form.widget.settings(), map);

    // A later apply that changes nothing still saves and announces.
    form.widget.apply_settings();
    EXPECT_EQ(form.announced.size(), 2u);
}

// The chosen folder is stored with its tilde and loses only the trailing slash, while the folder
// derived from it has the tilde expanded: "~/Generated Files/" gives the home folder plus
// "/Generated Files/floppy_images".
TEST_F(SettingsFormTest, GeneratedFilesFolderDerivesTheOtherTwo) {
    Form form(load_settings());
    form.type("generated_files_root", QStringLiteral("~/Generated Files/"));
    form.widget.apply_settings();
    ASSERT_EQ(form.announced.size(), 1u);
    EXPECT_EQ(form.announced[0]["generated_files_root"], "~/Generated Files");
    EXPECT_EQ(form.announced[0]["floppy_img_output_root"],
              (env_.home() + "/Generated Files/floppy_images").toStdString());

    // Clearing the parent folder must clear the derived ones too, or they would go on pointing
    // into a folder the user has dropped.
    form.type("generated_files_root", QString());
    form.widget.apply_settings();
    ASSERT_EQ(form.announced.size(), 2u);
    EXPECT_EQ(form.announced[1]["floppy_img_output_root"], "");
    EXPECT_EQ(form.announced[1]["maintenance_export_root"], "");
}

TEST_F(SettingsFormTest, StoredValuesOutsideTheChoicesShowAndSaveTheNearestValid) {
    // The values are Json because the rows mix texts, numbers and booleans. The first goes into
    // the map given to the form, the second is expected in the map it announces.
    struct Case {
        const char* key;
        Json stored;
        Json saved;
    };
    // Numbers outside a range move to its nearest end, so 5 becomes 10 and 999999 becomes 100000.
    // Values of the wrong kind get a fixed replacement instead: "many" gives 200, and 12.5 gives
    // 50, not a rounded 12 or 13. Choices match by exact case, so "Light" is unknown and ends as
    // "dark".
    const Case cases[] = {
        {"startup_page", "organized_library", "dashboard"},
        {"startup_page", "img_viewer", "img_viewer"},
        {"theme", "Light", "dark"},
        {"search_result_limit", 5, 10},
        {"hardware_result_limit", 999999, 100000},
        {"failed_result_limit", "many", 200},
        {"library_organizer_analysis_batch_size", 12.5, 50},
        {"library_organizer_analysis_batch_size", 0, 1},
        {"show_splash", "false", true}, // a non-empty text counts as true
        {"show_splash", 0, false},
    };
    // Each pass saves into the same settings file, so a later row starts from what earlier rows
    // left there. Only the row's own key is replaced and checked.
    for (const Case& c : cases) {
        Json settings = load_settings();
        settings[c.key] = c.stored;
        Form form(settings);
        form.widget.apply_settings();
        ASSERT_EQ(form.announced.size(), 1u) << c.key;
        EXPECT_EQ(form.announced[0][c.key], c.saved) << c.key << " " << c.stored.dump();
    }
}

TEST_F(SettingsFormTest, NumbersReadBackFromTheFileShowAsStored) {
    // Parsed JSON holds non-negative numbers as unsigned; they must not read as "too large".
    Json settings = load_settings();
    // Differs from the default of 100, so falling back to the default would be noticed.
    settings["search_result_limit"] = 150;
    settings["library_organizer_analysis_batch_size"] = 25;
    // The trip through the file is the point: only parsed numbers take the unsigned form, so
    // handing this map straight to the form would not test it.
    save_settings(settings);
    Form form(load_settings());
    EXPECT_EQ(form.field<QSpinBox>("search_result_limit")->value(), 150);
    EXPECT_EQ(form.field<QSpinBox>("library_organizer_analysis_batch_size")->value(), 25);
}

TEST_F(SettingsFormTest, FailedSaveIsShownAndNothingIsAnnounced) {
    // A file where the settings folder belongs: the save cannot create it.
    vq::test::write_file(env_.data_root() + "/settings", "not a folder");
    // Both folders typed below are valid, so setup would complete if the save worked.
    Form form(load_settings());
    form.type("midi_source_root", folder("source"));
    form.type("organized_library_output_root", folder("organized"));
    // Clicks the button instead of calling apply_settings, which also covers the connection
    // between the two.
    form.widget.findChild<QPushButton*>(QStringLiteral("apply_settings"))->click();

    EXPECT_TRUE(form.announced.empty());
    EXPECT_TRUE(form.banner_shown()); // as it was
    const QString status = form.status();
    // There is no closing tag in the expected text, because the reason for the failure follows the
    // colon.
    EXPECT_TRUE(status.contains(QStringLiteral("<span>Settings could not be saved: ")))
        << status.toStdString();
    // In the banner's prefix a closing tag follows the colon directly, so this text with its blank
    // has to come from the message.
    EXPECT_TRUE(status.contains(QStringLiteral("Error: "))) << status.toStdString();
    // The form keeps the new values for the next try.
    EXPECT_EQ(form.widget.settings()["midi_source_root"], folder("source").toStdString());
}

// Each browse needs its answer queued first, because click() runs the button's handler before it
// returns. The requests are collected and compared at the end.
TEST_F(SettingsFormTest, BrowseDialogsStartWhereTheFieldPoints) {
    vq::test::ScriptedDialogs dialogs;
    Form form(load_settings());
    // A browse button is named after its field, with "_browse" added.
    auto browse = [&](const char* key) {
        form.widget.findChild<QPushButton*>(QString::fromLatin1(key) + "_browse")->click();
    };

    dialogs.answer(QStringLiteral("/chosen/source/"));
    browse("midi_source_root");
    EXPECT_EQ(form.field<QLineEdit>("midi_source_root")->text(), QStringLiteral("/chosen/source"));

    dialogs.answer(QString()); // cancelled
    browse("midi_source_root");
    EXPECT_EQ(form.field<QLineEdit>("midi_source_root")->text(), QStringLiteral("/chosen/source"));

    // The quotes are part of the typed text. The dialog must still open in "/fonts", so they are
    // removed and the file name is cut off before the folder is used.
    form.type("soundfont_path", QStringLiteral("'/fonts/GM.sf2'"));
    dialogs.answer(QStringLiteral("/fonts/Other.sf3"));
    browse("soundfont_path");
    EXPECT_EQ(form.field<QLineEdit>("soundfont_path")->text(), QStringLiteral("/fonts/Other.sf3"));

    dialogs.answer(QString());
    // This field is empty, so the dialog falls back to the home folder.
    browse("midi_archive_root");

    const auto& asked = dialogs.requests();
    // Cancelled dialogs count as well: two for the source folder, one for the sound font and one
    // for the archive.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].kind, QStringLiteral("folder"));
    EXPECT_EQ(asked[0].title, t(QStringLiteral("settings.paths.browse_folder")));
    EXPECT_EQ(asked[0].start_folder, env_.home());
    EXPECT_EQ(asked[1].start_folder, QStringLiteral("/chosen/source"));
    EXPECT_EQ(asked[2].kind, QStringLiteral("file"));
    EXPECT_EQ(asked[2].title, t(QStringLiteral("settings.paths.browse_file")));
    EXPECT_EQ(asked[2].start_folder, QStringLiteral("/fonts"));
    EXPECT_EQ(asked[2].filter, t(QStringLiteral("settings.paths.soundfont_filter")));
    EXPECT_EQ(asked[3].start_folder, env_.home());
}

TEST_F(SettingsFormTest, ShowingTheFormAgainRefreshesTheStatus) {
    Json settings = load_settings();
    settings["midi_source_root"] = folder("source").toStdString();
    settings["organized_library_output_root"] = folder("organized").toStdString();
    settings["setup_completed"] = true;
    settings[FIRST_RUN_SETUP_REQUIRED_KEY] = false;
    Form form(settings);
    EXPECT_FALSE(form.banner_shown());
    form.widget.show();
    form.widget.apply_settings();
    EXPECT_TRUE(form.status_shows(t(QStringLiteral("settings.status.saved"))));
    // Calling show() on a visible widget does nothing, so the form has to be hidden first to get a
    // second show event.
    form.widget.hide();
    form.widget.show();
    EXPECT_TRUE(form.status_shows(t(QStringLiteral("settings.status.ready"))));
}

// Expected texts are looked up by key, so rewording the language file does not break this test,
// while a field wired to the wrong key does.
TEST_F(SettingsFormTest, TextsComeFromTheLanguageFile) {
    Form form(load_settings());
    EXPECT_EQ(form.field<QLabel>("PageTitle")->text(), t(QStringLiteral("settings.title")));
    EXPECT_EQ(form.field<QPushButton>("apply_settings")->text(),
              t(QStringLiteral("settings.apply")));
    EXPECT_EQ(form.field<QPushButton>("midi_source_root_browse")->text(),
              t(QStringLiteral("settings.paths.browse")));
    // The fixed index also pins the order of the start pages.
    EXPECT_EQ(form.field<QComboBox>("startup_page")->itemText(3),
              t(QStringLiteral("startup.library_organizer")));
    const auto* help = form.widget.findChild<ContextHelpButton*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(),
              build_wrapped_tooltip(
                  t(QStringLiteral("settings.library_organizer.analysis_batch_size.help_text")),
                  t(QStringLiteral("settings.library_organizer.analysis_batch_size.help_title")),
                  420, 76));
    EXPECT_EQ(form.field<QSpinBox>("library_organizer_analysis_batch_size")->toolTip(),
              t(QStringLiteral("settings.library_organizer.analysis_batch_size.short_tooltip")));
    // Both info labels share one object name and are told apart by their order in the widget tree,
    // so moving them in the form changes which one index 1 means.
    const auto info = form.widget.findChildren<QLabel*>(QStringLiteral("SettingsInfoText"));
    ASSERT_EQ(info.size(), 2);
    EXPECT_EQ(info[1]->text(), get_soundfont_settings_help_text());
}

// Applying in the form updates the page and the maintenance tab and sends one signal from the
// page. The signal is delivered during the call, so all three can be compared as soon as
// apply_settings returns.
TEST_F(SettingsFormTest, PageHandsTheAppliedMapToBothTabsThenToTheWindow) {
    SettingsMaintenanceWidget page(load_settings(), database_manager());
    std::vector<Json> routed;
    QObject::connect(&page, &PageWidget::settings_changed,
                     [&](const Json& map) { routed.push_back(map); });
    auto* tabs = page.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), t(QStringLiteral("settings.tab.settings")));
    EXPECT_EQ(tabs->tabText(1), t(QStringLiteral("settings.tab.maintenance")));
    EXPECT_TRUE(page.has_settings());
    EXPECT_FALSE(page.offers(PageWidget::Offer::LoadRows));

    page.settings_form()
        ->findChild<QLineEdit*>(QStringLiteral("soundfont_path"))
        ->setText(QStringLiteral("/fonts/GM.sf2"));
    page.settings_form()->apply_settings();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0]["soundfont_path"], "/fonts/GM.sf2");
    EXPECT_EQ(page.settings(), routed[0]);
    EXPECT_EQ(page.maintenance()->settings(), routed[0]);

    // Now the other direction: a map changed elsewhere enters through the page and must reach both
    // tabs.
    Json later = routed[0];
    later["theme"] = "light";
    page.update_settings(later);
    EXPECT_EQ(page.settings_form()->settings(), later);
    EXPECT_EQ(page.maintenance()->settings(), later);
}
