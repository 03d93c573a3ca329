// How long a real FluidSynth takes to report a failing audio driver, by SoundFont size, against
// the fixed 0.25 s settle wait and against the launcher's load-aware wait; and how long the
// launcher blocks its caller (the GUI thread) for a healthy start, worst case included, with the
// SoundFont in the page cache and dropped from it.
//
// Run by hand: build/dev/bench/fluidsynth_settle_benchmark [runs]
// The failing driver is the pulseaudio one pointed at a socket that does not exist; healthy
// starts play into a private PulseAudio null sink.

#include "app/core/child_process.h"
#include "app/core/number_text.h"
#include "app/playback/fluidsynth_launcher.h"
#include "support/core/pulse_audio_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Times FluidSynth starts in two settings: healthy ones into a private sound server, then ones
// whose audio driver must fail. For the failing ones, a directly started child is polled to learn
// when it loads, reports and ends, and a second start through the launcher shows how long that
// blocks and whether it notices. PULSE_SERVER is shared state that children inherit, so it has to
// be switched before the start it is meant for. A time of -1 means that the event was not seen.
struct Run {
    double loaded_s = -1;   // when the child had read the whole SoundFont
    double reported_s = -1; // when it wrote the driver error
    double exited_s = -1;   // when it ended
};

// The length is given because the data holds zero bytes, at which a plain C string would end. The
// header takes 14 bytes, the track header 8 and the events 13, together 35. The note lasts 0x83
// 0x60, that is 3 * 128 + 96 = 480 ticks, one quarter note at the division 0x01E0.
QByteArray short_song() {
    return QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0"
                      "MTrk\x00\x00\x00\x0D"
                      "\x00\x90\x3C\x60\x83\x60\x80\x3C\x00\x00\xFF\x2F\x00",
                      35);
}

// Starts the synthesizer without the launcher, so that the child's own timing shows. If the start
// fails, the three times stay at -1.
Run measure_raw(const QString& fluidsynth, const QString& soundfont, const QString& song) {
    Run run;
    auto process = vq::make_child_process();
    process->setStandardOutputFile(QProcess::nullDevice());
    // With standard error as the read channel, bytesAvailable below counts error output. Standard
    // output is discarded and cannot be mistaken for it.
    process->setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    if (!vq::start_child(*process, fluidsynth, {"-ni", "-q", "-a", "pulseaudio", soundfont, song}))
        return run;
    const qint64 size = QFileInfo(soundfont).size();
    // The wait is also the polling interval: it returns after at most about 2 ms while the child
    // runs, which bounds how finely the times are resolved. It takes in the child's output
    // meanwhile, without which bytesAvailable would not grow.
    while (!process->waitForFinished(2)) {
        const auto read = vq::bytes_read_by_process(process->processId());
        // Takes the first poll at which the bytes read reach the SoundFont's size. A child that
        // ends between two polls can leave this unset.
        if (run.loaded_s < 0 && read && *read >= size)
            run.loaded_s = clock.nsecsElapsed() / 1e9;
        // The first output on standard error counts as the report; its text is not examined.
        if (run.reported_s < 0 && process->bytesAvailable() > 0)
            run.reported_s = clock.nsecsElapsed() / 1e9;
        // A child still running after 20 s is given up, and exited_s then holds the time of giving
        // up.
        if (clock.elapsed() > 20000)
            break;
    }
    run.exited_s = clock.nsecsElapsed() / 1e9;
    return run;
}

