/*
 * Checks the configured folders at startup and compares the source folder with the index.
 * probe_midi_folder looks at one folder within limits and sets its flags, counts and status word;
 * source_index_state and organized_state turn a probe into a status and a display text, and
 * derive_overall reduces those to one word. get_startup_reconciliation_summary runs these steps in
 * that order, since each reads what the earlier ones stored. The status words are compared as
 * plain text across the functions, so a changed word must change everywhere.
 */
#include "app/source/startup_reconciliation_service.h"

#include "app/core/errors.h"
#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/shell/path_normalization_service.h"
#include "app/shell/settings_keys.h"
#include "app/source/file_scanner_service.h"
#include "app/source/scan_ingest_service.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace vq {

namespace {

QString errno_text(int err, const QByteArray& path) {
    // The last two texts go in with one call, so a path that itself contains "%3" is not filled in
    // a second time. ENOENT on /music gives "[Errno 2] No such file or directory: '/music'" in an
    // English locale.
    return QStringLiteral("[Errno %1] %2: '%3'")
        .arg(err)
        .arg(QString::fromLocal8Bit(std::strerror(err)), QString::fromUtf8(path));
}

// Visits entries as the ingest's scanner lists them until a limit is reached, so that names the
// index cannot hold are neither counted nor entered here either.
void walk_with_limits(const QString& root, StartupFolderProbe& probe, qint64 midi_limit,
                      qint64 entry_limit) {
    FileScannerService::walk_listing(root, [&](const QString& folder, const ListedEntry& entry) {
        ++probe.entries_seen;
        // The entry that reaches the limit is counted but not looked at: with a limit of 1000 the
        // walk examines at most 999 entries. The flag is set even if that entry was the last one.
        if (probe.entries_seen >= entry_limit) {
            probe.entry_scan_limited = true;
            return false;
        }
        if (entry.error != 0) {
            // Only the first failure is kept, and the walk goes on, so one unreadable entry does
            // not hide the files beside it.
            if (probe.first_error.isEmpty())
                probe.first_error =
                    errno_text(entry.error, folder.toUtf8() + '/' +
                                                QByteArray(entry.raw_name.data(),
                                                           qsizetype(entry.raw_name.size())));
            return true;
        }
        if (entry.kind != ListedEntry::Kind::SupportedFile)
            return true;
        ++probe.midi_file_count;
        // The flag means "at least this many": with a limit of 5000, a folder of exactly 5000
        // files sets it just as one of 8000 does.
        if (probe.midi_file_count >= midi_limit) {
            probe.midi_count_limited = true;
            return false;
        }
        return true;
    });
}

// The words are read as Latin-1, so they must not hold characters beyond it.
QString counted(qint64 n, const char* words) {
    return format_count(n) + u' ' + QString::fromLatin1(words);
}

using StatusAndDisplay = std::pair<QString, QString>;

// The folder problems that the source and the Organized Library report alike.
std::optional<StatusAndDisplay> folder_problem(const StartupFolderProbe& p) {
    // The order matters. The probe returns at the first obstacle and leaves the later flags false,
    // so an unconfigured folder would also pass for a missing one if that were tested first.
    if (!p.configured)
        return StatusAndDisplay{"not_configured", "Not configured"};
    if (!p.exists)
        return StatusAndDisplay{"folder_missing", "Folder missing"};
    if (!p.is_directory)
        return StatusAndDisplay{"not_directory", "Not a folder"};
    if (p.status == QLatin1String("unreadable"))
        return StatusAndDisplay{"folder_unreadable", "Folder could not be read"};
    return std::nullopt;
}

// Compares the probe with n, the number of indexed files. The first matching case wins, so the
// plain "indexed" is left for a walk that ended by itself and found between 1 and n files.
StatusAndDisplay source_index_state(const StartupFolderProbe& p, qint64 n) {
    if (auto problem = folder_problem(p))
        return *problem;
    // Finding nothing proves the folder empty only if the walk was not cut short by the entry
    // limit.
    if (p.midi_file_count == 0 && !p.entry_scan_limited)
        return n > 0 ? StatusAndDisplay{"indexed_but_no_files_detected",
                                        counted(n, "indexed; no files detected now")}
                     : StatusAndDisplay{"empty", "No source MIDI/KAR detected"};
    // Also reached when the entry limit ended the walk before any file was found.
    if (n == 0)
        return {"index_needed", "Index needed"};
    // The count is capped, so it can prove that files are missing from the index but not that the
    // index is complete. With a limit of 5000 and 8000 files present, 3000 indexed gives
    // update_needed, while 6000 indexed falls through to the large folder case.
    if (p.midi_file_count > n)
        return {"update_needed", counted(n, "indexed; update needed")};
    if (p.midi_count_limited)
        return {"indexed_large_folder_detected", counted(n, "indexed; large folder quick check")};
    if (p.entry_scan_limited)
        return {"indexed_quick_check_limited", counted(n, "indexed; quick check limited")};
    return {"indexed", counted(n, "indexed")};
}

// No index is consulted here; files found on disk are enough for the library to count as present.
StatusAndDisplay organized_state(const StartupFolderProbe& p) {
    if (auto problem = folder_problem(p))
        return *problem;
    if (p.midi_file_count > 0)
        return {"physical_library_found", format_folder_probe_for_user(p)};
    if (p.entry_scan_limited)
        return {"quick_check_limited", "Quick check limited"};
    return {"empty", "No Organized Library files detected"};
}

QString derive_overall(const StartupReconciliationSummary& s) {
    // Holds words from both source_index_state and organized_state; folder_problem supplies the
    // ones they share.
    static const QStringList attention = {"index_needed", "not_directory", "update_needed",
                                          "folder_missing", "folder_unreadable"};
    if (attention.contains(s.source_index_status) || attention.contains(s.organized_status))
        return QStringLiteral("needs_attention");
    // These two folders are judged by their probe alone. Leaving them unconfigured or empty is no
    // reason for attention.
    if (s.generated_files_folder.needs_attention() || s.midi_archive_folder.needs_attention())
        return QStringLiteral("needs_attention");
    // One configured main folder is enough to get past first-run setup.
    if (s.source_index_status == QLatin1String("not_configured") &&
        s.organized_status == QLatin1String("not_configured"))
        return QStringLiteral("setup_needed");
    return QStringLiteral("ready");
}

qint64 count_indexed_source_files(DatabaseManager& database, const StartupFolderProbe& probe) {
    // Without an existing directory there is nothing to compare, so the database is not asked.
    if (!probe.configured || !probe.exists || !probe.is_directory)
        return 0;
    // A failed query must not stop the startup check; the folder results are still worth showing.
    try {
        return ScanIngestService(database).count_indexed_files_for_directory(
            expand_user(probe.normalized_path));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// An empty or unconfigured folder needs no attention, but a walk that hit its entry limit without
// finding a file does, because nothing could be confirmed.
bool StartupFolderProbe::needs_attention() const {
    return status == QLatin1String("missing") || status == QLatin1String("unreadable") ||
           status == QLatin1String("not_directory") ||
           status == QLatin1String("scan_limited_no_midi_found_yet");
}

StartupFolderProbe probe_midi_folder(const QString& folder_text, qint64 midi_count_limit,
                                     qint64 entry_scan_limit) {
    StartupFolderProbe probe;
    probe.configured_path = strip(folder_text);
    // Blank text, or text of spaces only, means that no folder was chosen.
    if (probe.configured_path.isEmpty()) {
        probe.status = QStringLiteral("not_configured");
        return probe;
    }
    probe.configured = true;
    probe.normalized_path = normalize_user_path_text(probe.configured_path);
    // "/" normalizes to an empty text; the folder meant is still the root.
    const QString folder =
        probe.normalized_path.isEmpty() ? QStringLiteral("/") : expand_user(probe.normalized_path);
    const QByteArray native = folder.toUtf8();
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
        const int err = errno;
        // ENOTDIR means that a part of the path before the last is not a folder, so the path
        // cannot exist. Other errors, such as a denied permission, leave open whether it does and
        // are kept in first_error.
        if (err == ENOENT || err == ENOTDIR) {
            probe.status = QStringLiteral("missing");
        } else {
            probe.first_error = errno_text(err, native);
            probe.status = QStringLiteral("unreadable");
        }
        return probe;
    }
    probe.exists = true;
    if (!S_ISDIR(status.st_mode)) {
        probe.status = QStringLiteral("not_directory");
        return probe;
    }
    probe.is_directory = true;
    // Listing a folder takes read permission, and reaching its entries takes search permission. If
    // either is lacking, the walk is not started.
    if (::access(native.constData(), R_OK | X_OK) != 0 && probe.first_error.isEmpty())
        probe.first_error = errno_text(errno, native);
    else
        walk_with_limits(folder, probe, midi_count_limit, entry_scan_limit);
    // An error decides the status only when no file was found: a folder with 12 files and one
    // unreadable subfolder is still has_midi_files. With no file found, an error outranks a
    // reached entry limit.
    if (!probe.first_error.isEmpty() && probe.midi_file_count == 0)
        probe.status = QStringLiteral("unreadable");
    else if (probe.midi_file_count > 0)
        probe.status = QStringLiteral("has_midi_files");
    else if (probe.entry_scan_limited)
        probe.status = QStringLiteral("scan_limited_no_midi_found_yet");
    else
        probe.status = QStringLiteral("empty");
    return probe;
}

QString format_folder_probe_for_user(const StartupFolderProbe& probe) {
    if (!probe.configured)
        return QStringLiteral("Not configured");
    if (!probe.exists)
        return QStringLiteral("Folder missing");
    if (!probe.is_directory)
        return QStringLiteral("Not a folder");
    if (probe.status == QLatin1String("unreadable"))
        return QStringLiteral("Folder could not be read");
    // The "+" marks a count that stopped at its limit and is therefore a lower bound.
    if (probe.midi_file_count > 0)
        return format_count(probe.midi_file_count) +
               (probe.midi_count_limited ? QStringLiteral("+") : QString()) +
               QStringLiteral(" MIDI/KAR detected");
    if (probe.entry_scan_limited)
        return QStringLiteral("No MIDI/KAR detected in the quick check");
    return QStringLiteral("No MIDI/KAR detected");
}

StartupReconciliationSummary get_startup_reconciliation_summary(DatabaseManager& database,
                                                                const Json& settings) {
    StartupReconciliationSummary s;
    s.source_folder = probe_midi_folder(setting_text(settings, MIDI_SOURCE_ROOT_KEY));
    s.organized_folder =
        probe_midi_folder(setting_text(settings, ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY));
    // The dashboard gets only the status word of these two folders, so the smaller limits suffice.
    s.generated_files_folder =
        probe_midi_folder(setting_text(settings, GENERATED_FILES_ROOT_KEY),
                          SECONDARY_MIDI_COUNT_LIMIT, SECONDARY_ENTRY_SCAN_LIMIT);
    s.midi_archive_folder =
        probe_midi_folder(setting_text(settings, MIDI_ARCHIVE_ROOT_KEY), SECONDARY_MIDI_COUNT_LIMIT,
                          SECONDARY_ENTRY_SCAN_LIMIT);
    // Needs the finished probe of the source folder, and the status below needs this count.
    s.source_indexed_count = count_indexed_source_files(database, s.source_folder);
    s.source_physical_display = format_folder_probe_for_user(s.source_folder);
    std::tie(s.source_index_status, s.source_index_display) =
        source_index_state(s.source_folder, s.source_indexed_count);
    std::tie(s.organized_status, s.organized_physical_display) =
        organized_state(s.organized_folder);
    // Must come after both status words are set; it would otherwise judge empty texts.
    s.overall_status = derive_overall(s);
    return s;
}

QString summarize_startup_check_for_splash(const StartupReconciliationSummary& s) {
    const bool index_needed = s.source_index_status == QLatin1String("index_needed");
    const bool library_found = s.organized_status == QLatin1String("physical_library_found");
    // Tested before the overall status, because index_needed itself makes that needs_attention and
    // the splash would then never name the folders found.
    if (index_needed && library_found)
        return QStringLiteral("Existing source and Organized Library folders found.");
    if (index_needed)
        return QStringLiteral("Existing source MIDI folder found.");
    if (library_found)
        return QStringLiteral("Existing Organized Library folder found.");
    if (s.overall_status == QLatin1String("needs_attention"))
        return QStringLiteral("Configured library folders need attention.");
    if (s.overall_status == QLatin1String("setup_needed"))
        return QStringLiteral("First-run setup is ready.");
    return QStringLiteral("Configured library folders checked.");
}

DashboardSourceState StartupReconciliationSummary::to_dashboard_dict() const {
    // Designated initializers must follow the order in which DashboardSourceState declares its
    // fields.
    return {
        .source_root_configured = source_folder.configured,
        .source_root_exists = source_folder.exists,
        .source_physical_midi_files_detected = source_folder.midi_file_count,
        .source_physical_count_limited = source_folder.midi_count_limited,
        .source_entries_scan_limited = source_folder.entry_scan_limited,
        .source_indexed_files = source_indexed_count,
        .source_index_status = source_index_status,
        .source_index_display = source_index_display,
        .source_physical_display = source_physical_display,
        .organized_reconciliation_status = organized_status,
        .organized_physical_display = organized_physical_display,
        .startup_reconciliation_status = overall_status,
        .startup_source_folder_status = source_folder.status,
        .startup_organized_folder_status = organized_folder.status,
        .startup_generated_files_folder_status = generated_files_folder.status,
        .startup_midi_archive_folder_status = midi_archive_folder.status,
    };
}

} // namespace vq
