/*
 * Checks the validation and updating of language files at three levels: the functions, the update
 * command run inside the test, and the built programs run as real processes. Each test that needs
 * files writes them into a program folder of its own and then compares messages, exit statuses and
 * file bytes. English is the reference: the other languages are compared with en.json for keys and
 * placeholders. An update is validated before the file is replaced, so many tests read the file
 * again after a refusal to see that it kept its bytes.
 */
#include "app/shell/language_file_service.h"
#include "app/shell/language_service.h"
#include "support/core/qt_print.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sstream>

using namespace vq;
using vq::test::read_file;
using vq::test::write_file;

namespace {

// A program folder for one test, with helpers for the files in its app/language folder. The
// functions under test are given a language code and no folder, so an object of this class must
// exist before they are called.
class LanguageFolder {
public:
    // env_ is declared before program_ and so is constructed first; this initializer depends on
    // that order.
    LanguageFolder() : program_(env_.make_program_folder()) {}

    QString write(const QString& code, const QByteArray& bytes) const {
        return write_file(path(code), bytes);
    }
    QString path(const QString& code) const {
        return dir() + u'/' + code + QStringLiteral(".json");
    }
    QString dir() const { return program_ + QStringLiteral("/app/language"); }
    const QString& program() const { return program_; }

private:
    vq::test::TestEnvironment env_;
    QString program_;
};

struct CommandRun {
    int status;
    std::string out, err;
};

// Calls the command's main function directly and catches both streams. The arguments are
// std::string, which lets a test pass bytes that are not valid UTF-8.
CommandRun update_key(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = main_update_key(arguments, out, err);
    return {status, out.str(), err.str()};
}

// Returns the message of a refusal, or a marker that no expected message equals. Only
// LanguageFileError is caught, so an exception of another type fails the test instead of passing
// for a refusal.
QString refusal(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const LanguageFileError& e) {
        return e.message();
    }
    return QStringLiteral("(accepted)");
}

// Reference texts for the update tests. {file.name} counts as the placeholder "file", so a
// translation may write just {file}.
const char* ENGLISH = R"({
    "greet": "Hi {name}",
    "count": "{count} files in {path}",
    "file": "{file.name}"
}
)";

} // namespace

// Fixes the order of the issues: broken braces as they come in the file, then missing keys, extra
// keys and placeholder mismatches, each of these sorted by key. The sort goes by character code,
// so Extra.c comes before extra.b, and é.x comes last.
TEST(LanguageValidation, IssuesInOrder) {
    const LanguageData english{{"greet", "Hi {name}"},
                               {"count", "{count} files in {path}"},
                               {"file", "Open {file.name}"},
                               {"only.en", "x"},
                               {"Only.en", "y"}};
    // "b {{" is valid, because a doubled brace stands for a literal one, while "{name" and "d}"
    // are not. The broken greet is reported twice: for its braces, and as a mismatch with a marker
    // in place of its placeholders.
    const LanguageData french{{"greet", "{name"},           {"count", "{count} fichiers"},
                              {"file", "Ouvrir {file}"},    {"extra.b", "b {{"},
                              {QStringLiteral("é.x"), "c"}, {"Extra.c", "d}"}};
    using Issue = LanguageValidationIssue;
    const QString braces = QStringLiteral("Translation contains invalid format braces.");
    const QString missing = QStringLiteral("Translation key is missing compared with en.json.");
    const QString extra = QStringLiteral("Translation key does not exist in en.json.");
    const std::vector<Issue> expected{
        {"fr", "greet", "invalid_format_string", braces},
        {"fr", "Extra.c", "invalid_format_string", braces},
        {"fr", "Only.en", "missing_key", missing},
        {"fr", "only.en", "missing_key", missing},
        {"fr", "Extra.c", "extra_key", extra},
        {"fr", "extra.b", "extra_key", extra},
        {"fr", QStringLiteral("é.x"), "extra_key", extra},
        {"fr", "count", "placeholder_mismatch",
         "Placeholder mismatch. Expected ['count', 'path'], got ['count']."},
        {"fr", "greet", "placeholder_mismatch",
         "Placeholder mismatch. Expected ['name'], got ['<invalid-format-string>']."},
    };
    EXPECT_EQ(validate_language_data("fr", french, &english), expected);
    // Without English there is nothing to compare keys or placeholders with, so just the first two
    // issues, the broken braces, remain.
    const std::vector<Issue> without_reference(expected.begin(), expected.begin() + 2);
    EXPECT_EQ(validate_language_data("fr", french), without_reference);
}

