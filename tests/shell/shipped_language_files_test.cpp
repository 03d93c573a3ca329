#include "app/core/program_paths.h"
#include "app/shell/language_file_service.h"
#include "app/shell/language_service.h"

#include <gtest/gtest.h>

using namespace vq;

// The language files as shipped (the build lays them out from app/language): every release
// language is complete against English, so a text added later without its translations fails.
TEST(ShippedLanguageFiles, EveryReleaseLanguageIsCompleteAndValid) {
    set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    const LanguageValidationReport report = validate_language_files(true);
    QStringList missing_files;
    for (const LanguageValidationIssue& issue : report.issues) {
        if (issue.issue_type == u"missing_language_file") {
            missing_files << issue.language_code;
            continue;
        }
        ADD_FAILURE() << issue.language_code.toStdString() << " " << issue.key.toStdString() << ": "
                      << issue.issue_type.toStdString() << " " << issue.message.toStdString();
    }
    EXPECT_EQ(report.checked_files, int(RELEASE_LANGUAGE_CODES.size()));
    for (QStringView code : RELEASE_LANGUAGE_CODES)
        EXPECT_FALSE(missing_files.contains(code.toString())) << code.toString().toStdString();
    EXPECT_EQ(missing_files.size(),
              qsizetype(SUPPORTED_LANGUAGES.size() - RELEASE_LANGUAGE_CODES.size()));
}
