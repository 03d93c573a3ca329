/*
 * Checks language files against English and updates single keys without exposing a half-written
 * file. Both command-line entry points go through run_command, which parses the arguments, runs
 * the operation and turns exceptions into an exit status. An update loads the file, merges the
 * changes in memory, validates the whole result and then writes through a temporary file, so a
 * refusal comes before anything is written. Validation of the folder collects its findings in a
 * report instead of stopping at the first.
 */
#include "app/shell/language_file_service.h"

#include "app/core/atomic_file.h"
#include "app/core/json_text.h"
#include "app/core/placeholder_text.h"
#include "app/core/text_rules.h"

#include <CLI/CLI.hpp>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

namespace vq {

namespace {

const QString ENGLISH = QStringLiteral("en");
const QString INVALID_FORMAT_STRING = QStringLiteral("invalid_format_string");
const QString PLACEHOLDER_MISMATCH = QStringLiteral("placeholder_mismatch");
const QString LOAD_ERROR = QStringLiteral("load_error");

// The keys that `keep` accepts, sorted by code point so that reports do not depend on the order of
// the file. QString's own comparison goes by UTF-16 units and would place characters beyond U+FFFF
// before some of those below it.
QStringList sorted_keys(const LanguageData& data, const std::function<bool(const QString&)>& keep) {
    QStringList keys;
    for (const auto& entry : data) {
        if (keep(entry.first))
            keys.append(entry.first);
    }
    std::sort(keys.begin(), keys.end(), code_point_less);
    return keys;
}

// Gives the validation quick lookups by key. Should a key occur twice, the later text replaces the
// earlier one.
QHash<QString, QString> texts_by_key(const LanguageData& data) {
    QHash<QString, QString> texts;
    for (const auto& [key, text] : data)
        texts.insert(key, text);
    return texts;
}

// ['count', 'path']
QString names_text(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(u'\'' + name + u'\'');
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// Codes of the regular files named <code>.json in the language folder, English left out.
QStringList other_language_codes() {
    QStringList codes;
    const QString suffix = QStringLiteral(".json");
    for (const QFileInfo& entry : QDir(get_language_dir()).entryInfoList(QDir::Files)) {
        const QString name = entry.fileName();
        // The comparison is case-sensitive: nl.json yields the code nl, while nl.JSON is passed
        // over.
        if (!name.endsWith(suffix))
            continue;
        const QString code = name.chopped(suffix.size());
        if (code != ENGLISH)
            codes.append(code);
    }
    std::sort(codes.begin(), codes.end(), code_point_less);
    return codes;
}

// Replaces a text in place, so an existing key keeps its position in the sequence; a new key goes
// to the end.
void set_text(LanguageData& data, const QString& key, const QString& text) {
    const auto existing = std::find_if(data.begin(), data.end(),
                                       [&](const auto& entry) { return entry.first == key; });
    if (existing != data.end())
        existing->second = text;
    else
        data.emplace_back(key, text);
}

// Throws for the first issue whose type is in `refusing_types` and lets the rest pass. This is how
// an update can succeed in a translation that still has missing or extra keys.
void refuse_on_first(const std::vector<LanguageValidationIssue>& issues, const QString& code,
                     const QSet<QString>& refusing_types) {
    for (const LanguageValidationIssue& issue : issues) {
        if (refusing_types.contains(issue.issue_type))
            throw LanguageFileError(QStringLiteral("%1 for %2:%3: %4")
                                        .arg(issue.issue_type, code, issue.key, issue.message));
    }
}

// The exception names the destination, the file the user knows, rather than the temporary one.
void rename_over(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw os_error(errno, to);
}

// Decodes strictly instead of replacing bad bytes, which would otherwise end up in a key or text.
// It is called inside the operation, after parsing, so undecodable bytes give exit status 1 and
// not 2.
QString argument_text(const std::string& argument, const char* what) {
    return decode_utf8_or_throw(QByteArray::fromStdString(argument), QString::fromLatin1(what));
}

// Parses the arguments and runs the operation: 2 for wrong arguments (after the parser's
// message and usage), 1 with the message on standard error for any failure of the operation.
int run_command(CLI::App& app, const std::vector<std::string>& arguments, std::ostream& out,
                std::ostream& err, const std::function<int()>& operation) {
    app.failure_message(CLI::FailureMessage::help);
    try {
        // CLI11 takes a vector of arguments from the back, so it must be handed over reversed:
        // "nl", "key", "value" is passed as "value", "key", "nl".
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as a ParseError, with exit code 0, and stays a success.
        // The parser's various other codes are folded into 2.
        return app.exit(e, out, err) == 0 ? 0 : 2;
    }
    try {
        return operation();
    } catch (const LanguageFileError& e) {
        err << e.what() << std::endl;
    } catch (const std::exception& e) {
        err << error_text(e).toStdString() << std::endl;
    }
    return 1;
}

} // namespace

// Reports problems and does not throw for them. The caller decides which issue types matter: the
// folder check reports them all, the update refuses on some.
std::vector<LanguageValidationIssue> validate_language_data(const QString& language_code,
                                                            const LanguageData& data,
                                                            const LanguageData* reference_data) {
    std::vector<LanguageValidationIssue> issues;
    for (const auto& [key, text] : data) {
        if (!is_well_formed_placeholder_text(text))
            issues.push_back({language_code, key, INVALID_FORMAT_STRING,
                              QStringLiteral("Translation contains invalid format braces.")});
    }
    // Without a reference the brace check is the whole validation; this is the case for English.
    if (!reference_data)
        return issues;

    const QHash<QString, QString> texts = texts_by_key(data);
    const QHash<QString, QString> reference = texts_by_key(*reference_data);
    // Missing keys come from walking the reference and extra keys from walking the data, so a key
    // cannot be in both groups. Keys present on both sides are left for the placeholder
    // comparison.
    for (const QString& key :
         sorted_keys(*reference_data, [&](const QString& k) { return !texts.contains(k); }))
        issues.push_back({language_code, key, QStringLiteral("missing_key"),
                          QStringLiteral("Translation key is missing compared with en.json.")});
    for (const QString& key :
         sorted_keys(data, [&](const QString& k) { return !reference.contains(k); }))
        issues.push_back({language_code, key, QStringLiteral("extra_key"),
                          QStringLiteral("Translation key does not exist in en.json.")});
    for (const QString& key :
         sorted_keys(data, [&](const QString& k) { return reference.contains(k); })) {
        // The filter above guarantees that both lookups find their key. With ['count'] expected
        // and ['n'] found, the message shows both lists.
        const QStringList expected = extract_placeholders(reference.value(key));
        const QStringList got = extract_placeholders(texts.value(key));
        if (expected != got)
            issues.push_back({language_code, key, PLACEHOLDER_MISMATCH,
                              QStringLiteral("Placeholder mismatch. Expected %1, got %2.")
                                  .arg(names_text(expected), names_text(got))});
    }
    return issues;
}

LanguageValidationReport validate_language_files(bool include_missing_supported) {
    LanguageValidationReport report;
    LanguageData english;
    try {
        english = strict_load_json_object(get_language_path(ENGLISH));
    } catch (const LanguageFileError& e) {
        report.issues.push_back({ENGLISH, QString(), LOAD_ERROR, e.message()});
        // Without English there is nothing to compare with, so the report ends here with
        // checked_files still 0.
        return report;
    }
    report.checked_files = 1;
    auto add = [&report](std::vector<LanguageValidationIssue> issues) {
        report.issues.insert(report.issues.end(), issues.begin(), issues.end());
    };
    add(validate_language_data(ENGLISH, english));

    // The codes are kept for the last step, which must know the files that were present.
    const QStringList codes = other_language_codes();
    for (const QString& code : codes) {
        LanguageData data;
        try {
            // The file was listed, so its own name is the path: no code rule applies here.
            data =
                strict_load_json_object(get_language_dir() + u'/' + code + QStringLiteral(".json"));
        } catch (const LanguageFileError& e) {
            report.issues.push_back({code, QString(), LOAD_ERROR, e.message()});
            // A file that does not load becomes one issue and is not counted in checked_files; the
            // remaining files are still checked.
            continue;
        }
        ++report.checked_files;
        add(validate_language_data(code, data, &english));
    }

    if (include_missing_supported) {
        for (const LanguageInfo& language : SUPPORTED_LANGUAGES) {
            const QString code = language.code.toString();
            // A file that exists but failed to load is in `codes` too, so it is not reported a
            // second time as missing.
            if (code == ENGLISH || codes.contains(code))
                continue;
            report.issues.push_back({code, QString(), QStringLiteral("missing_language_file"),
                                     QStringLiteral("Supported language file is not present: ") +
                                         get_language_path(code)});
        }
    }
    return report;
}

void print_validation_report(const LanguageValidationReport& report, std::ostream& out) {
    out << "Language files checked: " << report.checked_files << '\n';
    if (report.ok()) {
        out << "Language validation passed.\n";
    } else {
        out << "Language validation failed: " << report.issues.size() << " issue(s).\n";
        // An issue for a whole file has an empty key and prints as key=''. The four values are
        // filled in by a single arg() call, so a "%1" inside a key or message is not taken for a
        // place marker.
        for (const LanguageValidationIssue& issue : report.issues)
            out << ss(QStringLiteral("- [%1] %2 | key='%3' | %4")
                          .arg(issue.language_code, issue.issue_type, issue.key, issue.message))
                << '\n';
    }
    out.flush();
}

// Everything up to the last step works on a copy in memory, so an exception on the way leaves the
// file as it was.
QString safe_update_language_keys(const QString& language_code, const LanguageData& updates,
                                  bool create_if_missing) {
    // The path and the choice of rules below both depend on the normalized code: "zh" updates
    // zh-Hans.json and a blank code updates English.
    const QString code = normalize_language_code(language_code);
    const QString path = get_language_path(code);
    LanguageData data;
    // An existing file must load cleanly before it may be changed. A newly created one starts
    // empty and will hold just the given updates.
    if (QFileInfo::exists(path))
        data = strict_load_json_object(path);
    else if (!create_if_missing)
        throw LanguageFileError(QStringLiteral("Language file does not exist: ") + path);

    for (const auto& [raw_key, text] : updates) {
        // " menu.open " and "menu.open" are the same key, and of two such updates the later one
        // wins. The text itself is not trimmed.
        const QString key = strip(raw_key);
        if (key.isEmpty())
            throw LanguageFileError(QStringLiteral("Language key cannot be empty."));
        set_text(data, key, text);
    }

    if (code == ENGLISH) {
        // English is the reference, so its placeholders have nothing to agree with.
        refuse_on_first(validate_language_data(code, data), code, {INVALID_FORMAT_STRING});
    } else {
        const LanguageData english = load_language_data(ENGLISH);
        // The merged data is validated, not just the new keys: a placeholder mismatch already in
        // the file blocks an update of an unrelated key.
        refuse_on_first(validate_language_data(code, data, &english), code,
                        {INVALID_FORMAT_STRING, PLACEHOLDER_MISMATCH});
    }
    atomic_write_language_data(code, data);
    return path;
}

// The temporary file lies in the same folder as its target, so the rename stays within one file
// system.
void atomic_write_language_data(const QString& language_code, const LanguageData& data) {
    const QString path = get_language_path(language_code);
    const QString temp_path = path + QStringLiteral(".tmp");
    Json object = Json::object();
    // Assigning by key merges duplicates, so data holding a key twice would not match its
    // read-back below and would be refused.
    for (const auto& [key, text] : data)
        object[ss(key)] = ss(text);
    // Synced before it is read back, so the rename publishes a complete file.
    write_file_atomically(temp_path, QByteArray::fromStdString(json_pretty(object)));
    // This must come before the rename: until then the previous file is still in place.
    if (strict_load_json_object(temp_path) != data)
        throw LanguageFileError(
            QStringLiteral("Temporary language file verification failed for %1.").arg(temp_path));
    rename_over(temp_path, path);
    // Loads the published file once more for the exception it may throw; the result is dropped. By
    // now the former content has been replaced.
    strict_load_json_object(path);
}

// A failed validation still prints its report to `out`; `err` receives argument errors and
// exceptions.
int main_validate(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    CLI::App app("Validate Vorlaquinte language JSON files.", "validate_language_files");
    bool include_missing_supported = false;
    app.add_flag("--include-missing-supported", include_missing_supported,
                 "Also report supported languages whose JSON files do not exist yet.");
    // The lambda captures by reference because the parser fills the flag only inside run_command,
    // before the operation runs.
    return run_command(app, arguments, out, err, [&] {
        const LanguageValidationReport report = validate_language_files(include_missing_supported);
        print_validation_report(report, out);
        return report.ok() ? 0 : 1;
    });
}

int main_update_key(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
    CLI::App app("Safely add or update one key in a language JSON file.", "update_language_key");
    std::string language_code, key, value;
    bool create_if_missing = false;
    // Positional arguments are matched in the order they are added here, so the sequence of these
    // three calls is part of the command's interface.
    app.add_option("language_code", language_code,
                   "Language code, for example en, nl, de, fr, es, ar, ru, zh-Hans.")
        ->required();
    app.add_option("key", key, "Translation key to add or update.")->required();
    app.add_option("value", value, "Translation value. Use shell quoting for spaces or \\n.")
        ->required();
    app.add_flag("--create-if-missing", create_if_missing,
                 "Create the language JSON file when it does not exist yet.");
    return run_command(app, arguments, out, err, [&] {
        const QString code = argument_text(language_code, "the language code");
        const QString key_text = argument_text(key, "the key");
        const QString path = safe_update_language_keys(
            code, {{key_text, argument_text(value, "the value")}}, create_if_missing);
        // Shows the trimmed key, as it was stored, not as it was typed.
        out << "Updated '" << ss(strip(key_text)) << "' in " << ss(path) << std::endl;
        return 0;
    });
}

} // namespace vq
