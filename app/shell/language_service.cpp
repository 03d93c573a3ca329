/*
 * Loads interface texts from strict JSON language files and serves them by key through one shared
 * LanguageService. A code is normalized and checked, turned into a path, read, and parsed into key
 * and text pairs. set_language lays the pairs of the chosen language over the English ones in a
 * single hash, which text() and t() then read. Refusals on the way travel as LanguageFileError:
 * fatal for English, a printed warning for another language.
 */
#include "app/shell/language_service.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/json_text.h"
#include "app/core/placeholder_text.h"
#include "app/core/program_paths.h"
#include "app/core/text_rules.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace vq {

// The outer loop runs over SUPPORTED_LANGUAGES, so its order wins over that of the release codes:
// en, nl, de, fr, es.
const std::vector<LanguageInfo> LANGUAGE_OPTIONS = [] {
    std::vector<LanguageInfo> options;
    for (const LanguageInfo& language : SUPPORTED_LANGUAGES) {
        if (std::find(RELEASE_LANGUAGE_CODES.begin(), RELEASE_LANGUAGE_CODES.end(),
                      language.code) != RELEASE_LANGUAGE_CODES.end())
            options.push_back(language);
    }
    return options;
}();

namespace {

const QString ENGLISH = QStringLiteral("en");

// Flushed at once, so the warning is out even if the program ends abruptly afterwards.
void print_warning(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

QString quoted(const QString& text) {
    return u'\'' + text + u'\'';
}

// Both texts go in through one arg() call, so a "%2" inside the path is not mistaken for the
// second place marker.
[[noreturn]] void invalid_json(const QString& path, const QString& description) {
    throw LanguageFileError(QStringLiteral("Invalid JSON in %1: %2").arg(path, description));
}

// The end of the JSON value that begins at the first byte, found by bracket depth outside
// strings (the parser then checks that value); npos when the text ends before it closes.
size_t first_value_end(const std::string& s) {
    const char first = s[0];
    if (first != '{' && first != '[' && first != '"') {
        // A bare number or word ends at the next blank or punctuation: "12 x" gives 2.
        const size_t end = s.find_first_of(" \t\r\n,:[]{}\"", 1);
        return end == std::string::npos ? s.size() : end;
    }
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (in_string) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
                // Depth 0 here means the string is itself the whole value, not a part of an object
                // or array.
                if (depth == 0)
                    return i + 1;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            // Both bracket kinds share one counter. For {"a":"}"}x the brace inside the string is
            // ignored and the result is 9, the index of x.
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return std::string::npos;
}

QString trailing_preview(const std::string& trailing) {
    QString preview = code_point_left(strip(QString::fromStdString(trailing)), 160);
    // The pair must go first; otherwise each "\r\n" would show as two line breaks. The cut to 160
    // comes earlier, so the replacements can make the preview slightly longer.
    preview.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    preview.replace(u'\r', QStringLiteral("\\n"));
    preview.replace(u'\n', QStringLiteral("\\n"));
    return preview;
}

// Renders the values for a warning in key order, texts in quotes and other types bare, such as
// {'name': 'x'}.
QString values_text(const QVariantMap& values) {
    QStringList items;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const bool is_text = it.value().metaType().id() == QMetaType::QString;
        const QString value = placeholder_value_text(it.value());
        items.append(quoted(it.key()) + QStringLiteral(": ") + (is_text ? quoted(value) : value));
    }
    return u'{' + items.join(QStringLiteral(", ")) + u'}';
}

} // namespace

QString normalize_language_code(const QString& code) {
    const QString trimmed = strip(code);
    if (trimmed.isEmpty())
        return ENGLISH;
    // Only the exact text "zh" is mapped. Case is kept, so "EN" does not become "en".
    if (trimmed == u"zh")
        return QStringLiteral("zh-Hans");
    return trimmed;
}

bool is_language_code(const QString& code) {
    // \A and \z bind the whole text, while "$" would also accept a line break at the end.
    // "zh-Hans" passes; "../en" does not.
    static const QRegularExpression pattern(
        QStringLiteral("\\A[A-Za-z]{2,3}(?:-[A-Za-z0-9]{2,8})*\\z"));
    return pattern.match(code).hasMatch();
}

QString get_language_dir() {
    return program_language_folder();
}

QString get_language_path(const QString& code) {
    // Normalizing comes before the check, so a blank code yields the English file instead of an
    // error.
    const QString normalized = normalize_language_code(code);
    if (!is_language_code(normalized))
        throw LanguageFileError(
            QStringLiteral("Invalid language code %1: expected two or three letters and optional "
                           "subtags such as en, de-AT or zh-Hans.")
                .arg(quoted(normalized)));
    return get_language_dir() + u'/' + normalized + QStringLiteral(".json");
}

