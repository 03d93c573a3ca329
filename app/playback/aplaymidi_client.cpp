/*
 * Runs aplaymidi as a short-lived child process to reach the ALSA sequencer. One run lists the
 * ports, and the parser picks a FluidSynth port from that text; another plays a generated MIDI
 * file into a port to silence it. The functions share no state: the caller passes in the
 * executable and the port. Each child that overruns its time limit is killed, and it is disposed
 * of before the function returns.
 */
#include "app/playback/aplaymidi_client.h"

#include "app/core/text_rules.h"
#include "app/core/child_process.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace vq {

namespace {
constexpr int AFTER_KILL_WAIT_MS = 1000;
}

std::optional<QString> find_aplaymidi_executable() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("aplaymidi"));
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

std::optional<QString> parse_fluidsynth_port(const QString& listing) {
    for (const QString& line : listing.split(u'\n')) {
        if (!line.contains(QStringLiteral("FLUID Synth")) || !line.contains(u':'))
            continue;
        // A line such as "128:0 FLUID Synth (4242)" gives "128:0", the form that aplaymidi takes
        // after -p.
        const QStringList tokens = split_whitespace(line);
        if (!tokens.isEmpty())
            return tokens.first();
    }
    return std::nullopt;
}

std::optional<QString> detect_fluidsynth_port(const QString& aplaymidi) {
    auto process = make_child_process();
    process->setProcessChannelMode(QProcess::MergedChannels);
    std::optional<QString> listing;
    if (start_child(*process, aplaymidi, {QStringLiteral("-l")})) {
        if (process->waitForFinished(PORT_LISTING_TIMEOUT_MS)) {
            // The text counts only after a normal exit with code 0, so a half-written listing or
            // an error text is never searched for a port.
            if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0)
                listing = QString::fromLocal8Bit(process->readAll());
        } else {
            process->kill();
            process->waitForFinished(AFTER_KILL_WAIT_MS);
        }
    }
    dispose_child(std::move(process));
    return listing ? parse_fluidsynth_port(*listing) : std::nullopt;
}

QByteArray make_panic_midi_bytes() {
    QByteArray track;
    // The leading zero byte is the delta time: every event is due at tick 0, so the track has no
    // duration of its own.
    auto event = [&track](int status, int data1, int data2) {
        track.append('\0');
        track.append(static_cast<char>(status));
        track.append(static_cast<char>(data1));
        track.append(static_cast<char>(data2));
    };
    for (int channel = 0; channel < 16; ++channel) {
        event(0xB0 + channel, 120, 0); // all sound off
        event(0xB0 + channel, 121, 0); // reset all controllers
        event(0xB0 + channel, 123, 0); // all notes off
        // Single note-offs also reach a receiver that ignores the controllers above. A channel
        // takes 3 + 128 events of 4 bytes, 524 bytes.
        for (int note = 0; note < 128; ++note)
            event(0x80 + channel, note, 0);
    }
    event(0xFF, 0x2F, 0); // end of track

    auto big_endian_32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
        return bytes;
    };
    QByteArray file = QByteArrayLiteral("MThd");
    file += big_endian_32(6);
    file += QByteArray("\x00\x00\x00\x01\x00\x60", 6); // format 0, one track, 96 ticks
    file += QByteArrayLiteral("MTrk");
    // The length must match the track exactly: 16 * 524 + 4 = 8388 bytes, written as 00 00 20 C4.
    file += big_endian_32(static_cast<quint32>(track.size()));
    file += track;
    return file;
}

void send_midi_bytes_to_port(const QString& aplaymidi, const QString& port,
                             const QByteArray& midi_bytes) {
    // Exclusive create, owner-only mode, removed when it goes out of scope.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vorlaquinte_XXXXXX_midi_panic.mid"));
    // The child opens the file by name, so the bytes must have left this object's write buffer
    // first.
    if (!file.open() || file.write(midi_bytes) != midi_bytes.size() || !file.flush())
        return;
    auto process = make_child_process();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    if (start_child(*process, aplaymidi, {QStringLiteral("-p"), port, file.fileName()}) &&
        !process->waitForFinished(PANIC_SEND_TIMEOUT_MS)) {
        process->kill();
        process->waitForFinished(AFTER_KILL_WAIT_MS);
    }
    dispose_child(std::move(process));
}

} // namespace vq
