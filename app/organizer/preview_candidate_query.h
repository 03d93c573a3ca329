#pragma once

#include "app/database/sql.h"
#include "app/musicbrainz/preview_candidate_priority.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// The candidate query of the preview run, read in windows: the indexed MIDI files not yet
// settled by stored analysis rows, organizer actions or user corrections, never-analysed files
// first, then by path and name in SQLite's NOCASE order, then by id.
//
// The settled files are read once into sets and the MIDI files are streamed past a buffer that
// keeps only the window's rows, so a window costs one pass over the index and memory for about
// one window, instead of subqueries per file and a sort of every candidate.
namespace vq {

class DatabaseManager;

struct PreviewCandidateRow {
    PreviewCandidate candidate;
    // A successful copy action names the file: only then can the copy guard drop it.
    bool has_copy_record = false;
};

class PreviewCandidateQuery {
public:
    // `source_root` empty: every indexed file.
    PreviewCandidateQuery(DatabaseManager& database, const QString& source_root, int window_rows);

    // The next rows in order, at most `window_rows`; empty once exhausted.
    std::vector<PreviewCandidateRow> next_window();
    bool exhausted() const { return exhausted_; }

private:
    void load_settled_files();

    DatabaseManager& database_;
    QString source_root_;
    int window_rows_;
    bool exhausted_ = false;
    bool loaded_ = false;
    // The order key of the last row handed out: has_previous_preview, then the path, the name
    // and the id as SQLite's NOCASE compares them, in one byte string.
    std::optional<QByteArray> after_;
    QSet<QByteArray> analysed_, settled_, copied_ids_, copied_paths_;
};

} // namespace vq
