/*
 * These tests pin down where settings are stored, how a load picks and repairs them, and what a
 * save writes. A load tries the user file, then the fallback file beside the program, then
 * built-in defaults, and afterwards derives the output folders and the setup flags. A save derives
 * the same folders, decides setup completion from the folders on disk, and writes an indented
 * file. The fixture keeps both files inside a test environment, so tests place raw bytes there,
 * call the store and compare the resulting map or file.
 */
#include "app/core/errors.h"
#include "app/core/platform.h"
#include "app/core/program_paths.h"
#include "app/database/app_data_root.h"
#include "app/shell/settings_store.h"
#include "support/core/named_pipe.h"
#include "support/core/normal_user_child.h"
#include "support/core/scoped_environment.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vq;
using vq::test::EnvScope;
using vq::test::PlatformScope;

namespace {

// GoogleTest builds a new fixture object for each test, so env_ and the paths derived from it
// belong to one test.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The program folder has to be set before a load, because the fallback file is looked up below
    // it. env_ is already built when this body runs, so program() can use its work folder.
    SettingsStoreTest() { set_program_folder(program()); }

    QString program() const { return env_.work() + "/program"; }
    QString settings_file() const { return env_.data_root() + "/settings/gui_settings.json"; }
    QString fallback_file() const { return program() + "/data/gui_settings.json"; }
    QString home() const { return env_.home(); }
    // The folder is created as well as named, since setup counts as complete only when its folders
    // exist on disk.
    QString folder(const QString& name) const {
        const QString path = env_.work() + "/" + name;
        QDir().mkpath(path);
        return path;
    }
    // Writes past save_settings, so a test can store malformed bytes or values that a save would
    // have cleaned.
    void write_settings(const QByteArray& bytes) const { test::write_file(settings_file(), bytes); }
    void write_settings(const Json& stored) const {
        write_settings(QByteArray::fromStdString(stored.dump()));
    }
    // A missing key or a value that is not text throws here, so an expected "" cannot be met by a
    // key the store left out.
    QString text(const Json& settings, const char* key) const {
        return QString::fromStdString(settings.at(key).get<std::string>());
    }

    test::TestEnvironment env_;
};

// Changes a copy of the defaults, so the map handed to a save is complete. A key that already
// exists keeps its place and only gets a new value.
Json defaults_with(std::initializer_list<std::pair<const char*, Json>> changes) {
    Json expected = DEFAULT_SETTINGS;
    for (const auto& [key, value] : changes)
        expected[key] = value;
    return expected;
}

} // namespace

