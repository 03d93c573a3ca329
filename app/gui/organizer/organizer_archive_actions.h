#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vq {

class LibraryOrganizerWidget;
struct MidiArchiveFileRecord;
struct SourceArchiveCandidate;

// The MIDI Archive entries: the archive candidates and moving them, the archive files with
// their ticks and deleting the ticked ones. Moving (with reading its candidates before the
// question and after the run) and deleting (with reading the archive again) run on a worker
// thread.
class OrganizerArchiveActions {
public:
    explicit OrganizerArchiveActions(LibraryOrganizerWidget& page) : page_(page) {}

    // Both read on a worker while the page is busy.
    void show_midi_archive_files();
    void show_verified_source_archive_candidates();
    void archive_verified_source_files();
    void delete_selected_midi_archive_files();

    QStringList get_selected_midi_archive_file_paths() const;
    int get_selected_midi_archive_file_count() const;
    void set_all_midi_archive_file_selection(bool selected);
    void handle_archive_select_all_changed(bool selected) {
        set_all_midi_archive_file_selection(selected);
    }

private:
    // The settings value without surrounding white space.
    QString archive_root() const;
    // Fill their views with the rows read; return how many there are.
    int populate_archive_files(const std::vector<MidiArchiveFileRecord>& files);
    int populate_archive_candidates(const std::vector<SourceArchiveCandidate>& candidates);
    // Asks whether to move the run's share of the `total` candidates, then moves them.
    void confirm_and_archive(const QString& root, int total);
    void show_source_archive_failure(const QString& text);
    // A finished run's outcome, followed by why its list could not be read again, if so.
    void show_run_outcome(const QString& outcome_text, const std::optional<QString>& reread_error);

    LibraryOrganizerWidget& page_;
};

} // namespace vq
