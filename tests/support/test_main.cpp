#include "app/core/program_paths.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <gtest/gtest.h>

// Shared main: one QApplication (offscreen under ctest) so any test may use widgets or event loops.
// Dialogs are answered by script only: one without an answer fails the test instead of waiting.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Tests run from the build tree, whose top folder is laid out as the program folder.
    vq::set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    const vq::test::ScriptedDialogs no_dialogs;
    return RUN_ALL_TESTS();
}
