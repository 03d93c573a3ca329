#include "app/core/program_paths.h"

#include <QApplication>
#include <gtest/gtest.h>

// Shared main: one QApplication (offscreen under ctest) so any test may use widgets or event loops.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Tests run from the build tree, whose top folder is laid out as the program folder.
    vq::set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    return RUN_ALL_TESTS();
}