LanguageData parse_language_text(const QByteArray& bytes, const QString& path) {
    if (!decode_utf8_strict(bytes))
        throw LanguageFileError(
            QStringLiteral("Could not read language file %1: the file is not valid UTF-8 text")
                .arg(path));
    // The parser would skip both silently; the file must begin with its document.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        invalid_json(path, QStringLiteral("byte-order mark before the document at line 1, "
                                          "column 1"));
    if (!bytes.isEmpty() && std::string_view(" \t\r\n").find(bytes.front()) != std::string::npos)
        invalid_json(path, QStringLiteral("white space before the document at line 1, column 1"));

    const std::string text = bytes.toStdString();
    // An unclosed value gives npos, which min() turns into the full length, so the parser sees the
    // whole text and reports the error itself.
    const size_t end = text.empty() ? 0 : std::min(first_value_end(text), text.size());
    Json document;
    try {
        // The parser gets the first value alone, which lets anything after it be reported
        // separately with a preview.
        document = parse_json(QByteArray::fromStdString(text.substr(0, end)));
    } catch (const Error& e) {
        invalid_json(path, e.message());
    }
    const std::string trailing = text.substr(end);
    // A tab is not in this set, so one after the object counts as trailing data.
    if (trailing.find_first_not_of(" \r\n") != std::string::npos)
        throw LanguageFileError(
            QStringLiteral("Language file %1 has trailing data after the JSON object: %2")
                .arg(path, trailing_preview(trailing)));
    if (!document.is_object())
        throw LanguageFileError(
            QStringLiteral("Language file %1 must contain one JSON object.").arg(path));

    LanguageData data;
    data.reserve(document.size());
    for (auto it = document.begin(); it != document.end(); ++it) {
        const QString key = qs(it.key());
        if (!it.value().is_string())
            throw LanguageFileError(
                QStringLiteral("Language key %1 in %2 has non-string value type %3.")
                    .arg(quoted(key), path, QString::fromLatin1(it.value().type_name())));
        data.emplace_back(key, json_string(it.value()));
    }
    return data;
}

LanguageData strict_load_json_object(const QString& path) {
    QByteArray bytes;
    // Read failures become LanguageFileError because that is the type set_language catches for its
    // fallback.
    try {
        bytes = read_regular_file(path, JSON_FILE_SIZE_LIMIT);
    } catch (const FileReadError& e) {
        throw LanguageFileError(
            QStringLiteral("Could not read language file %1: %2").arg(path, e.reason()));
    }
    return parse_language_text(bytes, path);
}

LanguageData load_language_data(const QString& code) {
    const QString path = get_language_path(code);
    if (!QFileInfo::exists(path))
        throw LanguageFileError(QStringLiteral("Language file does not exist: ") + path);
    return strict_load_json_object(path);
}

QList<LanguageChoice> get_language_choices() {
    QList<LanguageChoice> choices;
    for (const LanguageInfo& language : LANGUAGE_OPTIONS) {
        const QString code = language.code.toString();
        // English is listed without a file test, since set_language throws when its file cannot be
        // loaded.
        if (code != ENGLISH && !QFileInfo::exists(get_language_path(code)))
            continue;
        const QString name = language.name.toString();
        choices.append({code, name, name, true});
    }
    return choices;
}

LanguageService::LanguageService() {
    set_language(ENGLISH);
}

void LanguageService::set_language(const QString& code) {
    const QString normalized = normalize_language_code(code);
    // Filled aside and moved into the members last, so a throw leaves the previous language and
    // texts untouched.
    QHash<QString, QString> texts;
    try {
        for (auto& [key, text] : load_language_data(ENGLISH))
            texts.insert(key, text);
    } catch (const LanguageFileError& e) {
        throw LanguageFileError(QStringLiteral("English language file is invalid. Fix "
                                               "app/language/en.json before starting the app. ") +
                                e.message());
    }
    // Each file is parsed completely before its first insert, so a refused one leaves no partial
    // mix over the English texts.
    if (normalized != ENGLISH) {
        try {
            // Keys the language lacks keep their English text.
            for (auto& [key, text] : load_language_data(normalized))
                texts.insert(key, text);
        } catch (const LanguageFileError& e) {
            print_warning(QStringLiteral("WARNING: Could not load language %1; falling back to "
                                         "English. %2")
                              .arg(quoted(normalized), e.message()));
        }
    }
    // The requested code is stored even after a fallback, so language_code() may name a language
    // whose texts are not in use.
    language_code_ = normalized;
    translations_ = std::move(texts);
}

QString LanguageService::text(const QString& key, const QVariantMap& values) const {
    const QString value = translations_.value(key, key);
    // Without values the text is returned as stored, with any placeholder fields left in it.
    if (values.isEmpty())
        return value;
    try {
        return fill_placeholders(value, values);
    } catch (const Error& e) {
        print_warning(QStringLiteral("WARNING: Could not format translation key %1 with values "
                                     "%2: %3")
                          .arg(quoted(key), values_text(values), e.message()));
        return value;
    }
}

LanguageService& language_service() {
    // Built on the first call. If the constructor throws, the object does not exist yet and the
    // next call tries again.
    static LanguageService service;
    return service;
}

QString t(const QString& key, const QVariantMap& values) {
    return language_service().text(key, values);
}

// The code is compared exactly, so a subtagged one such as "fr-CA" gets the plain colon.
QString label_colon() {
    // French typography sets a (no-break) space before the colon.
    return language_service().language_code() == QLatin1String("fr") ? QStringLiteral("\u00A0:")
                                                                     : QStringLiteral(":");
}

} // namespace vq