TEST(LanguageValidation, AllFilesOfTheFolder) {
    LanguageFolder folder;
    folder.write("en", R"({"a": "A {x}", "b": "B }"})");
    folder.write("fr", R"({"a": "A {y}", "b": "B }"})");
    folder.write("de", R"({"a": "A {x}"})");
    // The comma before the closing brace makes this invalid JSON. The file yields a load error and
    // is left out of checked_files, which is why 3 and not 4 files are counted.
    folder.write("nl", R"({"a": "A {x}",})");
    write_file(folder.path("fr") + ".tmp", "not json");
    write_file(folder.dir() + "/notes.txt", "x");
    // A folder whose name ends in .json must be passed over, as must the .tmp and .txt files
    // above.
    QDir().mkpath(folder.dir() + "/dir.json");

    // Leaves out the messages, which hold paths and parser text. An issue about a whole file has
    // an empty key, hence the two spaces in "nl  load_error".
    auto summary = [](const LanguageValidationReport& report) {
        QStringList lines;
        for (const LanguageValidationIssue& issue : report.issues)
            lines.append(issue.language_code + ' ' + issue.key + ' ' + issue.issue_type);
        return lines;
    };
    const QStringList found{"en b invalid_format_string", "de b missing_key",
                            "fr b invalid_format_string", "fr a placeholder_mismatch",
                            "nl  load_error"};
    LanguageValidationReport report = validate_language_files(false);
    EXPECT_EQ(report.checked_files, 3);
    EXPECT_EQ(summary(report), found);
    EXPECT_TRUE(report.issues[4].message.startsWith("Invalid JSON in " + folder.path("nl") + ": "));

    // Adds one issue for each supported language without a file, after the issues found before: 5
    // + 11 = 16. nl is not among them, since its file exists even though it cannot be loaded.
    report = validate_language_files(true);
    QStringList missing;
    for (const char* code : {"es", "ru", "ar", "zh-Hans", "it", "pt", "tr", "pl", "uk", "ja", "ko"})
        missing.append(QStringLiteral("%1  missing_language_file").arg(code));
    EXPECT_EQ(summary(report), found + missing);
    EXPECT_EQ(report.issues.back().message,
              "Supported language file is not present: " + folder.path("ko"));

    QFile::remove(folder.path("en"));
    // Without a readable en.json the check stops at that one issue. The other files are not
    // counted, and missing languages are not reported.
    report = validate_language_files(true);
    EXPECT_EQ(report.checked_files, 0);
    EXPECT_EQ(summary(report), QStringList{"en  load_error"});
    EXPECT_TRUE(report.issues[0].message.startsWith("Could not read language file "));
}

TEST(LanguageUpdate, WritesIndentedInsertionOrderWithFinalLineFeed) {
    LanguageFolder folder;
    folder.write("en", ENGLISH);
    folder.write("fr", R"({"greet": "Salut {name}", "count": "{count} fichiers {path}"})");
    // The spaces around " greet " are trimmed, so the existing key is changed where it stands,
    // while the new key "file" goes to the end. Accented letters and the dash are written as they
    // are; the quotes and the tab are escaped.
    const LanguageData updates{{" greet ", "Bonjour {name}"},
                               {"file", QStringLiteral("Ouvrir {file} — été \"x\"\t")}};
    EXPECT_EQ(safe_update_language_keys("fr", updates), folder.path("fr"));
    EXPECT_EQ(QString::fromUtf8(read_file(folder.path("fr"))),
              QStringLiteral("{\n"
                             "    \"greet\": \"Bonjour {name}\",\n"
                             "    \"count\": \"{count} fichiers {path}\",\n"
                             "    \"file\": \"Ouvrir {file} — été \\\"x\\\"\\t\"\n"
                             "}\n"));
    EXPECT_FALSE(QFile::exists(folder.path("fr") + ".tmp"));

    // A new file, and its folder, only on request.
    QDir(folder.dir()).removeRecursively();
    EXPECT_EQ(refusal([] {
                  safe_update_language_keys("en", {{"k", "v"}});
              }),
              "Language file does not exist: " + folder.path("en"));
    // The third argument allows creation. It makes the missing folder as well as the file, and
    // en.json can be created with no other language present.
    safe_update_language_keys("en", {{"k", "v"}}, true);
    EXPECT_EQ(read_file(folder.path("en")), "{\n    \"k\": \"v\"\n}\n");
}

