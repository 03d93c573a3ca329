/*
 * Checks that the program folder is the executable's own folder until it is overridden, and that
 * the data, language, config and scripts folders are built on the override after its path is
 * normalised.
 */
#include "app/core/path_text.h"
#include "app/core/program_paths.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace vq;

TEST(ProgramPaths, FolderOfTheExecutableUnlessOverridden) {
    const QString real = path_text_form(QCoreApplication::applicationDirPath());
    set_program_folder(QString());
    EXPECT_EQ(program_folder(), real);

    set_program_folder(QStringLiteral("/opt//vq/./prog/"));
    EXPECT_EQ(program_folder(), QStringLiteral("/opt/vq/prog"));
    EXPECT_EQ(program_data_folder(), QStringLiteral("/opt/vq/prog/data"));
    EXPECT_EQ(program_language_folder(), QStringLiteral("/opt/vq/prog/app/language"));
    EXPECT_EQ(program_config_folder(), QStringLiteral("/opt/vq/prog/config"));
    EXPECT_EQ(program_scripts_folder(), QStringLiteral("/opt/vq/prog/scripts"));

    // The override outlives the call that set it, so it is dropped again here.
    set_program_folder(QString());
    EXPECT_EQ(program_folder(), real);
}
