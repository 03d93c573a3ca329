#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/maintenance/project_health_check.h"
#include "app/shell/settings_store.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sstream>

using namespace vq;

namespace {

const char* const SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2";

int run_check(std::string& printed) {
    std::ostringstream out, err;
    const int status = main_check_project_health({}, out, err);
    printed = out.str();
    return status;
}

} // namespace

// The built program folder, a created database and a chosen SoundFont: everything holds.
TEST(ProjectHealthCheck, CompleteInstallationPasses) {
    // The check needs a real file at this path, so a machine without it skips the test instead of
    // failing.
    if (!QFileInfo::exists(QString::fromUtf8(SOUNDFONT)))
        GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    vq::test::TestEnvironment env(true);
    database_manager().initialize_database();
    // Loads, changes one key and saves, which leaves the other settings as they were.
    Json settings = load_settings();
    settings["soundfont_path"] = SOUNDFONT;
    save_settings(settings);

    std::string printed;
    EXPECT_EQ(run_check(printed), 0) << printed;
    EXPECT_EQ(printed.find("FAIL"), std::string::npos) << printed;
    EXPECT_NE(printed.find("OK   database schema: "), std::string::npos) << printed;
}

TEST(ProjectHealthCheck, EachMissingPieceIsOneFailedLine) {
    vq::test::TestEnvironment env;
    const QString program = env.make_program_folder();
    std::string printed;
    EXPECT_EQ(run_check(printed), 1);
    // Restored as soon as the check has run, as there is no fixture here to do it and the folder
    // is shared by the whole process.
    set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    for (const char* expected :
         {"FAIL program file: ", "/app/language/en.json is missing\n",
          "/scripts/validate_language_files is missing\n",
          "FAIL database: ", "FAIL SoundFont: none chosen; choose a SoundFont file in Settings\n"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
    std::ostringstream out, err;
    // An unknown argument gives 2, which keeps wrong usage apart from the 1 of a failed check.
    EXPECT_EQ(main_check_project_health({"--now"}, out, err), 2);
}

// A check reads and creates nothing: a fresh data root stays as it was, also missing.
TEST(ProjectHealthCheck, AFreshDataRootStaysUntouched) {
    vq::test::TestEnvironment env;
    for (const bool data_root_exists : {false, true}) {
        SCOPED_TRACE(data_root_exists);
        QDir(env.data_root()).removeRecursively();
        if (data_root_exists) {
            ASSERT_TRUE(QDir().mkpath(env.data_root()));
        }
        std::string printed;
        run_check(printed);
        EXPECT_NE(printed.find("FAIL database: "), std::string::npos) << printed;
        EXPECT_EQ(QFileInfo::exists(env.data_root()), data_root_exists);
        EXPECT_TRUE(QDir(env.data_root()).isEmpty());
    }
}
