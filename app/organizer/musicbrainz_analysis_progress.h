#pragma once

#include <QMetaType>
#include <QString>
#include <functional>
#include <optional>

// Where a MusicBrainz analysis run stands: sent by the preview run as it goes and passed on to
// the Library Organizer page by the analysis worker.
namespace vq {

struct MusicBrainzAnalysisProgress {
    QString phase; // "started", "parsing", "lookup", "row_completed" or "finished"
    int scanned = 0;
    int completed = 0;
    int target = 0;
    int candidate_pool = 0;
    // The file under way, and the hypothesis looked up or the row's choice.
    QString filename;
    QString artist;
    QString title;
    QString direction;
    // The statuses of the rows completed so far.
    int auto_safe = 0;
    int needs_review = 0;
    int skipped = 0;
    // The completed row's resolver status, on "row_completed" only.
    std::optional<QString> result;

    bool operator==(const MusicBrainzAnalysisProgress&) const = default;
};

using MusicBrainzAnalysisProgressCallback = std::function<void(const MusicBrainzAnalysisProgress&)>;

} // namespace vq

// The analysis worker hands it to the page through a queued signal.
Q_DECLARE_METATYPE(vq::MusicBrainzAnalysisProgress)
