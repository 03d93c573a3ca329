#include <QApplication>
#include <gtest/gtest.h>

// Shared main: one QApplication (offscreen under ctest) so any test may use widgets or event loops.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
