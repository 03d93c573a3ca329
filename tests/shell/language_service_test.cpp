/*
 * Exercises the loading of language files, the checks on language codes and the lookup of texts,
 * using real files in a temporary program folder. Most tests write small JSON files through
 * LanguageFolder and then call the loading functions directly or go through a LanguageService. The
 * service reads English while it is being constructed, so a test has to write en.json before it
 * creates one. Failures surface in two ways: as a LanguageFileError whose message is compared, or
 * as a warning on standard error, which is captured around the single call under test.
 */
#include "app/shell/language_service.h"
#include "support/core/named_pipe.h"
#include "support/core/qt_print.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vq;
using vq::test::write_file;

namespace {

// A temporary program folder whose language folder holds the given files.
class LanguageFolder {
public:
    LanguageFolder() : dir_(env_.make_program_folder() + QStringLiteral("/app/language")) {}

    // Returns what write_file returns, which callers use as the path of the new file, both for
    // loading it and for building expected messages.
    QString write(const QString& code, const QByteArray& bytes) const {
        return write_file(path(code), bytes);
    }
    // Only builds the name, so it also serves for files that are meant to be missing.
    QString path(const QString& code) const { return dir_ + u'/' + code + QStringLiteral(".json"); }
    const vq::test::TestEnvironment& env() const { return env_; }

private:
    // Has to stay declared before dir_: members are initialised in declaration order, and the
    // initialiser of dir_ calls env_.
    vq::test::TestEnvironment env_;
    QString dir_;
};

// Turns both outcomes into a string so that a table can hold success and failure side by side.
// Only LanguageFileError is caught; an exception of another type escapes and fails the test.
QString load_error(const QString& path) {
    try {
        strict_load_json_object(path);
    } catch (const LanguageFileError& e) {
        return e.message();
    }
    return QStringLiteral("(loaded)");
}

} // namespace

TEST(LanguageFiles, StrictLoadingRefusesEverythingButOneTextObject) {
    LanguageFolder folder;
    const QString p = folder.path(QStringLiteral("xx"));
    // Ends in ": ", which makes the loop below compare it as a prefix, leaving the parser's own
    // wording open.
    const QString invalid = QStringLiteral("Invalid JSON in ") + p + QStringLiteral(": ");
    // Each case appends the expected excerpt to this, so these messages are compared in full.
    const QString trailing = QStringLiteral("Language file ") + p +
                             QStringLiteral(" has trailing data after the JSON "
                                            "object: ");
    const QString non_text =
        QStringLiteral("Language key 'b' in ") + p + QStringLiteral(" has non-string value type ");
    struct Case {
        QByteArray bytes;
        QString error; // "(loaded)", an exact message, or a prefix ending in ": "
    };
    // Whitespace is accepted after the object but not before it, and a byte order mark is refused
    // too. Braces and escaped quotes inside a string must not end the object early. The excerpt of
    // trailing data is trimmed, shows line breaks as a written \n, and is cut to 160 characters:
    // 300 letters z come back as 160. A number too large for a double, 1e999, counts as invalid
    // JSON and not as a non-string value, while bad UTF-8 counts as a read failure.
    const Case cases[] = {
        {"{\"a\": \"x\"}\n\n  \r\n", "(loaded)"},
        {"{\"a\": \"}\\\"{\"}\n", "(loaded)"},
        {"\n{\"a\": \"x\"}", invalid},
        {" {}", invalid},
        {"\xEF\xBB\xBF{}", invalid},
        {"", invalid},
        {"{\"a\": \"x\",}", invalid},
        {"{\"a\": \"x\"", invalid},
        {"{\"a\": \"x\", \"b\": 1e999}", invalid},
        {"{\"a\": \"x\"} {\"b\": \"y\"}", trailing + "{\"b\": \"y\"}"},
        {"{\"a\": \"}\"} x", trailing + "x"},
        {"{}\n\n  more\r\nlines\nhere  \n", trailing + "more\\nlines\\nhere"},
        {"{}" + QByteArray(300, 'z'), trailing + QString(160, u'z')},
        {"[\"a\"]", "Language file " + p + " must contain one JSON object."},
        {"\"text\"", "Language file " + p + " must contain one JSON object."},
        {"{\"a\": \"x\", \"b\": 1}", non_text + "number."},
        {"{\"a\": \"x\", \"b\": null}", non_text + "null."},
        {"{\"a\": \"x\", \"b\": [\"y\"]}", non_text + "array."},
        {"{\"a\": \"x\", \"b\": true}", non_text + "boolean."},
        {"{\"a\": \"\xff\"}", "Could not read language file " + p + ": "},
    };
    for (const Case& c : cases) {
        write_file(p, c.bytes);
        const QString error = load_error(p);
        // A prefix case also needs text after the prefix, so an error that gives no reason fails.
        if (c.error.endsWith(QStringLiteral(": ")))
            EXPECT_TRUE(error.startsWith(c.error) && error.size() > c.error.size())
                << c.bytes.toStdString() << " -> " << error.toStdString();
        else
            EXPECT_EQ(error, c.error) << c.bytes.toStdString();
    }
}