TEST(LanguageUpdate, RefusalsLeaveTheFileUntouched) {
    LanguageFolder folder;
    folder.write("en", ENGLISH);
    const QByteArray french = R"({"greet": "Salut {name}", "count": "{count} fichiers {path}"})";
    const QByteArray broken_french = R"({"greet": "Salut {name}", "count": "{total}"})";
    // Each row gives the French file to start from, the update and the exact refusal. In the
    // second row the update itself is fine, but the resulting file is checked as a whole, so the
    // old mismatch in count stops it. In the third, broken braces are reported ahead of the
    // mismatch in an earlier key.
    struct Case {
        const char* label;
        QByteArray french;
        QString code;
        LanguageData updates;
        QString refusal;
    };
    const Case cases[] = {
        {"placeholder dropped",
         french,
         "fr",
         {{"count", "fichiers"}},
         "placeholder_mismatch for fr:count: Placeholder mismatch. Expected ['count', 'path'], "
         "got []."},
        {"unrelated mismatch elsewhere",
         broken_french,
         "fr",
         {{"greet", "Salut {name}!"}},
         "placeholder_mismatch for fr:count: Placeholder mismatch. Expected ['count', 'path'], "
         "got ['total']."},
        {"malformed before mismatch",
         french,
         "fr",
         {{"count", "x"}, {"greet", "{name"}},
         "invalid_format_string for fr:greet: Translation contains invalid format braces."},
        {"malformed English",
         french,
         "en",
         {{"greet", "Hi {name"}},
         "invalid_format_string for en:greet: Translation contains invalid format braces."},
        {"empty key", french, "fr", {{" \t", "x"}}, "Language key cannot be empty."},
        {"code outside the folder",
         french,
         "../fr",
         {{"greet", "x"}},
         "Invalid language code '../fr': expected two or three letters and optional subtags "
         "such as en, de-AT or zh-Hans."},
    };
    for (const Case& c : cases) {
        // French is written anew for each row, so no row depends on the one before. English is
        // compared too, because one row tries to update it.
        const QString fr = folder.write("fr", c.french);
        const QByteArray english = read_file(folder.path("en"));
        EXPECT_EQ(refusal([&] { safe_update_language_keys(c.code, c.updates); }), c.refusal)
            << c.label;
        EXPECT_EQ(read_file(fr), c.french) << c.label;
        EXPECT_EQ(read_file(folder.path("en")), english) << c.label;
    }

    // Missing and extra keys do not refuse an update; English may gain new placeholders.
    folder.write("fr", french);
    // French here lacks "file" and gains a key that English does not have; both are tolerated in
    // an update, though validation reports them.
    EXPECT_NO_THROW(safe_update_language_keys("fr", {{"fr.only", "x"}}));
    // English is the reference, so a new {title} is no mismatch, even though the French text does
    // not have it.
    EXPECT_NO_THROW(safe_update_language_keys("en", {{"greet", "Hi {name} {title}"}}));
    // Another language needs a loadable English file.
    QFile::remove(folder.path("en"));
    EXPECT_EQ(refusal([] {
                  safe_update_language_keys("fr", {{"greet", "x {name}"}});
              }),
              "Language file does not exist: " + folder.path("en"));
}