TEST(StoredValues, Truthiness) {
    // Text and containers count as true when they are not empty, whatever they hold: "0" and [0]
    // are true, while "" and [] are false. Numbers are false only at zero, including -0.0.
    const std::pair<Json, bool> cases[] = {
        {nullptr, false},
        {false, false},
        {true, true},
        {0, false},
        {0.0, false},
        {-0.0, false},
        {1, true},
        {-3, true},
        {0.5, true},
        {"", false},
        {"false", true},
        {"0", true},
        {Json::array(), false},
        {Json::array({0}), true},
        {Json::object(), false},
        {Json::object({{"a", 0}}), true},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(is_truthy(value), expected) << value.dump();
}

// The settings and the database share one root in most setups but differ in two: a ~ in
// XDG_DATA_HOME, and Windows without LOCALAPPDATA. Each row therefore carries two expected roots,
// and making the two rules alike would move existing data.
TEST(SettingsLocation, DataRootRulesOfSettingsAndDatabase) {
    test::TestEnvironment env;
    const QString home = env.home();
    struct Case {
        const char* name;
        Platform platform;
        QByteArray app_root, local, roaming, xdg;
        QString settings_root, database_root;
    };
    const QByteArray unset;
    // The explicit root wins even with LOCALAPPDATA and XDG_DATA_HOME filled in, and is trimmed,
    // expanded and cleaned: "  ~/vq//data/ " becomes home + "/vq/data". For " ~/xdg " the settings
    // only trim, keeping the ~, while the database also expands it. An XDG_DATA_HOME of blanks
    // counts as not set. With an empty LOCALAPPDATA on Windows, the database moves to APPDATA but
    // the settings go below the home folder.
    const Case cases[] = {
        {"explicit root, trimmed, ~ expanded", Platform::Linux, "  ~/vq//data/ ", "C:\\L", unset,
         "/xdg", home + "/vq/data", home + "/vq/data"},
        {"XDG_DATA_HOME taken literally", Platform::Linux, unset, unset, unset, " ~/xdg ",
         "~/xdg/Kestrowyn/Vorlaquinte", home + "/xdg/Kestrowyn/Vorlaquinte"},
        {"no XDG_DATA_HOME", Platform::Linux, unset, unset, unset, "  ",
         home + "/.local/share/Kestrowyn/Vorlaquinte",
         home + "/.local/share/Kestrowyn/Vorlaquinte"},
        {"Windows LOCALAPPDATA", Platform::Windows, unset, "C:\\Users\\u\\AppData\\Local",
         "C:\\Roaming", unset, "C:\\Users\\u\\AppData\\Local/Kestrowyn/Vorlaquinte",
         "C:\\Users\\u\\AppData\\Local/Kestrowyn/Vorlaquinte"},
        {"Windows without LOCALAPPDATA", Platform::Windows, unset, "", "C:\\Roaming", unset,
         home + "/.local/share/Kestrowyn/Vorlaquinte", "C:\\Roaming/Kestrowyn/Vorlaquinte"},
        {"macOS", Platform::MacOS, unset, "C:\\L", unset, "/xdg",
         home + "/Library/Application Support/Kestrowyn/Vorlaquinte",
         home + "/Library/Application Support/Kestrowyn/Vorlaquinte"},
    };
    for (const Case& c : cases) {
        // Both scopes are declared inside the loop, so they end with the row and the next one
        // starts with its own platform and variables.
        PlatformScope platform(c.platform);
        EnvScope scope({{"VORLAQUINTE_APP_DATA_ROOT", c.app_root},
                        {"LOCALAPPDATA", c.local},
                        {"APPDATA", c.roaming},
                        {"XDG_DATA_HOME", c.xdg}});
        EXPECT_EQ(get_user_app_data_root(), c.settings_root) << c.name;
        EXPECT_EQ(get_settings_path(), c.settings_root + "/settings/gui_settings.json") << c.name;
        EXPECT_EQ(user_data_root(DataRootUse::Database), c.database_root) << c.name;
    }
}

TEST_F(SettingsStoreTest, NoFileGivesDefaultsAndFirstRun) {
    // Whole maps are compared, so a load without files may differ from the defaults in this one
    // key only.
    Json expected = DEFAULT_SETTINGS;
    expected["first_run_setup_required"] = true;
    EXPECT_EQ(load_settings(), expected);
}

TEST_F(SettingsStoreTest, UnusableFilesFallBack) {
    // A null array means that no file is written. The "empty file" row uses "" instead, which is
    // not null and so produces a file of zero bytes.
    const QByteArray absent;
    struct Case {
        const char* name;
        QByteArray user, fallback;
        const char* theme;
    };
    // A file must be valid UTF-8, parse completely and hold an object; otherwise the next source
    // is used. "light" or "blue" shows which file was read, and "dark" shows that the defaults
    // were reached. In the nested row the 100000 brackets are balanced, so it is the depth that
    // rules the file out, not its syntax.
    const Case cases[] = {
        {"user file holds an array", "[1, 2]", R"({"theme": "light"})", "light"},
        {"invalid UTF-8", "{\"theme\": \"\xff\"}", absent, "dark"},
        {"truncated JSON", R"({"theme": "light")", R"({"theme": "blue"})", "blue"},
        {"empty file", "", absent, "dark"},
        {"fallback not an object either", R"("text")", "null", "dark"},
        {"usable user file wins", R"({"theme": "light"})", R"({"theme": "blue"})", "light"},
        {"nested deeper than any reader follows",
         "{\"midi_source_root\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
         R"({"theme": "light"})", "light"},
    };
    for (const Case& c : cases) {
        // A row may leave one file out, and a file remaining from the row before would then be
        // read in its place.
        QFile::remove(settings_file());
        QFile::remove(fallback_file());
        if (!c.user.isNull())
            write_settings(c.user);
        if (!c.fallback.isNull())
            test::write_file(fallback_file(), c.fallback);
        const Json settings = load_settings();
        EXPECT_EQ(settings["theme"], c.theme) << c.name;
        // No row names usable setup folders, so setup stays incomplete even when a file was read
        // successfully.
        EXPECT_EQ(settings["setup_completed"], false) << c.name;
        EXPECT_EQ(settings["first_run_setup_required"], true) << c.name;
    }
    // A folder where the file should be is just as unusable.
    QFile::remove(settings_file());
    QDir().mkpath(settings_file());
    test::write_file(fallback_file(), R"({"theme": "light"})");
    EXPECT_EQ(load_settings()["theme"], "light");
    // Reading from the fallback must leave its bytes alone.
    EXPECT_EQ(test::read_file(fallback_file()), R"({"theme": "light"})");
}

// Opening a pipe for reading normally waits for a writer, and /dev/zero never reaches an end. A
// load that treated either as an ordinary file would hang instead of failing, so it has to turn to
// the other source.
TEST_F(SettingsStoreTest, PipeOrDeviceInAFilesPlaceIsUnusable) {
    // Neither a pipe nor a symbolic link creates its parent folders, so both must exist first.
    QDir().mkpath(env_.data_root() + "/settings");
    QDir().mkpath(program() + "/data");
    // Each path takes the special role once while the other holds a usable file. The default theme
    // is "dark", so "light" proves that the ordinary file was read in both directions.
    for (const QString& special : {settings_file(), fallback_file()}) {
        const QString other = special == settings_file() ? fallback_file() : settings_file();
        test::write_file(other, R"({"theme": "light"})");
        {
            const test::NamedPipe pipe(special);
            ASSERT_TRUE(pipe.made());
            EXPECT_EQ(load_settings()["theme"], "light") << special.toStdString();
        }
        // symlink fails when the name is already taken, so the name is cleared before the link is
        // made.
        QFile::remove(special);
        ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(special).constData()), 0);
        EXPECT_EQ(load_settings()["theme"], "light") << special.toStdString();
        QFile::remove(special);
        QFile::remove(other);
    }
}

