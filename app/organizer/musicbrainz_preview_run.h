#pragma once

#include "app/musicbrainz/hypothesis_parser.h"
#include "app/musicbrainz/preview_candidate_priority.h"
#include "app/musicbrainz/resolver_preview_row.h"
#include "app/organizer/musicbrainz_analysis_progress.h"

#include <optional>
#include <stop_token>
#include <vector>

// The batch behind the Library Organizer's MusicBrainz analysis: picks the indexed files that
// still need an identity, most promising first, parses and evaluates each, and returns one row
// per examined file. Stores nothing; the stored rows of earlier runs decide what it leaves out.
namespace vq {

class DatabaseManager;
class MusicBrainzLookups;

// Rows one window of the candidate query reads: 6 x max_scan_rows within 5,000..50,000, and
// never fewer than max_scan_rows.
int preview_candidate_query_limit(int max_scan_rows);

// The metadata reader of the parser over real MIDI files.
MidiMetadataReader midi_file_metadata_reader();

class MusicBrainzPreviewRun {
public:
    // `lookups` and the reader are used on the calling thread only. A stop request ends the run
    // between files and before each lookup with InterruptedError.
    MusicBrainzPreviewRun(DatabaseManager& database, MusicBrainzLookups& lookups,
                          MidiMetadataReader read_metadata = midi_file_metadata_reader(),
                          std::stop_token stop = {});

    // Candidates in priority order, at most `max_scan_rows`. The query reads never-analysed
    // files first and reads further windows while too few survive the copy guard, so files
    // waiting anywhere in the index are found.
    std::vector<PreviewCandidate>
    get_filename_artist_title_candidates(int max_scan_rows,
                                         const std::optional<QString>& source_root = {});

    std::vector<MusicBrainzResolverPreviewRow> build_musicbrainz_resolver_preview(
        int max_candidates = 50, int max_scan_rows = 1000, bool force_refresh = false,
        const std::optional<QString>& source_root = {},
        const MusicBrainzAnalysisProgressCallback& progress_callback = {});

private:
    DatabaseManager& database_;
    MusicBrainzLookups& lookups_;
    MidiMetadataReader read_metadata_;
    std::stop_token stop_;
};

} // namespace vq
