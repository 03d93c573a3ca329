#pragma once

#include "app/core/errors.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantMap>
#include <array>
#include <utility>
#include <vector>

// The interface texts of the running program: one JSON language file per language code in
// <program folder>/app/language, English first and as the fallback of every other language.
namespace vq {

// The refusal of a language-file operation.
class LanguageFileError : public Error {
public:
    explicit LanguageFileError(const QString& message) : Error("LanguageFileError", message) {}
};

// The keys and texts of one language file, in file order.
using LanguageData = std::vector<std::pair<QString, QString>>;

struct LanguageInfo {
    QStringView code;
    QStringView name; // in English
};

inline constexpr std::array<LanguageInfo, 15> SUPPORTED_LANGUAGES{{
    {u"en", u"English"},
    {u"nl", u"Dutch"},
    {u"de", u"German"},
    {u"fr", u"French"},
    {u"es", u"Spanish"},
    {u"ru", u"Russian"},
    {u"ar", u"Arabic"},
    {u"zh-Hans", u"Chinese Simplified"},
    {u"it", u"Italian"},
    {u"pt", u"Portuguese"},
    {u"tr", u"Turkish"},
    {u"pl", u"Polish"},
    {u"uk", u"Ukrainian"},
    {u"ja", u"Japanese"},
    {u"ko", u"Korean"},
}};

inline constexpr std::array<QStringView, 5> RELEASE_LANGUAGE_CODES{u"de", u"en", u"es", u"fr",
                                                                   u"nl"};

// The supported languages that are release languages, in the order of SUPPORTED_LANGUAGES.
extern const std::vector<LanguageInfo> LANGUAGE_OPTIONS;

// Trimmed; "zh" becomes "zh-Hans" and an empty code "en".
QString normalize_language_code(const QString& code);
// Two or three letters, then any number of "-" subtags of two to eight letters or digits. A
// code becomes a file name, so nothing else is let near the file system.
bool is_language_code(const QString& code);

QString get_language_dir();
// The file of the normalized code; throws LanguageFileError for a code that is not a language
// code.
QString get_language_path(const QString& code);

// The strict rules for the bytes of a language file named `path`: UTF-8, one JSON object that
// begins at the first byte, only blanks and line breaks after it, text values only. Throws
// LanguageFileError naming `path`.
LanguageData parse_language_text(const QByteArray& bytes, const QString& path);
// Reads and parses a language file by the strict rules.
LanguageData strict_load_json_object(const QString& path);
// Refuses a code without a file ("Language file does not exist: ..."), then loads strictly.
LanguageData load_language_data(const QString& code);

// One language the settings form offers.
struct LanguageChoice {
    QString code;
    QString name;  // in English
    QString label; // what the form shows: the English name
    bool available = true;
};

// The languages the settings form offers: English always, the other release languages when
// their file exists.
QList<LanguageChoice> get_language_choices();

class LanguageService {
public:
    // Selects English; throws LanguageFileError when the English file is missing or invalid.
    LanguageService();

    // English is loaded strictly every time and its failure throws; any other language that
    // cannot be loaded prints one warning line and leaves the English texts in use.
    void set_language(const QString& code);
    // The text of `key` in the selected language, else in English, else the key itself. With
    // named values its fields are filled; when that fails a warning line is printed and the
    // unfilled text returned.
    QString text(const QString& key, const QVariantMap& values = {}) const;

    const QString& language_code() const { return language_code_; }
    const QHash<QString, QString>& translations() const { return translations_; }

private:
    QString language_code_;
    QHash<QString, QString> translations_;
};

// The process-wide service, created with English selected on first use (GUI thread only).
LanguageService& language_service();

QString t(const QString& key, const QVariantMap& values = {});

// The colon that ends a label in front of its value, as the selected language writes it.
QString label_colon();

} // namespace vq
