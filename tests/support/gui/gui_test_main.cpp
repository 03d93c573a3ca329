#include "app/core/program_paths.h"
#include "app/gui/shell/vorlaquinte_application.h"
#include "app/shell/language_service.h"
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

// Main of the GUI tests: the application's own QApplication, offscreen unless a platform is
// chosen, so any test may use widgets or event loops under the same last-resort guard as the
// program. Dialogs are answered by script only: one without an answer fails the test instead of
// waiting.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vq::VorlaquinteApplication app(argc, argv);
    // Tests run from the build tree, whose top folder is laid out as the program folder.
    vq::set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    // English is loaded first, as at start-up, so a test that points the program folder elsewhere
    // still has its texts.
    vq::language_service();
    const vq::test::ScriptedDialogs no_dialogs;
    return RUN_ALL_TESTS();
}
