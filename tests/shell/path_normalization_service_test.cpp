/*
 * Checks how a folder typed by a user is cleaned, spelled in several ways and resolved on disk,
 * and how it becomes an SQL condition for the files below it. The condition is text with named
 * parameters, so sqlite_source_path_filter_sql and sqlite_source_path_filter_params have to be
 * used together. Path rules depend on the platform, which PlatformScope switches for a block, so
 * both sets of rules run on one machine. The filter is tried on real SQLite tables, and its
 * indexed form is compared with a plain row-by-row condition kept in the test.
 */
#include "app/core/errors.h"
#include "app/core/platform.h"
#include "app/database/sql.h"
#include "app/shell/path_normalization_service.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// Overrides the platform for the life of the object. The destructor undoes this even when an
// assertion leaves the block early; otherwise the tests that follow would run under the wrong path
// rules.
struct PlatformScope {
    explicit PlatformScope(Platform platform) { set_platform_for_tests(platform); }
    ~PlatformScope() { reset_platform_for_tests(); }
};

// Only labels failure messages, so every platform other than Windows may share one name.
const char* platform_name(Platform platform) {
    return platform == Platform::Windows ? "windows" : "posix";
}

// The filter as it was before it learnt to use the path index: every row meets the whole test.
// The rows it selects are the reference for the faster form.
QString row_by_row_filter_sql(const QString& column) {
    // The column with its backslashes turned into slashes. Comparing this form finds paths stored
    // with backslashes or with a mixture of both.
    const QString slashed = QStringLiteral("REPLACE(%1, :backslash_char, '/')").arg(column);
    // An empty root lets each row through, even one whose path is NULL. Otherwise a NULL path
    // makes the comparisons NULL and the row is not selected. The patterns escape wildcards with
    // '|', since a backslash is an ordinary path character here.
    return QStringLiteral("(:source_root_empty = 1"
                          " OR %1 IN (:source_root_1, :source_root_2, :source_root_3, "
                          ":source_root_4)"
                          " OR %2 IN (:source_root_slash_1, :source_root_slash_2)"
                          " OR (%1 <> '' AND ("
                          "%1 LIKE :source_root_prefix_1 ESCAPE '|'"
                          " OR %1 LIKE :source_root_prefix_2 ESCAPE '|'"
                          " OR %1 LIKE :source_root_prefix_3 ESCAPE '|'"
                          " OR %1 LIKE :source_root_prefix_4 ESCAPE '|'"
                          " OR %2 LIKE :source_root_slash_prefix_1 ESCAPE '|'"
                          " OR %2 LIKE :source_root_slash_prefix_2 ESCAPE '|')))")
        .arg(column, slashed);
}

} // namespace

