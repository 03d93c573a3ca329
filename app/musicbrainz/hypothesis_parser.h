#pragma once

#include "app/core/json_text.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// Turns one indexed file into ordered artist/title guesses from its name, its folders and the
// texts inside the MIDI file. Sends and stores nothing; odd input gives fewer guesses, never an
// error.
namespace vq {

struct FilenameHypothesis {
    QString direction; // ARTIST_TITLE, TITLE_ARTIST, FOLDER_ARTIST_TITLE or TITLE_ONLY
    QString artist_candidate;
    QString title_candidate;
    QString reason;

    bool operator==(const FilenameHypothesis&) const = default;
};

using FilenameHypotheses = std::vector<FilenameHypothesis>;

// Reads the metadata record of one MIDI file (the extractor's map: `track_names`, `text_events`,
// `copyright`, `lyrics`, ...). May throw; a throw counts as a file without texts.
using MidiMetadataReader = std::function<Json(const QString& file_path)>;

struct ArtistTitleSplit {
    QString left, right, delimiter;
};
struct CompactHyphenSplit {
    QString left, right;
};

std::optional<ArtistTitleSplit> split_filename_artist_title_stem(const QString& stem);
std::optional<CompactHyphenSplit> split_compact_hyphen_stem_once(const QString& stem);

// Cleans both candidates, then appends unless the pair is invalid or `list` already holds the
// same direction with the same case-folded artist and title.
void add_hypothesis_if_valid(FilenameHypotheses& list, const QString& direction,
                             const QString& artist_candidate, const QString& title_candidate,
                             const QString& reason);

// The strategies.
FilenameHypotheses parse_delimiter_filename_hypotheses(const QString& stem);
FilenameHypotheses parse_compact_hyphen_filename_hypotheses(
    const QString& stem,
    const QString& source_label = QStringLiteral("Filename compact-hyphen strategy"));
FilenameHypotheses parse_parenthesized_artist_prefix_hypotheses(const QString& stem);
FilenameHypotheses parse_midi_metadata_hypotheses(const QString& file_path,
                                                  const MidiMetadataReader& read_metadata);
FilenameHypotheses parse_by_artist_folder_hypotheses(const QString& filename,
                                                     const QString& file_path);
FilenameHypotheses parse_title_only_filename_hypotheses(const QString& stem);

// At most COMPACT_HYPHEN_METADATA_TEXT_LIMIT distinct usable texts of a supported, existing file.
QStringList iter_midi_metadata_candidate_texts(const QString& file_path,
                                               const MidiMetadataReader& read_metadata);
// The cleaned folder name right below the first folder called "by artist"; empty when none or
// generic.
QString extract_by_artist_folder_artist(const QString& file_path);

// `filename` is the file's name, `file_path` its full path (empty: no MIDI text and folder
// strategies). The MIDI file is read once whenever it exists and has a supported suffix.
FilenameHypotheses parse_file_hypotheses(const QString& filename, const QString& file_path,
                                         const MidiMetadataReader& read_metadata);

} // namespace vq
