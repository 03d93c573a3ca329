/*
 * Compares IniConfig with expectations from a rule table and pins down how it reports bad input.
 * One config object takes several sources in turn, each merged into what is already there, and is
 * then asked for single keys. Syntax errors and invalid UTF-8 are raised as errors, while a source
 * that cannot be opened as a file adds nothing.
 */
#include "app/core/errors.h"
#include "app/core/ini_config.h"
#include "support/core/rule_table.h"
#include "support/core/test_environment.h"

#include <gtest/gtest.h>

using namespace vq;
using vq::test::table_text;

// Each case is one or more files merged in order, as configparser reads them.
TEST(IniConfig, MatchesConfigParserFileByFile) {
    vq::test::TestEnvironment env;
    const Json table = vq::test::load_rule_table(QStringLiteral("ini_config.json"));
    // Counts on across all cases, so each file written gets a new name and none replaces an
    // earlier one.
    int number = 0;
    for (const Json& c : table["cases"]) {
        const std::string where = c["files"].dump();
        // The same texts go in once through files on disk and once directly, and both ways must
        // give the same outcome.
        for (const bool from_files : {true, false}) {
            IniConfig config;
            bool failed = false;
            try {
                for (const Json& file : c["files"]) {
                    const QString text = table_text(file);
                    if (from_files) {
                        const QString path =
                            QStringLiteral("%1/%2.ini").arg(env.work()).arg(++number);
                        config.merge_file(vq::test::write_file(path, text.toUtf8()));
                    } else {
                        config.merge_text(text);
                    }
                }
            } catch (const Error& e) {
                // An error in one source ends the merging, so the sources after it are not read.
                EXPECT_EQ(e.kind(), "ValueError") << where;
                failed = true;
            }
            EXPECT_EQ(failed, c["error"].get<bool>()) << where;
            // Once a merge has failed, the content of the config is not checked any further.
            if (failed)
                continue;
            for (const Json& probe : c["probes"]) {
                const QString section = table_text(probe["section"]);
                const QString key = table_text(probe["key"]);
                // A null in the table means that the key is absent, which differs from a key with
                // an empty value. For an absent key the fallback must come back.
                const bool present = !probe["value"].is_null();
                EXPECT_EQ(config.contains(section, key), present)
                    << where << " [" << probe["section"] << "] " << probe["key"];
                EXPECT_EQ(config.value(section, key, QStringLiteral("<none>")),
                          present ? table_text(probe["value"]) : QStringLiteral("<none>"))
                    << where << " [" << probe["section"] << "] " << probe["key"];
            }
        }
    }
}

TEST(IniConfig, ParseErrorsNameFileAndLine) {
    vq::test::TestEnvironment env;
    // The empty third line counts as well, so the bad line is number 4.
    const QString path =
        vq::test::write_file(env.work() + "/bad.ini", "[S]\nk = v\n\nnot an option\n");
    IniConfig config;
    try {
        config.merge_file(path);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "ValueError");
        EXPECT_TRUE(e.message().contains(path)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 4"))) << e.what();
    }
}

// Missing files and folders are passed over without an error, so optional settings files need no
// check beforehand. A file that is there but cannot be decoded is not passed over.
TEST(IniConfig, MissingFilesAreSkippedAndInvalidUtf8Fails) {
    vq::test::TestEnvironment env;
    IniConfig config;
    config.merge_file(env.work() + "/missing.ini");
    config.merge_file(env.work()); // a folder cannot be read as a file
    EXPECT_FALSE(config.contains(QStringLiteral("S"), QStringLiteral("k")));
    // In UTF-8 the byte E9 starts a sequence of three bytes, and the line break after it cannot
    // continue one.
    const QString path = vq::test::write_file(env.work() + "/latin1.ini", "[S]\nk = caf\xe9\n");
    try {
        config.merge_file(path);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "UnicodeDecodeError");
    }
}