// Cleaning trims, removes one matching pair of quotes and trims again; normalizing then deals with
// separators. On Linux only trailing slashes go and backslashes are plain characters, while on
// Windows slashes become backslashes and runs of them collapse.
TEST(PathNormalization, CleanAndNormalizePerPlatform) {
    struct Case {
        Platform platform;
        QString input, expected;
    };
    // A path made only of slashes ends up empty on Linux. On Windows "C:\" keeps its backslash
    // because "C:" means something else, and the emoji case shows that the letter before the colon
    // is counted as one character although it takes two UTF-16 units. Ideographic and no-break
    // spaces are trimmed as well.
    const Case cases[] = {
        {Platform::Linux, "/home/user/midi/", "/home/user/midi"},
        {Platform::Linux, "/", ""},
        {Platform::Linux, "///", ""},
        {Platform::Linux, "C:\\Music\\", "C:\\Music\\"},
        {Platform::Linux, "//srv//share//", "//srv//share"},
        {Platform::Linux, "~/midi/./../x/", "~/midi/./../x"},
        {Platform::Linux, "  \"  /music/My Songs/  \"  ", "/music/My Songs"},
        {Platform::Linux, "'/music/x'", "/music/x"},
        {Platform::Linux, "\"/music/x'", "\"/music/x'"},
        {Platform::Linux, "\"\"'/x'\"\"", "\"'/x'\""}, // one pair only
        {Platform::Linux, "\"", "\""},
        {Platform::Linux, "\"\"", ""},
        {Platform::Linux, QString::fromUtf8("\u3000/Müsik/\u00a0\u001f"),
         QString::fromUtf8("/Müsik")},
        {Platform::Linux, "", ""},
        {Platform::Windows, "C:/Music//Midi/", "C:\\Music\\Midi"},
        {Platform::Windows, "C:\\", "C:\\"},
        {Platform::Windows, "C:\\\\", "C:\\"},
        {Platform::Windows, "C:/", "C:\\"},
        {Platform::Windows, "C:", "C:"},
        {Platform::Windows, "C:\\x\\\\", "C:\\x"},
        {Platform::Windows, "//server/share/", "\\\\server\\share"},
        // The network pair stays; a third leading backslash belongs to the collapsed rest.
        {Platform::Windows, "\\\\\\server\\\\share\\\\", "\\\\\\server\\share"},
        {Platform::Windows, "//", "\\\\"},
        {Platform::Windows, "/", ""},
        {Platform::Windows, "relative/dir/", "relative\\dir"},
        {Platform::Windows, "~/Music", "~\\Music"},
        {Platform::Windows, "c:/MiXed/Case", "c:\\MiXed\\Case"},
        {Platform::Windows, QString::fromUtf8("😀:\\\\"), QString::fromUtf8("😀:\\")},
        {Platform::Windows, " \"D:/Songs/\" ", "D:\\Songs"},
    };
    for (const Case& c : cases) {
        // The scope ends with each round of the loop, so one case cannot pass its platform on to
        // the next.
        PlatformScope scope(c.platform);
        EXPECT_EQ(normalize_user_path_text(c.input), c.expected)
            << platform_name(c.platform) << " [" << c.input.toStdString() << "]";
    }
}

// The order is the text as cleaned, its normalized form, the cleaned text with all slashes and
// with all backslashes, then the same two for the normalized form. Empty results and repeats are
// dropped.
TEST(PathNormalization, VariantsInOrderWithoutRepeats) {
    struct Case {
        Platform platform;
        QString input;
        QStringList expected;
    };
    // For "a\b/" the six candidates are a\b/, a\b, a/b/, a\b\, a/b and again a\b, so five remain.
    // For "/" the normalized form is empty, which leaves the slash and the backslash.
    const Case cases[] = {
        {Platform::Linux,
         "/data/midi/",
         {"/data/midi/", "/data/midi", "\\data\\midi\\", "\\data\\midi"}},
        {Platform::Linux, "a\\b/", {"a\\b/", "a\\b", "a/b/", "a\\b\\", "a/b"}},
        {Platform::Linux, "/", {"/", "\\"}},
        {Platform::Linux, "  ", {}},
        {Platform::Windows, "C:\\Music", {"C:\\Music", "C:/Music"}},
        {Platform::Windows, "C:/Music/", {"C:/Music/", "C:\\Music", "C:\\Music\\", "C:/Music"}},
    };
    for (const Case& c : cases) {
        PlatformScope scope(c.platform);
        EXPECT_EQ(path_text_variants(c.input), c.expected)
            << platform_name(c.platform) << " [" << c.input.toStdString() << "]";
    }
}

