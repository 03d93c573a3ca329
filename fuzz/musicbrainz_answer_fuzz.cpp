// Judges arbitrary bytes as MusicBrainz search answers: an unreadable shape must end as a
// vq::Error (stored as an ERROR lookup), never as a crash or another exception.
#include "app/core/errors.h"
#include "app/core/json_text.h"
#include "app/musicbrainz/musicbrainz_judging.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vq::Json answer;
    try {
        answer = vq::parse_json(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const vq::Error&) {
        return 0;
    }
    const QString text = QStringLiteral("Gloomy Pines");
    try {
        vq::choose_best_artist_match(text, text, answer);
    } catch (const vq::Error&) {
    }
    try {
        const vq::RecordingMatch match = vq::choose_best_recording_match(
            text, QStringLiteral("Blue Harbour"), QStringLiteral("gp-1"), answer);
        vq::get_recording_artist_credit_name(match.recording);
    } catch (const vq::Error&) {
    }
    return 0;
}