TEST(LanguageFiles, KeepsFileOrderAndLastValueOfARepeatedKey) {
    LanguageFolder folder;
    const QString p = folder.write(QStringLiteral("xx"),
                                   "{\"b\": \"1\", \"a\": \"2\", \"b\": \"3\", \"\xc3\xa9\": "
                                   "\"\\u00e9\"}");
    const LanguageData expected{{"b", "3"}, {"a", "2"}, {QStringLiteral("é"), QStringLiteral("é")}};
    EXPECT_EQ(strict_load_json_object(p), expected);
}

TEST(LanguageFiles, MissingUnreadableAndUnsafeNames) {
    LanguageFolder folder;
    EXPECT_TRUE(load_error(folder.path("none"))
                    .startsWith("Could not read language file " + folder.path("none") + ": "));
    // A folder carrying a language file's name exists but cannot be read as a file, so it must
    // give the read error.
    QDir().mkpath(folder.path("dir"));
    EXPECT_TRUE(load_error(folder.path("dir")).startsWith("Could not read language file "));
    try {
        // Loading by code words a missing file differently from strict_load_json_object, which
        // reports the same situation as a failed read.
        load_language_data(QStringLiteral("fr"));
        ADD_FAILURE() << "loaded a missing file";
    } catch (const LanguageFileError& e) {
        EXPECT_EQ(e.message(), "Language file does not exist: " + folder.path("fr"));
    }
    // The code is refused while the path is being built, before any file is touched.
    EXPECT_THROW(get_language_path(QStringLiteral("../../etc/passwd")), LanguageFileError);
}

TEST(LanguageFiles, PipeOrDeviceIsUnreadable) {
    LanguageFolder folder;
    QDir().mkpath(QFileInfo(folder.path("nl")).path());
    const vq::test::NamedPipe pipe(folder.path("nl"));
    // Both setup steps must stop the test on failure, because a missing file yields the same
    // message prefix and the loop would then pass without testing anything.
    ASSERT_TRUE(pipe.made());
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(folder.path("de")).constData()), 0);
    // Opening a pipe that has no writer can block, and /dev/zero never reaches an end, so a loader
    // that simply read them would hang here instead of failing.
    for (const QString code : {"nl", "de"})
        EXPECT_TRUE(load_error(folder.path(code))
                        .startsWith("Could not read language file " + folder.path(code) + ": "))
            << code.toStdString();
}