// Runs without a PlatformScope because it asks the real file system, and the expected paths are
// written with slashes.
TEST(PathNormalization, ResolveDirectoryPath) {
    test::TestEnvironment env;
    const QString home = env.home();
    QDir().mkpath(home + "/midi");
    QDir().mkpath(env.work() + "/back slash");
    test::write_file(env.work() + "/song.mid", "MThd");
    // Each separator of the absolute path is replaced. On a system with slashes the result is
    // merely an odd relative name, so it can be found only through the variant that turns
    // backslashes back.
    const QString backslashed = QString(env.work() + "/back slash").replace('/', '\\');

    struct Case {
        QString input, normalized_text, path;
        bool exists, is_directory;
    };
    // When a folder is found, normalized_text holds the expanded home folder; for the missing one
    // it keeps "~" while path is expanded all the same. In the song case the double slash stays in
    // the text and disappears from path.
    const Case cases[] = {
        {"~/midi/", home + "/midi", home + "/midi", true, true},
        {" \"~/midi\" ", home + "/midi", home + "/midi", true, true},
        {"~/missing/", "~/missing", home + "/missing", false, false},
        // Only the slash reading of a backslash text exists.
        {backslashed + "\\", env.work() + "/back slash", env.work() + "/back slash", true, true},
        {env.work() + "//song.mid/", env.work() + "//song.mid", env.work() + "/song.mid", true,
         false},
        {"", "", "", false, false},
    };
    for (const Case& c : cases) {
        const ResolvedDirectoryPath resolved = resolve_directory_path(c.input);
        const std::string label = c.input.toStdString();
        // raw_text is the cleaned input, not the literal one: quotes and outer spaces are gone,
        // but a trailing separator is still there.
        EXPECT_EQ(resolved.raw_text, clean_user_path_text(c.input)) << label;
        EXPECT_EQ(resolved.normalized_text, c.normalized_text) << label;
        EXPECT_EQ(resolved.path, c.path) << label;
        EXPECT_EQ(resolved.exists, c.exists) << label;
        EXPECT_EQ(resolved.is_directory, c.is_directory) << label;
        // Both flags are needed, as the song file exists without being a directory.
        EXPECT_EQ(resolved.is_valid_directory(), c.exists && c.is_directory) << label;
        EXPECT_EQ(resolved.tried_texts, path_text_variants(c.input)) << label;
    }
}

TEST(SourcePathFilter, ParametersPerPlatform) {
    // Fills the parameter slots that have no variant. The condition has a fixed number of names,
    // so unused ones need a value, and one that begins with a null character cannot equal a real
    // path.
    const QString padding = QChar(0) + QStringLiteral("__unused_path_variant__");
    {
        PlatformScope scope(Platform::Linux);
        const SqlParams p = sqlite_source_path_filter_params("/data/midi/");
        EXPECT_EQ(p["source_root_empty"].toInt(), 0);
        EXPECT_EQ(p["source_root_1"].toString(), "/data/midi");
        // The second root is the backslash spelling of the first. Its slash form is the same as
        // that of the first root, which is why source_root_slash_1 and source_root_slash_2 are
        // equal below.
        EXPECT_EQ(p["source_root_2"].toString(), "\\data\\midi");
        EXPECT_EQ(p["source_root_3"].toString(), padding);
        EXPECT_EQ(p["source_root_4"].toString(), padding);
        EXPECT_EQ(p["source_root_prefix_1"].toString(), "/data/midi/%");
        EXPECT_EQ(p["source_root_prefix_2"].toString(), "\\data\\midi/%");
        EXPECT_EQ(p["source_root_slash_1"].toString(), "/data/midi");
        EXPECT_EQ(p["source_root_slash_2"].toString(), "/data/midi");
        EXPECT_EQ(p["source_root_slash_prefix_2"].toString(), "/data/midi/%");
        EXPECT_EQ(p["backslash_char"].toString(), "\\");
        // Fourteen parameters: the empty flag, four roots, four prefixes, two slash roots, two
        // slash prefixes and the backslash. The backslash is passed as a value so that the SQL
        // text need not contain it.
        EXPECT_EQ(p.size(), 14);
    }
    {
        PlatformScope scope(Platform::Windows);
        const SqlParams p = sqlite_source_path_filter_params("C:\\Music");
        EXPECT_EQ(p["source_root_1"].toString(), "C:\\Music");
        EXPECT_EQ(p["source_root_2"].toString(), "C:/Music");
        EXPECT_EQ(p["source_root_3"].toString(), padding);
        EXPECT_EQ(p["source_root_prefix_1"].toString(), "C:\\Music/%");
        EXPECT_EQ(p["source_root_slash_1"].toString(), "C:/Music");
    }
    // Wildcards and the escape character in a folder name are matched literally.
    const SqlParams p = sqlite_source_path_filter_params("/a_b/100%/x|y");
    // The root is compared with IN and stays as it is. Only the LIKE pattern on the next line is
    // escaped, where _, % and | each get a | in front and the final /% is the real wildcard.
    EXPECT_EQ(p["source_root_1"].toString(), "/a_b/100%/x|y");
    EXPECT_EQ(p["source_root_prefix_1"].toString(), "/a|_b/100|%/x||y/%");
    // Each of these normalizes to nothing. The flag then turns the filter off, so an empty folder
    // means all files and not none.
    for (const QString& folder : {QString(), QString(""), QString("  "), QString("/")})
        EXPECT_EQ(sqlite_source_path_filter_params(folder)["source_root_empty"].toInt(), 1)
            << folder.toStdString();
}