// Runs in the child of the test below, as a user whom file modes bind.
TEST_F(SettingsStoreTest, ChildSavesOverAFileItMayNotReadAndLoadsItBack) {
    if (!test::is_normal_user_child())
        GTEST_SKIP()
            << "runs only as the child of SavingOverAFileWithoutPermissionsKeepsTheSettings";
    // Root may open a file whatever its mode, so under that user the chmod below would prove
    // nothing.
    ASSERT_NE(::geteuid(), 0u);
    save_settings(defaults_with({{"theme", "light"}}));
    // With mode 0 even the owner can no longer open the file. The next save can succeed only by
    // putting a new file in its place, which needs write permission on the folder rather than on
    // the file.
    ASSERT_EQ(::chmod(QFile::encodeName(settings_file()).constData(), 0), 0);
    save_settings(defaults_with({{"theme", "light"}, {"language", "de"}}));
    // The new file must not inherit mode 0. If it did, this load could not read it and would
    // return the default theme "dark" instead of "light".
    const Json loaded = load_settings();
    EXPECT_EQ(loaded["theme"], "light");
    EXPECT_EQ(loaded["language"], "de");
}

TEST(SettingsStoreAsNormalUser, SavingOverAFileWithoutPermissionsKeepsTheSettings) {
    QString why_not;
    // The text names the fixture test above by suite and test name, so renaming that test means
    // changing it here too. When this returns false the test is skipped with the reason given in
    // why_not.
    if (!test::run_child_tests_as_normal_user(
            "SettingsStoreTest.ChildSavesOverAFileItMayNotReadAndLoadsItBack", &why_not))
        GTEST_SKIP() << why_not.toStdString();
}