TEST(LanguageUpdate, FailedVerificationLeavesTheTemporaryFile) {
    LanguageFolder folder;
    const QByteArray before = "{\n    \"a\": \"1\"\n}\n";
    folder.write("de", before);
    // A repeated key cannot survive a round trip through a JSON object.
    const LanguageData repeated{{"a", "1"}, {"a", "2"}};
    // Read back, the two pairs have become one, a = 2, which differs from what was to be written.
    // The check fails before the temporary file replaces de.json, so the old content stays and the
    // temporary file remains beside it.
    EXPECT_EQ(refusal([&] { atomic_write_language_data("de", repeated); }),
              "Temporary language file verification failed for " + folder.path("de") + ".tmp.");
    EXPECT_EQ(read_file(folder.path("de")), before);
    EXPECT_EQ(read_file(folder.path("de") + ".tmp"), "{\n    \"a\": \"2\"\n}\n");
}

TEST(LanguageUpdate, CommandExitStatuses) {
    LanguageFolder folder;
    folder.write("en", ENGLISH);
    folder.write("fr", R"({"greet": "Salut {name}"})");

    // The C++ literal "\\n" is a backslash and an n. The command stores these two characters and
    // does not turn them into a line feed; back() finds the pair because a new key is added at the
    // end.
    CommandRun ok = update_key({"fr", "count", "{count} fichiers\\n{path}"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "Updated 'count' in " + folder.path("fr").toStdString() + "\n");
    EXPECT_EQ(strict_load_json_object(folder.path("fr")).back().second,
              "{count} fichiers\\n{path}");

    ok = update_key({"--create-if-missing", "de", "greet", "Hallo {name}"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(QFile::exists(folder.path("de")));
    // An empty text and one that looks like an option (after "--") are texts like any other.
    ok = update_key({"de", "--", "empty", ""});
    EXPECT_EQ(ok.status, 0) << ok.err;
    ok = update_key({"de", "--", "dash", "-5 {count}"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // The order matters in this comparison: each key was added after the ones before it. The keys
    // empty and dash are unknown to English, so the {count} in the last text has nothing to be
    // compared with.
    const LanguageData german{{"greet", "Hallo {name}"}, {"empty", ""}, {"dash", "-5 {count}"}};
    EXPECT_EQ(strict_load_json_object(folder.path("de")), german);

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err_begins;
    };
    // Status 1 stands for a request that was understood but could not be carried out, status 2 for
    // wrong usage: too few or too many arguments, or an unknown option. The byte \xff cannot occur
    // in UTF-8, so that text is refused before it reaches the file.
    const Case cases[] = {
        {{"fr", "greet", "Salut"},
         1,
         "placeholder_mismatch for fr:greet: Placeholder mismatch. Expected ['name'], got [].\n"},
        {{"es", "greet", "Hola {name}"},
         1,
         "Language file does not exist: " + folder.path("es").toStdString() + "\n"},
        {{"fr/../../x", "greet", "Salut {name}"}, 1, "Invalid language code 'fr/../../x'"},
        {{"fr", "greet", "Salut {name} \xff"}, 1, "UnicodeDecodeError: "},
        {{"fr", "greet"}, 2, "ERROR: "},
        {{"fr", "greet", "x", "y"}, 2, "ERROR: "},
        {{"--bogus", "fr", "greet", "x"}, 2, "ERROR: "},
    };
    for (const Case& c : cases) {
        const QByteArray before = read_file(folder.path("fr"));
        const CommandRun run = update_key(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[0];
        // Only the beginning is compared, since some messages go on with details that the table
        // leaves out.
        EXPECT_EQ(run.err.substr(0, c.err_begins.size()), c.err_begins) << run.err;
        if (c.status == 2) {
            EXPECT_NE(run.err.find("Usage: update_language_key"), std::string::npos);
        }
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(read_file(folder.path("fr")), before);
    }

    // A failure that is no refusal (here the temporary file cannot be written) ends the same way.
    QDir().mkpath(folder.path("fr") + ".tmp");
    const CommandRun blocked = update_key({"fr", "greet", "Coucou {name}"});
    EXPECT_EQ(blocked.status, 1);
    // rfind with position 0 tests for a prefix: it gives 0 only if the text begins with the name
    // of the error.
    EXPECT_EQ(blocked.err.rfind("IsADirectoryError: ", 0), 0u) << blocked.err;

    const CommandRun help = update_key({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Safely add or update one key in a language JSON file."),
              std::string::npos);
    EXPECT_NE(help.out.find("Use shell quoting for spaces or \\n."), std::string::npos);
}

// The built check program, copied into a program folder of its own.
TEST(LanguageValidationProgram, ExitStatusesAsARealProcess) {
    // The program is copied and not run in place, so that it works on the language folder beside
    // its copy and not on the shipped files. The output below names this folder's path.
    LanguageFolder folder;
    const QString program = folder.program() + "/scripts/validate_language_files";
    QDir().mkpath(folder.program() + "/scripts");
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VQ_PROGRAM_DIR "/scripts/validate_language_files"), program));
    auto run = [&](const QStringList& arguments, QByteArray* out, QByteArray* err) {
        return vq::test::run_program(program, arguments, out, err);
    };
    QByteArray out, err;

    // Nothing has been written yet, so en.json cannot be read. That is a failed validation with
    // status 1; status 2 is kept for wrong usage.
    EXPECT_EQ(run({}, &out, &err), 1);
    EXPECT_EQ(out, "Language files checked: 0\n"
                   "Language validation failed: 1 issue(s).\n"
                   "- [en] load_error | key='' | Could not read language file " +
                       folder.path("en").toUtf8() + ": No such file or directory\n");

    folder.write("en", ENGLISH);
    folder.write("fr", R"({"greet": "Salut {name}", "count": "{count} {path}", "file": "{file}"})");
    EXPECT_EQ(run({}, &out, &err), 0);
    EXPECT_EQ(out, "Language files checked: 2\nLanguage validation passed.\n");

    // The option turns the same two files from a pass into a failure, as 13 supported languages
    // have no file. nl comes first, so the list is not in alphabetical order.
    EXPECT_EQ(run({"--include-missing-supported"}, &out, &err), 1);
    EXPECT_TRUE(out.startsWith("Language files checked: 2\nLanguage validation failed: 13 "
                               "issue(s).\n- [nl] missing_language_file | key='' | Supported "
                               "language file is not present: "))
        << out.toStdString();

    EXPECT_EQ(run({"--bogus"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("Usage: validate_language_files")) << err.toStdString();
    EXPECT_EQ(run({"--help"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("Validate Vorlaquinte language JSON files."));
}

// Repeats the main outcomes of the command as a real process, where the arguments and the exit
// status pass through the operating system.
TEST(LanguageValidationProgram, KeyUpdateExitStatusesAsARealProcess) {
    LanguageFolder folder;
    const QString program = folder.program() + "/scripts/update_language_key";
    QDir().mkpath(folder.program() + "/scripts");
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VQ_PROGRAM_DIR "/scripts/update_language_key"), program));
    auto run = [&](const QStringList& arguments, QByteArray* out, QByteArray* err) {
        return vq::test::run_program(program, arguments, out, err);
    };
    QByteArray out, err;
    folder.write("en", ENGLISH);

    EXPECT_EQ(run({"fr", "greet", "Salut"}, &out, &err), 1);
    EXPECT_FALSE(err.isEmpty());
    // The option is accepted after the three arguments too, not just before them. French does not
    // exist until this call creates it.
    EXPECT_EQ(run({"fr", "greet", "Salut {name}\\n", "--create-if-missing"}, &out, &err), 0)
        << err.toStdString();
    EXPECT_EQ(out, "Updated 'greet' in " + folder.path("fr").toUtf8() + "\n");
    EXPECT_EQ(strict_load_json_object(folder.path("fr")).back().second, "Salut {name}\\n");

    EXPECT_EQ(run({"fr"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("Usage: update_language_key")) << err.toStdString();
}

// Runs the built program where it lies, so it reads the real language files. The option for
// missing languages is left out: a supported language without a file does not fail this test, but
// a faulty file does.
TEST(LanguageValidationProgram, ShippedLanguageFilesPass) {
    QByteArray out;
    EXPECT_EQ(vq::test::run_program(
                  QStringLiteral(VQ_PROGRAM_DIR "/scripts/validate_language_files"), {}, &out),
              0)
        << out.toStdString();
}
