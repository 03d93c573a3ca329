#pragma once

#include "app/shell/language_service.h"

#include <QString>
#include <iostream>
#include <string>
#include <vector>

// Operations on the language files outside the running application: validation of every file
// against English and the safe update of keys in one file, each also a command-line operation.
namespace vq {

struct LanguageValidationIssue {
    QString language_code;
    QString key; // empty for file-level issues
    // invalid_format_string, missing_key, extra_key, placeholder_mismatch, load_error or
    // missing_language_file
    QString issue_type;
    QString message;

    bool operator==(const LanguageValidationIssue&) const = default;
};

struct LanguageValidationReport {
    int checked_files = 0; // the files that loaded
    std::vector<LanguageValidationIssue> issues;

    bool ok() const { return issues.empty(); }
};

// Malformed texts in map order; then, with a reference, missing keys, extra keys and
// placeholder mismatches, each in code-point order of the keys.
std::vector<LanguageValidationIssue>
validate_language_data(const QString& language_code, const LanguageData& data,
                       const LanguageData* reference_data = nullptr);
// English without reference, then every other file of the language folder against English.
LanguageValidationReport validate_language_files(bool include_missing_supported = false);
void print_validation_report(const LanguageValidationReport& report, std::ostream& out);

// Adds or replaces keys (trimmed) in one file and returns its path. Refuses, leaving the file
// untouched, an empty key and a result with malformed texts or, for a language other than
// English, placeholders that differ from English.
QString safe_update_language_keys(const QString& language_code, const LanguageData& updates,
                                  bool create_if_missing = false);
// Writes <file>.tmp durably, checks that it reads back as `data`, then renames it over the
// file. A failed check leaves the temporary file beside the file.
void atomic_write_language_data(const QString& language_code, const LanguageData& data);

// Command-line operations over the arguments after the program name. Exit status 0 on success,
// 1 on a failed validation or a refused update, 2 for wrong arguments.
int main_validate(const std::vector<std::string>& arguments, std::ostream& out = std::cout,
                  std::ostream& err = std::cerr);
int main_update_key(const std::vector<std::string>& arguments, std::ostream& out = std::cout,
                    std::ostream& err = std::cerr);

} // namespace vq
