#include "app/core/program_paths.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Main of the engine tests: a QCoreApplication only, so every engine shows it runs headless.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // Tests run from the build tree, whose top folder is laid out as the program folder.
    vq::set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    return RUN_ALL_TESTS();
}
