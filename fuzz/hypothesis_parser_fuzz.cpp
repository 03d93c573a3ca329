// Runs every text rule of the hypothesis parser and the lookup text forms on arbitrary names.
#include "app/musicbrainz/hypothesis_evaluation.h"
#include "app/musicbrainz/hypothesis_parser.h"
#include "app/musicbrainz/hypothesis_parser_rules.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // fromUtf8 puts replacement characters in place of invalid bytes, so any input gives a text,
    // and an empty input an empty one. Nothing is caught below: an exception from any rule ends
    // the run.
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Slashes in the text add folder levels to the path.
    const QString path = QStringLiteral("/music/By Artist/") + text + QStringLiteral("/x.mid");
    vq::parse_file_hypotheses(text + QStringLiteral(".mid"), path, {});
    vq::parse_delimiter_filename_hypotheses(text);
    vq::parse_compact_hyphen_filename_hypotheses(text);
    vq::parse_parenthesized_artist_prefix_hypotheses(text);
    vq::parse_title_only_filename_hypotheses(text);
    vq::normalize_metadata_text_candidate(text);
    vq::generate_recording_title_lookup_variants(text);
    vq::generate_artist_query_variants(text);
    vq::build_recording_lookup_key(text, text, text);
    // Compares the text with its own first half; one character is compared with an empty text.
    vq::similarity_ratio(text, text.left(text.size() / 2));
    return 0;
}