// Uses rows that a careless pattern would pick up or miss. The apostrophe in the folder name also
// shows that the path reaches SQLite as a bound value.
TEST(SourcePathFilter, SelectsExactlyTheRowsBelowTheFolder) {
    test::TestEnvironment env;
    Connection db(env.work() + "/filter.db");
    db.exec_script("CREATE TABLE files (id INTEGER PRIMARY KEY, file_path TEXT)");
    const QStringList rows = {
        "/data/it's 100%_x",
        "/data/it's 100%_x/a.mid",
        "/data/it's 100%_x/sub/b.kar",
        "/data/it's 100%Zx/c.mid",    // '_' is no wildcard
        "/data/it's 100abc_x/d.mid",  // '%' is no wildcard
        "/data/it's 100%_xy/e.mid",   // a sibling with the same beginning
        "\\data\\it's 100%_x\\f.mid", // stored with backslashes
        "/data/it's 100%_x\\g.mid",   // mixed separators
        "/DATA/IT'S 100%_X/h.mid",    // LIKE ignores the case of ASCII letters
        QString::fromUtf8("/data/Müsik/ä.mid"),
        QString::fromUtf8("/data/MÜSIK/ö.mid"),
        "/data/a|b/i.mid",
        "/data/a|bc/j.mid",
        "C:\\Music\\k.mid",
        "C:/Music/sub/l.mid",
        "c:\\music\\m.mid",
        "C:\\Music2\\n.mid",
        "",
    };
    // Insertion order becomes the id order, and the queries sort by id, so the results can be
    // compared as plain lists.
    for (const QString& path : rows)
        db.execute("INSERT INTO files (file_path) VALUES (:path)", {{"path", path}});
    db.execute("INSERT INTO files (file_path) VALUES (NULL)");

    struct Case {
        Platform platform;
        QString folder;
        QStringList expected;
    };
    // In the first case a.mid and b.kar match the prefix directly, while f.mid and g.mid match
    // only after their backslashes are replaced. Ä and ö mark the limit of LIKE: it folds ASCII
    // letters only, so "MÜSIK" is not found for "Müsik".
    const Case cases[] = {
        {Platform::Linux,
         "/data/it's 100%_x/",
         {"/data/it's 100%_x", "/data/it's 100%_x/a.mid", "/data/it's 100%_x/sub/b.kar",
          "\\data\\it's 100%_x\\f.mid", "/data/it's 100%_x\\g.mid", "/DATA/IT'S 100%_X/h.mid"}},
        {Platform::Linux,
         QString::fromUtf8("\"/data/Müsik//\""),
         {QString::fromUtf8("/data/Müsik/ä.mid")}},
        {Platform::Linux, "/data/a|b", {"/data/a|b/i.mid"}},
        {Platform::Windows,
         "C:\\Music\\",
         {"C:\\Music\\k.mid", "C:/Music/sub/l.mid", "c:\\music\\m.mid"}},
        {Platform::Linux, "no such folder", {}},
    };
    for (const Case& c : cases) {
        PlatformScope scope(c.platform);
        QStringList found;
        // The column name is written into the condition and the folder arrives through the
        // parameters, as in real use. The qualified name files.file_path has to work as well.
        for (const SqlRow& row :
             db.query("SELECT file_path FROM files WHERE " +
                          sqlite_source_path_filter_sql("files.file_path") + " ORDER BY id",
                      sqlite_source_path_filter_params(c.folder)))
            found.append(row["file_path"].toString());
        EXPECT_EQ(found, c.expected) << platform_name(c.platform) << " " << c.folder.toStdString();
    }

    const auto every = db.query("SELECT count(*) AS n FROM files WHERE " +
                                    sqlite_source_path_filter_sql("file_path"),
                                sqlite_source_path_filter_params(QString()));
    // One more than the list, because the row with the NULL path counts too when no folder is
    // given.
    EXPECT_EQ(every.at(0)["n"].toInt(), rows.size() + 1);
}