// One base folder is chosen and the others follow from it. The order is generated_files_root
// unless it equals the default text, then maintenance_export_root, then that default text after
// all, and last a folder taken from floppy_img_output_root. Candidates inside _internal are passed
// over. The winner is stored as both the generated and the maintenance folder, and the floppy
// folder becomes its floppy_images subfolder.
TEST_F(SettingsStoreTest, DerivedFolders) {
    // This is the default text that ranks low when stored as the generated folder. The Windows row
    // needs it with backslashes, hence the second form below.
    const QString d = home() + "/Kestrowyn Vorlaquinte/exports";
    const std::string ds = d.toStdString();
    const QString home_win = QString(home()).replace('/', '\\');
    const std::string d_win = (home_win + "\\Kestrowyn Vorlaquinte\\exports").toStdString();
    struct Case {
        const char* name;
        Platform platform;
        Json stored;
        QString generated, floppy, archive;
    };
    // A floppy folder ending in disk_images or floppy_images gives its parent:
    // "/music/out/disk_images" gives "/music/out", and so "/music/out/floppy_images". Any other
    // name is itself the base, so "/music//imgs/" gives "/music/imgs". _internal matches as a
    // whole path part in any letter case and with either slash, which is why "/music/_internals"
    // is kept. The generated folder keeps a leading ~ as typed, while the floppy folder below it
    // is expanded. If no candidate is left, all derived folders are empty.
    const Case cases[] = {
        {"generated folder wins",
         Platform::Linux,
         {{"generated_files_root", "/music/gen/"}, {"maintenance_export_root", "/music/m"}},
         "/music/gen",
         "/music/gen/floppy_images",
         ""},
        {"default text ranks below the maintenance folder",
         Platform::Linux,
         {{"generated_files_root", " " + ds + " "}, {"maintenance_export_root", "/music/rep"}},
         "/music/rep",
         "/music/rep/floppy_images",
         ""},
        {"default text still beats the floppy folder",
         Platform::Linux,
         {{"generated_files_root", ds}, {"floppy_img_output_root", "/music/img"}},
         d,
         d + "/floppy_images",
         ""},
        {"parent of disk_images",
         Platform::Linux,
         {{"generated_files_root", ""}, {"floppy_img_output_root", "/music/out/disk_images"}},
         "/music/out",
         "/music/out/floppy_images",
         ""},
        {"parent of floppy_images, ~ expanded",
         Platform::Linux,
         {{"floppy_img_output_root", "~/imgs/floppy_images/"}},
         home() + "/imgs",
         home() + "/imgs/floppy_images",
         ""},
        {"other floppy folder used as it is",
         Platform::Linux,
         {{"floppy_img_output_root", "/music//imgs/"}},
         "/music/imgs",
         "/music/imgs/floppy_images",
         ""},
        {"generated folder inside _internal skipped",
         Platform::Linux,
         {{"generated_files_root", "/opt/vq/_internal/out"}, {"maintenance_export_root", "/m"}},
         "/m",
         "/m/floppy_images",
         ""},
        {"every candidate inside _internal",
         Platform::Linux,
         {{"generated_files_root", "C:\\VQ\\_INTERNAL"},
          {"maintenance_export_root", "/opt/vq/_Internal/"},
          {"floppy_img_output_root", "/opt/_internal/floppy_images"}},
         "",
         "",
         ""},
        {"~ kept in the generated folder, expanded below it",
         Platform::Linux,
         {{"generated_files_root", "~/gen"}},
         "~/gen",
         home() + "/gen/floppy_images",
         ""},
        {"quoted generated folder",
         Platform::Linux,
         {{"generated_files_root", "\"/music/gen/\""}},
         "/music/gen",
         "/music/gen/floppy_images",
         ""},
        {"doubly quoted generated folder",
         Platform::Linux,
         {{"generated_files_root", "\"'/music/gen/'\""}},
         "/music/gen",
         "/music/gen/floppy_images",
         ""},
        {"archive inside _internal emptied",
         Platform::Linux,
         {{"midi_archive_root", "/opt/vq/_Internal/archive"}},
         "",
         "",
         ""},
        {"archive ending in _internal with backslashes",
         Platform::Linux,
         {{"midi_archive_root", "C:\\App\\_internal"}},
         "",
         "",
         ""},
        {"quoted archive inside _internal",
         Platform::Linux,
         {{"midi_archive_root", "\"/opt/_internal\""}},
         "",
         "",
         ""},
        {"archive kept, cleaned",
         Platform::Linux,
         {{"midi_archive_root", " \"/music/_internals/\" "}},
         "",
         "",
         "/music/_internals"},
        {"Windows parent of disk_images",
         Platform::Windows,
         {{"floppy_img_output_root", "C:\\Out\\disk_images\\"}},
         "C:\\Out",
         "C:\\Out\\floppy_images",
         ""},
        {"Windows drive root as parent",
         Platform::Windows,
         {{"floppy_img_output_root", "D:/floppy_images"}},
         "D:\\",
         "D:\\floppy_images",
         ""},
        {"Windows default text ranks lower",
         Platform::Windows,
         {{"generated_files_root", d_win}, {"maintenance_export_root", "E:/rep/"}},
         "E:\\rep",
         "E:\\rep\\floppy_images",
         ""},
    };
    for (const Case& c : cases) {
        // The platform must hold for the load as well as the save, since it decides between "/"
        // and "\\" in the results.
        PlatformScope platform(c.platform);
        write_settings(c.stored);
        const Json settings = load_settings();
        EXPECT_EQ(text(settings, "generated_files_root"), c.generated) << c.name;
        EXPECT_EQ(text(settings, "maintenance_export_root"), c.generated) << c.name;
        EXPECT_EQ(text(settings, "floppy_img_output_root"), c.floppy) << c.name;
        EXPECT_EQ(text(settings, "midi_archive_root"), c.archive) << c.name;
        // Saving derives the same folders again.
        const Json saved = save_settings(c.stored);
        // The save gets the raw row, not the loaded map, so it has to clean and rank the values by
        // itself.
        EXPECT_EQ(text(saved, "generated_files_root"), c.generated) << c.name;
        EXPECT_EQ(text(saved, "floppy_img_output_root"), c.floppy) << c.name;
        EXPECT_EQ(text(saved, "midi_archive_root"), c.archive) << c.name;
    }
}