TEST(LanguageCodes, NormalizedAndChecked) {
    // Surrounding blanks are dropped, a blank code becomes English, and "zh" becomes "zh-Hans".
    // The match is case-sensitive, so "ZH" stays as it is.
    const std::pair<QString, QString> normalized[] = {
        {" de ", "de"}, {"zh", "zh-Hans"},      {"", "en"},
        {" \t", "en"},  {"zh-Hans", "zh-Hans"}, {"ZH", "ZH"},
    };
    for (const auto& [code, expected] : normalized)
        EXPECT_EQ(normalize_language_code(code), expected) << code.toStdString();

    for (const char* code : {"en", "haw", "zh-Hans", "de-AT", "sr-Latn-RS", "es-419"})
        EXPECT_TRUE(is_language_code(QString::fromUtf8(code))) << code;
    // Covers the length limits (one or four letters in front, one or nine after a hyphen), wrong
    // separators, path characters and non-ASCII letters. The trailing newline matters because a
    // regular expression ending in $ can accept it.
    for (const char* code : {"e", "engl", "en_US", "en-", "-en", "en-x", "en-abcdefghi", "de AT",
                             "../en", "en/../fr", "en.json", "\xc3\xa9s", "en\n"})
        EXPECT_FALSE(is_language_code(QString::fromUtf8(code))) << code;
}

TEST(LanguageService, FallsBackFromLanguageToEnglishToKey) {
    LanguageFolder folder;
    folder.write("en", R"({"a": "A en", "b": "B en {count}", "c": "C en"})");
    folder.write("de", R"({"a": "A de", "c": "C de"})");
    folder.write("zh-Hans", R"({"a": "A zh"})");
    LanguageService service;
    EXPECT_EQ(service.language_code(), "en");
    EXPECT_EQ(service.text("a"), "A en");

    service.set_language(QStringLiteral("de"));
    EXPECT_EQ(service.language_code(), "de");
    EXPECT_EQ(service.text("a"), "A de");
    // German lacks this key, so the English text is used, and its placeholder is still filled.
    EXPECT_EQ(service.text("b", {{"count", 2}}), "B en 2");
    EXPECT_EQ(service.text("no.such.key"), "no.such.key");

    service.set_language(QStringLiteral("zh"));
    EXPECT_EQ(service.language_code(), "zh-Hans");
    EXPECT_EQ(service.text("a"), "A zh");
    // After the switch from German the gap is filled from English, not from the "C de" of the
    // language used before.
    EXPECT_EQ(service.text("c"), "C en");

    service.set_language(QString());
    EXPECT_EQ(service.language_code(), "en");
    EXPECT_EQ(service.text("c"), "C en");
}

TEST(LanguageService, UnusableLanguageWarnsAndKeepsEnglish) {
    LanguageFolder folder;
    folder.write("en", R"({"a": "A en"})");
    folder.write("nl", R"({"a": 5})");
    // A code must never reach outside the language folder.
    write_file(folder.env().work() + "/program/app/secret.json", R"({"a": "leaked"})");
    struct Case {
        QString code;
        QString reason;
    };
    // Joined to the language folder, the last code would name the secret.json written above, one
    // level up.
    const Case cases[] = {
        {"fr", "Language file does not exist: " + folder.path("fr")},
        {"nl", "Language key 'a' in " + folder.path("nl") + " has non-string value type number."},
        {"../secret", "Invalid language code '../secret'"},
    };
    for (const Case& c : cases) {
        LanguageService service;
        // Capturing starts after construction, so the text holds only what set_language prints.
        testing::internal::CaptureStderr();
        service.set_language(c.code);
        const QString warning = QString::fromStdString(testing::internal::GetCapturedStderr());
        const QString expected = "WARNING: Could not load language '" + c.code +
                                 "'; falling back to English. " + c.reason;
        // More detail may follow the reason, but the whole warning has to be a single line.
        EXPECT_TRUE(warning.startsWith(expected) && warning.endsWith(u'\n') &&
                    warning.count(u'\n') == 1)
            << warning.toStdString();
        // The requested code is kept even though every text now comes from English.
        EXPECT_EQ(service.language_code(), c.code);
        EXPECT_EQ(service.text("a"), "A en");
    }
}

