/*
 * Judges a SoundFont twice: from its first twelve bytes before use, and from the synthesizer's
 * error output afterwards. The two functions share no state.
 */
#include "app/playback/soundfont_file_check.h"

#include "app/core/number_text.h"

#include <QFile>
#include <QtEndian>

namespace vq {

namespace {
constexpr qint64 RIFF_HEADER_SIZE = 12; // "RIFF", 32-bit little-endian size, form type
} // namespace

std::optional<QString> soundfont_header_problem(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read: ") + file.errorString();
    const QByteArray header = file.read(RIFF_HEADER_SIZE);
    // The length test comes first: a short read must not reach the form type at offset 8 or the
    // size field at offset 4.
    if (header.size() < RIFF_HEADER_SIZE || !header.startsWith("RIFF") ||
        header.mid(8, 4) != "sfbk")
        return QStringLiteral("it is not a SoundFont file (no RIFF \"sfbk\" header).");
    // The RIFF size field leaves out the first eight bytes, so a field of 100 declares a file of
    // 108. A file longer than declared is accepted.
    const qint64 declared = 8 + qFromLittleEndian<quint32>(header.constData() + 4);
    if (declared > file.size())
        return QStringLiteral("it is truncated: its header declares %1 bytes, the file holds %2.")
            .arg(format_count(declared), format_count(file.size()));
    return std::nullopt;
}

bool reports_soundfont_load_failure(const QString& error_output, const QString& soundfont) {
    const QString unidentified = QStringLiteral("Parameter '%1' not a SoundFont").arg(soundfont);
    // Both phrases must stand on one line, so words from unrelated messages do not combine into a
    // failure.
    for (const QString& line : error_output.split(u'\n')) {
        if (line.contains(QStringLiteral("Failed to load"), Qt::CaseInsensitive) &&
            line.contains(QStringLiteral("SoundFont"), Qt::CaseInsensitive))
            return true;
        if (line.contains(unidentified))
            return true;
    }
    return false;
}

} // namespace vq