TEST_F(SettingsStoreTest, SetupCompletedOnLoad) {
    const std::string source = folder("source").toStdString();
    const std::string library = folder("library").toStdString();
    const std::string a_file = test::write_file(env_.work() + "/a_file", "x").toStdString();
    const std::string missing = (env_.work() + "/missing").toStdString();
    // The written file makes ~/src a real folder, which the last row needs for its expansion to
    // lead somewhere.
    test::write_file(home() + "/src/.keep", "");
    struct Case {
        const char* name;
        std::optional<Json> stored_flag;
        std::string source, library;
        bool expected;
    };
    // Setup is complete when the flag is missing or truthy and both paths are existing folders.
    // The folders can turn a true flag false, but a stored false stays false even when both exist.
    // The last row reaches true only if quotes, blanks and ~ are resolved before the disk is
    // checked.
    const Case cases[] = {
        {"no flag, both folders exist", std::nullopt, source, library, true},
        {"flag true, source folder gone", true, missing, library, false},
        {"flag true, library is a file", true, source, a_file, false},
        {"flag true, source empty", true, "", library, false},
        {"flag false", false, source, library, false},
        {"flag text \"false\" is true", "false", source, library, true},
        {"flag 0", 0, source, library, false},
        {"flag {}", Json::object(), source, library, false},
        {"flag 1, quoted and ~ folders", 1, "\"~/src/\"", " " + library + " ", true},
    };
    for (const Case& c : cases) {
        Json stored = {{"midi_source_root", c.source},
                       {"organized_library_output_root", c.library}};
        // Without a value the key is left out of the file, which counts differently from a stored
        // false.
        if (c.stored_flag)
            stored["setup_completed"] = *c.stored_flag;
        write_settings(stored);
        const Json settings = load_settings();
        EXPECT_EQ(settings["setup_completed"], c.expected) << c.name;
        EXPECT_EQ(settings["first_run_setup_required"], !c.expected) << c.name;
        EXPECT_EQ(is_first_run_setup_required(settings), !c.expected) << c.name;
    }
}