TEST(LanguageService, BrokenEnglishIsFatalAndKeepsTheTextsInUse) {
    LanguageFolder folder;
    const QString en = folder.write("en", R"({"a": "A en"})");
    folder.write("de", R"({"a": "A de"})");
    LanguageService service;
    service.set_language(QStringLiteral("de"));

    const QString prefix = QStringLiteral(
        "English language file is invalid. Fix app/language/en.json before starting the app. ");
    // English is read again on each selection, so damaging the file now affects the next call,
    // even one that selects the language already in use.
    write_file(en, R"({"a": "A en"} trailing)");
    try {
        service.set_language(QStringLiteral("de"));
        ADD_FAILURE() << "selected a language without English";
    } catch (const LanguageFileError& e) {
        EXPECT_TRUE(e.message().startsWith(prefix + "Language file " + en + " has trailing data"))
            << e.what();
    }
    // The failed call must leave the earlier code and texts untouched.
    EXPECT_EQ(service.language_code(), "de");
    EXPECT_EQ(service.text("a"), "A de");

    QFile::remove(en);
    try {
        // Without English the constructor itself throws, so no service comes into being.
        LanguageService fresh;
        ADD_FAILURE() << "started without English";
    } catch (const LanguageFileError& e) {
        EXPECT_EQ(e.message(), prefix + "Language file does not exist: " + en);
    }
}

TEST(LanguageService, FillsNamedValuesOrWarnsAndShowsTheTextUnfilled) {
    LanguageFolder folder;
    folder.write("en", R"({"braces": "{{x}} {count}", "files": "{count} files", "bad": "{name"})");
    LanguageService service;
    // Without named values braces are not interpreted at all.
    EXPECT_EQ(service.text("braces"), "{{x}} {count}");
    // With values given, doubled braces collapse to single ones and a value that the text does not
    // use is ignored.
    EXPECT_EQ(service.text("braces", {{"count", 12}, {"unused", "u"}}), "{x} 12");
    // An unknown key is shown as its own text and goes through the same filling.
    EXPECT_EQ(service.text("{{no key}}", {{"any", 1}}), "{no key}");

    struct Case {
        QString key;
        QVariantMap values;
        QString warning;
        QString shown;
    };
    // The warning lists values in key order, as QVariantMap keeps them, with strings quoted and
    // numbers bare.
    const Case cases[] = {
        {"files",
         {{"other", 1}, {"path", "/p"}},
         "WARNING: Could not format translation key 'files' with values {'other': 1, 'path': "
         "'/p'}: no value named 'count'\n",
         "{count} files"},
        {"bad",
         {{"name", "x"}},
         "WARNING: Could not format translation key 'bad' with values {'name': 'x'}: expected '}' "
         "before end of string\n",
         "{name"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(service.text(c.key, c.values), c.shown);
        EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()), c.warning);
    }
}

TEST(LanguageService, ChoicesAreReleaseLanguagesWithFiles) {
    LanguageFolder folder;
    folder.write("en", "{}");
    folder.write("es", "{}");
    folder.write("de", "{}");
    folder.write("ru", "{}");
    QStringList codes;
    for (const LanguageChoice& choice : get_language_choices()) {
        codes.append(choice.code);
        EXPECT_EQ(choice.label, choice.name);
        EXPECT_EQ(choice.available, true);
    }
    // Russian has a file but is not offered, and the order is not the one in which the files were
    // written.
    EXPECT_EQ(codes, (QStringList{"en", "de", "es"}));
    EXPECT_EQ(get_language_choices().at(1).name, "German");
}

TEST(LanguageService, ShippedEnglishLoads) {
    vq::test::TestEnvironment env;
    // Selects on the shared service, which t() then reads. No file is written here, so the title
    // is not the test's own.
    language_service().set_language(QStringLiteral("en"));
    EXPECT_EQ(t(QStringLiteral("app.title")), "Vorlaquinte");
}