QString seconds(double value) {
    return vq::format_fixed(value, 3) + QStringLiteral(" s");
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. An even
// count gives the upper of the two middle values: of 1, 2, 3 and 4 it returns 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Needs at least one value, for the median as well as for the minimum and maximum, which are
// dereferenced directly.
void print_figures(const char* what, const std::vector<double>& values) {
    std::printf("  %-30s median %s (min %s, max %s)\n", what, qPrintable(seconds(median(values))),
                qPrintable(seconds(*std::min_element(values.begin(), values.end()))),
                qPrintable(seconds(*std::max_element(values.begin(), values.end()))));
}

// Drops the file's pages from the page cache, as after a reboot (for this file alone).
void drop_from_page_cache(const QString& path) {
    // The advice needs an open descriptor; offset 0 with length 0 covers the whole file. If the
    // file cannot be opened, the cache stays as it is and the run goes on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

enum class Drivers { Working, FirstFailing };

// One entry in waits per run. With a failing first driver, the entry covers both attempts, as a
// caller would wait through both.
struct HealthyStarts {
    std::vector<double> waits;     // seconds the launcher blocked; -1 for a start that failed
    int failing_driver_passed = 0; // runs in which the failing first driver passed for a start
};

// Healthy starts as the player tries the drivers. With a failing first driver, the pulseaudio
// one fails and alsa plays.
HealthyStarts measure_healthy_starts(const QString& fluidsynth, const QString& soundfont,
                                     const QString& song, int runs, bool cold, Drivers drivers) {
    // Remembered so that the address can be put back after each failing attempt; the alsa attempt
    // plays into the same server.
    const QByteArray server = qgetenv("PULSE_SERVER");
    HealthyStarts measured;
    for (int i = 0; i < runs; ++i) {
        if (cold)
            drop_from_page_cache(soundfont);
        QElapsedTimer clock;
        clock.start();
        vq::FluidsynthStart start;
        if (drivers == Drivers::FirstFailing) {
            // The child takes its environment at the start, so the dead address must be in place
            // before the launcher is called and can be replaced once it returns.
            qputenv("PULSE_SERVER", "unix:/nonexistent/native");
            start =
                vq::start_managed_fluidsynth_with_driver(fluidsynth, "pulseaudio", soundfont, song);
            qputenv("PULSE_SERVER", server);
            // A process here means that the launcher took the failing driver for a working one. It
            // is counted and disposed of, and alsa is tried all the same.
            if (start.process)
                ++measured.failing_driver_passed;
            vq::dispose_child(std::move(start.process));
        }
        start = vq::start_managed_fluidsynth_with_driver(
            fluidsynth, drivers == Drivers::FirstFailing ? "alsa" : "pulseaudio", soundfont, song);
        // The clock is read before the child is ended, so shutting it down does not count as
        // waiting. It was not restarted for the second driver.
        measured.waits.push_back(start.process ? clock.nsecsElapsed() / 1e9 : -1);
        if (start.process)
            vq::end_child(*start.process, vq::TERMINATE_WAIT_MS, vq::KILL_WAIT_MS);
        vq::dispose_child(std::move(start.process));
    }
    return measured;
}

void report_healthy_starts(const QString& fluidsynth, const QStringList& soundfonts,
                           const QString& song, const QString& folder, int runs) {
    // Kept for the whole function, because the starts in the loops below play into this server.
    const vq::test::PulseAudioServer pulse(folder);
    // Without a server only the healthy part is left out; main goes on to the failing driver.
    if (!pulse.error().isEmpty()) {
        std::printf("healthy starts not measured: %s\n", qPrintable(pulse.error()));
        return;
    }
    // ALSA's default device leads into the same server, for the second driver.
    qputenv("HOME", folder.toUtf8());
    QFile asoundrc(folder + QStringLiteral("/.asoundrc"));
    if (!asoundrc.open(QIODevice::WriteOnly) ||
        asoundrc.write(QStringLiteral("pcm.!default { type pulse server \"%1\" }\n"
                                      "ctl.!default { type pulse server \"%1\" }\n")
                           .arg(pulse.server_address())
                           .toUtf8()) < 0)
        return;
    // Closing writes out buffered text, so the synthesizers started below find the complete
    // configuration.
    asoundrc.close();
    std::printf("healthy start into a null sink, launcher wait, %d runs each\n", runs);
    for (const QString& soundfont : soundfonts) {
        std::printf("%s\n", qPrintable(QFileInfo(soundfont).fileName()));
        const struct {
            const char* what;
            bool cold;
            Drivers drivers;
        } cases[] = {
            {"in the page cache", false, Drivers::Working},
            {"not in the page cache", true, Drivers::Working},
            {"first driver failing", false, Drivers::FirstFailing},
            {"first failing, not cached", true, Drivers::FirstFailing},
        };
        for (const auto& c : cases) {
            const HealthyStarts measured =
                measure_healthy_starts(fluidsynth, soundfont, song, runs, c.cold, c.drivers);
            const std::vector<double>& waits = measured.waits;
            // Comparing exactly is fine here, because -1 is stored as a constant and never
            // calculated. Failed starts are counted apart and kept out of the median, which they
            // would pull down.
            const auto failed = std::count(waits.begin(), waits.end(), -1.0);
            std::vector<double> started;
            std::copy_if(waits.begin(), waits.end(), std::back_inserter(started),
                         [](double wait) { return wait >= 0; });
            if (started.empty()) {
                std::printf("  no start succeeded\n");
                continue;
            }
            print_figures(c.what, started);
            if (failed > 0)
                std::printf("  %lld starts failed\n", static_cast<long long>(failed));
            if (measured.failing_driver_passed > 0)
                std::printf("  the failing driver passed for a start in %d of %d runs\n",
                            measured.failing_driver_passed, runs);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // At least one run is needed, as the median of an empty list does not exist. Text that is no
    // number reads as 0 and so becomes 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString fluidsynth = QStandardPaths::findExecutable("fluidsynth");
    if (fluidsynth.isEmpty()) {
        std::puts("fluidsynth is not installed");
        return 1;
    }
    QTemporaryDir dir;
    const QString song = dir.path() + "/song.mid";
    QFile file(song);
    if (!file.open(QIODevice::WriteOnly) || file.write(short_song()) < 0)
        return 1;
    file.close();

    QStringList soundfonts;
    // Only installed SoundFonts are measured; with neither present, the loops over them do
    // nothing.
    for (const QString& soundfont : {QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
                                     QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2")}) {
        if (QFile::exists(soundfont))
            soundfonts.append(soundfont);
    }
    // Has to come before the next step, which sets the dead server address for the rest of the
    // process.
    report_healthy_starts(fluidsynth, soundfonts, song, dir.path(), runs);

    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    std::printf("failing driver: settle wait %d ms, load wait limit %d ms, %d runs each\n",
                vq::SETTLE_TIME_MS, vq::LOAD_WAIT_LIMIT_MS, runs);
    for (const QString& soundfont : soundfonts) {
        std::vector<double> loaded, reported, exited, launcher;
        int late = 0, caught = 0;
        for (int i = 0; i < runs; ++i) {
            const Run run = measure_raw(fluidsynth, soundfont, song);
            loaded.push_back(run.loaded_s);
            reported.push_back(run.reported_s);
            exited.push_back(run.exited_s);
            // Compares the child's whole life with the settle wait. If that is 250 ms, a child
            // ending after 0.4 s counts as late, because a fixed wait would have found it still
            // running.
            if (run.exited_s * 1000 > vq::SETTLE_TIME_MS)
                ++late;
            // A second, separate start under the same conditions, this time through the launcher.
            // The raw run before it has just read the SoundFont, so the file is probably cached.
            QElapsedTimer clock;
            clock.start();
            vq::FluidsynthStart start =
                vq::start_managed_fluidsynth_with_driver(fluidsynth, "pulseaudio", soundfont, song);
            launcher.push_back(clock.nsecsElapsed() / 1e9);
            // No process is the right answer here, since the driver cannot work.
            if (!start.process)
                ++caught;
            vq::dispose_child(std::move(start.process));
        }
        std::printf("%s (%s bytes)\n", qPrintable(QFileInfo(soundfont).fileName()),
                    qPrintable(vq::format_count(QFileInfo(soundfont).size())));
        // Runs in which an event was not seen enter with -1, so a negative minimum tells of such a
        // run.
        print_figures("SoundFont read after", loaded);
        print_figures("driver error after", reported);
        print_figures("synthesizer ended after", exited);
        std::printf("  a fixed 0.25 s wait misses it in %d of %d runs\n", late, runs);
        std::printf("  launcher reports the failure in %d of %d runs, median wait %s\n", caught,
                    runs, qPrintable(seconds(median(launcher))));
    }
    return 0;
}
