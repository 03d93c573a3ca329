/*
 * Checks the program folder, its files, the language files, the database and the playback
 * settings, and prints the outcome. The checks append to one shared list, whose order is the order
 * of the printed lines. A failed finding does not end the series; it only turns the exit status to
 * 1.
 */
#include "app/maintenance/project_health_check.h"

#include "app/core/errors.h"
#include "app/core/json_text.h"
#include "app/core/path_text.h"
#include "app/core/platform.h"
#include "app/core/program_paths.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/maintenance/database_health.h"
#include "app/playback/fluidsynth_launcher.h"
#include "app/shell/language_file_service.h"
#include "app/shell/settings_keys.h"
#include "app/shell/settings_store.h"

#include <QFileInfo>
#include <algorithm>

namespace vq {

namespace {

// What start-up and the maintenance tab read below the program folder.
const char* const PROGRAM_FILES[] = {
    "app/language/en.json",  "data/app-icon.png",      "data/splash-dark.png",
    "data/splash-light.png", "data/app-hero-logo.png", "scripts/validate_language_files",
};

// Adds a finding for present files too, so the output shows each path looked at. A folder with the
// right name counts as missing, because isFile() is false for it.
void check_program_files(std::vector<HealthFinding>& findings) {
    for (const char* relative : PROGRAM_FILES) {
        const QString path = path_join(program_folder(), QString::fromUtf8(relative));
        const bool present = QFileInfo(path).isFile();
        findings.push_back({present, QStringLiteral("program file"),
                            path + (present ? QString() : QStringLiteral(" is missing"))});
    }
}

// Gives a single finding with the number of files when all is well, otherwise one finding per
// issue and no count.
void check_language_files(std::vector<HealthFinding>& findings) {
    const LanguageValidationReport report = validate_language_files();
    if (report.ok()) {
        findings.push_back({true, QStringLiteral("language files"),
                            QStringLiteral("%1 checked, no issues").arg(report.checked_files)});
        return;
    }
    for (const LanguageValidationIssue& issue : report.issues)
        findings.push_back(
            {false, QStringLiteral("language file ") + issue.language_code, issue.message});
}

void check_database(std::vector<HealthFinding>& findings) {
    // Only looks: a missing database (and its folder) stays missing.
    DatabaseManager database(program_folder(), DatabaseFolder::LeaveMissing);
    const QString path = database.database_path();
    // Returns before a connection is opened on a file that is not there. Until the program's first
    // start creates the database, this finding fails and the exit status is 1.
    if (!QFileInfo(path).isFile()) {
        findings.push_back({false, QStringLiteral("database"),
                            path + QStringLiteral(" does not exist yet; the program creates it "
                                                  "when it starts")});
        return;
    }
    // A failed check does not throw here: it comes back with the status "error", so the detail
    // reads "Check failed" followed by the message in brackets.
    const DatabaseHealthSummary summary = get_database_health_summary(database);
    QString detail = path + QStringLiteral(": ") + summary.display();
    if (!summary.error_message.isEmpty())
        detail += QStringLiteral(" (") + summary.error_message + u')';
    findings.push_back({summary.ok(), QStringLiteral("database schema"), detail});
}

void check_playback(std::vector<HealthFinding>& findings) {
    const Json settings = load_settings();
    // Stripped first, so a setting of nothing but spaces counts as none chosen.
    const QString soundfont = strip(setting_text(settings, SOUNDFONT_PATH_KEY));
    if (soundfont.isEmpty())
        findings.push_back({false, QStringLiteral("SoundFont"),
                            QStringLiteral("none chosen; choose a SoundFont file in Settings")});
    else
        findings.push_back({QFileInfo(soundfont).isFile(), QStringLiteral("SoundFont"),
                            soundfont + (QFileInfo(soundfont).isFile()
                                             ? QString()
                                             : QStringLiteral(" is not a readable file"))});
    // Looked up even when no SoundFont is set, so one run reports both problems. The lookup then
    // gets nullopt instead of an empty path.
    const FluidsynthLookup lookup = get_fluidsynth_executable(
        platform_id(current_platform()),
        soundfont.isEmpty() ? std::nullopt : std::optional<QString>(soundfont));
    findings.push_back({lookup.executable.has_value(), QStringLiteral("FluidSynth"),
                        lookup.executable.value_or(QStringLiteral("not found"))});
}

} // namespace

std::vector<HealthFinding> check_project_health() {
    std::vector<HealthFinding> findings;
    findings.push_back(
        {QFileInfo(program_folder()).isDir(), QStringLiteral("program folder"), program_folder()});
    check_program_files(findings);
    check_language_files(findings);
    // Covers what get_database_health_summary does not catch itself, such as an exception while
    // the DatabaseManager is set up. It becomes a finding, and the playback check still runs.
    try {
        check_database(findings);
    } catch (const std::exception& e) {
        findings.push_back({false, QStringLiteral("database"), error_text(e)});
    }
    check_playback(findings);
    return findings;
}

// Both prefixes are five characters wide, so the subjects line up in a column.
QString format_health_finding(const HealthFinding& finding) {
    return (finding.ok ? QStringLiteral("OK   ") : QStringLiteral("FAIL ")) + finding.subject +
           QStringLiteral(": ") + finding.detail;
}

int main_check_project_health(const std::vector<std::string>& arguments, std::ostream& out,
                              std::ostream& err) {
    // Rejected before anything is checked, with the usage on the error stream, so status 2 never
    // comes with findings.
    if (!arguments.empty()) {
        err << "usage: check_project_health (takes no arguments)\n";
        return 2;
    }
    const std::vector<HealthFinding> findings = check_project_health();
    for (const HealthFinding& finding : findings)
        out << ss(format_health_finding(finding)) << '\n';
    // Worked out after the printing, so a failure early in the list does not cut the output short.
    // One failed finding among many is enough for 1.
    const bool all_hold =
        std::all_of(findings.begin(), findings.end(), [](const auto& f) { return f.ok; });
    return all_hold ? 0 : 1;
}

} // namespace vq