// An index can serve a range of paths but not a condition on REPLACE, so the faster form is built
// differently. It is right only if it selects the same rows as the plain condition, whatever the
// spelling.
TEST(SourcePathFilter, FasterFormsSelectAndCountTheRowsOfTheRowByRowTest) {
    test::TestEnvironment env;
    Connection db(env.work() + "/same_rows.db");
    db.exec_script("CREATE TABLE files (id INTEGER PRIMARY KEY, file_path TEXT);"
                   "CREATE UNIQUE INDEX ix_files_file_path ON files (file_path)");
    // Neighbours of the range bounds ('/' and '0', '\\' and ']'), case and separator
    // spellings, wildcards, prefixes of each other and non-ASCII letters.
    const QStringList rows = {
        "/data/a",
        "/data/a/",
        "/data/a/y.mid",
        "/data/a//double.mid",
        "/data/a/b/z.mid",
        "/data/ab",
        "/data/ab/x.mid",
        "/data/abc/w.mid",
        "/data/a0/z.mid",
        "/data/a./z.mid",
        "/data/a]",
        "/data/a\\]",
        "/data/a\\",
        "/DATA/A/u.mid",
        "/Data/a/v.mid",
        "/data/A",
        "\\data\\a\\s.mid",
        "/data\\a/t.mid",
        "\\DATA/A\\r.mid",
        "/data/a%/p.mid",
        "/data/a_/q.mid",
        "/data/aX/r.mid",
        "/data/a_b/1.mid",
        "/data/aXb/2.mid",
        "/data/100%/3.mid",
        "/data/100abc/4.mid",
        "/",
        "/x.mid",
        "//x.mid",
        "\\x.mid",
        "",
        "relative",
        "relative/a.mid",
        "Relative\\b.mid",
        "C:\\Music\\k.mid",
        "C:/Music/l.mid",
        "c:\\MUSIC\\m.mid",
        "C:\\Music2\\n.mid",
        "C:\\\\Music\\o.mid",
        "C:",
        "C:\\",
        "\\\\server\\share\\x.mid",
        "//server/share/y.mid",
        QString::fromUtf8("/data/Müsik/ä.mid"),
        QString::fromUtf8("/data/MÜSIK/ö.mid"),
        QString::fromUtf8("/data/müsik/ü.mid"),
        QString::fromUtf8("/data/Müsik0"),
    };
    for (const QString& path : rows)
        db.execute("INSERT INTO files (file_path) VALUES (:path)", {{"path", path}});
    // A unique index accepts NULL. This row must appear when the filter is off and be absent
    // otherwise, in both forms.
    db.execute("INSERT INTO files (file_path) VALUES (NULL)");

    struct Case {
        Platform platform;
        const char* folder;
    };
    // Besides ordinary folders there are names that contain wildcards, other spellings of case and
    // separator, a drive root and a network share. "/" and the empty text turn the filter off, and
    // "no such folder" selects nothing.
    const Case cases[] = {
        {Platform::Linux, "/data/a"},
        {Platform::Linux, "/data/a/"},
        {Platform::Linux, "/DATA/A"},
        {Platform::Linux, "/data/ab"},
        {Platform::Linux, "/data/a%"},
        {Platform::Linux, "/data/a_"},
        {Platform::Linux, "/data/100%"},
        {Platform::Linux, "/data\\a"},
        {Platform::Linux, "\\data\\a"},
        {Platform::Linux, "relative"},
        {Platform::Linux, "/data/Müsik"},
        {Platform::Linux, "/data/a]"},
        {Platform::Linux, "/"},
        {Platform::Linux, ""},
        {Platform::Linux, "no such folder"},
        {Platform::Windows, "C:\\Music"},
        {Platform::Windows, "c:/music/"},
        {Platform::Windows, "C:\\\\Music"},
        {Platform::Windows, "C:\\"},
        {Platform::Windows, "//server/share/"},
        {Platform::Windows, "/data/a"},
        {Platform::Windows, "relative"},
    };
    // Returns the selected paths in id order. Without that sorting the two forms could deliver the
    // same rows in different orders, because one may walk the index and the other the table.
    auto selected = [&](const QString& condition, const SqlParams& params) {
        QStringList found;
        for (const SqlRow& row :
             db.query("SELECT file_path FROM files WHERE " + condition + " ORDER BY id", params))
            found.append(row.at(0).toString());
        return found;
    };
    for (const Case& c : cases) {
        PlatformScope scope(c.platform);
        const QString folder = QString::fromUtf8(c.folder);
        const SqlParams params = sqlite_source_path_filter_params(folder);
        // Both conditions receive the same parameters, so a difference in the result can come only
        // from the SQL text.
        const QStringList expected = selected(row_by_row_filter_sql("file_path"), params);
        EXPECT_EQ(selected(sqlite_source_path_filter_sql("file_path"), params), expected)
            << platform_name(c.platform) << " " << c.folder;
        // The count has its own SQL and is compared with the reference rows, not with the faster
        // filter, so an error shared by the two faster forms would still be noticed.
        EXPECT_EQ(db.query_one(sqlite_source_path_count_sql("files", "file_path"), params)
                      ->at(0)
                      .toLongLong(),
                  expected.size())
            << "count " << platform_name(c.platform) << " " << c.folder;
    }
}

// Table and column names cannot be bound as SQL parameters and become part of the statement text.
// Anything that is not a plain name, or a table and a column joined by one dot, must therefore be
// refused.
TEST(SourcePathFilter, RefusesAnythingButAColumnName) {
    EXPECT_NO_THROW(sqlite_source_path_filter_sql("file_path"));
    EXPECT_NO_THROW(sqlite_source_path_filter_sql("files.file_path"));
    EXPECT_NO_THROW(sqlite_source_path_count_sql("files", "files.file_path"));
    EXPECT_THROW(sqlite_source_path_count_sql("files; DROP TABLE files", "file_path"), Error);
    EXPECT_THROW(sqlite_source_path_count_sql("files", "file_path)"), Error);
    // The list covers an empty name, an added statement, a second dot, a leading digit, a stray
    // bracket, a string literal and a space.
    for (const char* bad :
         {"", "file_path; DROP TABLE files", "f.file_path.x", "1col", "file_path)", "'x'", "a b"}) {
        try {
            sqlite_source_path_filter_sql(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Error& e) {
            // The kind is checked as well as the type, so an Error raised for some other reason
            // does not count as the expected refusal.
            EXPECT_EQ(e.kind(), "ValueError");
        }
    }
}