TEST_F(SettingsStoreTest, SetupCompletedOnSaveAndFirstRunDecision) {
    const std::string source = folder("source").toStdString();
    const std::string library = folder("library").toStdString();
    const std::string missing = (env_.work() + "/missing").toStdString();

    // A save ignores the flag it is given and looks at the folders alone. Here true becomes false
    // because one folder is missing, and below false becomes true because both exist. A load
    // differs, as it respects a stored false.
    const Json saved_false = save_settings({{"setup_completed", true},
                                            {"midi_source_root", source},
                                            {"organized_library_output_root", missing}});
    EXPECT_EQ(saved_false["setup_completed"], false);
    EXPECT_EQ(parse_json(test::read_file(settings_file()))["setup_completed"], false);
    const Json saved_true = save_settings({{"setup_completed", false},
                                           {"midi_source_root", source},
                                           {"organized_library_output_root", library}});
    EXPECT_EQ(saved_true["setup_completed"], true);

    struct Case {
        const char* name;
        Json settings;
        bool expected;
    };
    const Json folders = {{"midi_source_root", source}, {"organized_library_output_root", library}};
    // Starts from a copy of the two valid folders, so a row built with it varies in its flags
    // only.
    auto with = [&](Json extra) {
        Json map = folders;
        map.update(extra);
        return map;
    };
    // Setup is asked for when first_run_setup_required is truthy and setup is not complete.
    // Complete means both the flag and the folders: the third row has setup_completed true, yet a
    // missing folder still brings setup back. Without the first key the answer is no, even for an
    // empty map.
    const Case cases[] = {
        {"required but complete",
         with({{"first_run_setup_required", true}, {"setup_completed", true}}), false},
        {"required, not completed",
         with({{"first_run_setup_required", true}, {"setup_completed", false}}), true},
        {"required, completed, folder gone",
         {{"first_run_setup_required", "yes"},
          {"setup_completed", true},
          {"midi_source_root", missing},
          {"organized_library_output_root", library}},
         true},
        {"not required", with({{"first_run_setup_required", false}, {"setup_completed", false}}),
         false},
        {"flag missing", Json::object(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_first_run_setup_required(c.settings), c.expected) << c.name;
}

TEST_F(SettingsStoreTest, SavedFileIsTheIndentedFormWithUnknownKeysLast) {
    const QString source = folder("Müsik \"src\"");
    const QString library = folder("library");
    // Unknown keys come first here and known ones after them, so the file only matches if the save
    // reorders them. 1e15 must also remain a floating-point number, written as 1000000000000000.0.
    write_settings(
        QByteArray(R"({"zeta_unknown": {"nested": [1, 2.5, {}], "empty": []},)") +
        R"( "theme": "light", "alpha_unknown": "Ünï\n\u0001", "first_run_setup_required": true,)" +
        R"( "search_result_limit": 1e15})");
    Json settings = load_settings();
    // The outer blanks, quotes and trailing slash must go, while the quotes inside the folder name
    // must stay.
    settings["midi_source_root"] = "  \"" + source.toStdString() + "/\"  ";
    settings["organized_library_output_root"] = library.toStdString() + "//";
    settings["soundfont_path"] = "'/sf/GM.sf2'";
    // Added after the load, so it has to land behind the unknown keys that came from the file.
    settings["late_unknown"] = nullptr;

    const Json saved = save_settings(settings);
    // Known keys come in a fixed order, then unknown ones in the order they were met. Letters such
    // as Ü are written as they are, but control characters are escaped. SOURCE and LIBRARY stand
    // for the temporary paths, with quotes escaped as JSON requires; the replacement respects
    // letter case, so the lower-case "library" inside key names is untouched.
    const QString expected = QString::fromUtf8(R"({
    "theme": "light",
    "language": "en",
    "startup_page": "dashboard",
    "show_splash": true,
    "setup_completed": true,
    "search_result_limit": 1000000000000000.0,
    "hardware_result_limit": 200,
    "failed_result_limit": 200,
    "library_organizer_analysis_batch_size": 50,
    "midi_source_root": "SOURCE",
    "organized_library_output_root": "LIBRARY",
    "midi_archive_root": "",
    "generated_files_root": "",
    "floppy_img_output_root": "",
    "maintenance_export_root": "",
    "soundfont_path": "/sf/GM.sf2",
    "zeta_unknown": {
        "nested": [
            1,
            2.5,
            {}
        ],
        "empty": []
    },
    "alpha_unknown": "Ünï\n\u0001",
    "late_unknown": null
}
)")
                                 .replace("SOURCE", QString(source).replace("\"", "\\\""))
                                 .replace("LIBRARY", library);
    EXPECT_EQ(QString::fromUtf8(test::read_file(settings_file())), expected);
    EXPECT_EQ(saved, parse_json(test::read_file(settings_file())));
    // This key is worked out on each load and is left out of the file, although the input held it.
    EXPECT_FALSE(saved.contains("first_run_setup_required"));

    // Reading it back keeps every key and its place.
    Json reloaded = load_settings();
    EXPECT_EQ(reloaded["first_run_setup_required"], false);
    // The load has added the key again, so it is removed before the maps are compared.
    reloaded.erase("first_run_setup_required");
    EXPECT_EQ(reloaded, saved);
}

TEST_F(SettingsStoreTest, SaveFailureIsRaisedAndTheOldFileKept) {
    save_settings(defaults_with({{"theme", "light"}}));
    // The bytes are kept in memory because the file itself is about to give way to a folder.
    const QByteArray before = test::read_file(settings_file());
    QFile::remove(settings_file());
    QDir().mkpath(settings_file()); // a folder in the file's place cannot be replaced
    EXPECT_THROW(save_settings(DEFAULT_SETTINGS), Error);
    // The folder has to go before the old file can be written back under the same name.
    QDir(settings_file()).removeRecursively();

    test::write_file(settings_file(), before);
    // The data root now lies below a regular file, so its folders cannot be created and the save
    // must throw before anything is replaced.
    EnvScope scope({{"VORLAQUINTE_APP_DATA_ROOT", (settings_file() + "/below-a-file").toUtf8()}});
    EXPECT_THROW(save_settings(DEFAULT_SETTINGS), Error);
    EXPECT_EQ(test::read_file(settings_file()), before);
    EXPECT_THROW(save_settings(Json::array()), Error);
}
