// How long a real FluidSynth takes to report a failing audio driver, by SoundFont size, against
// the fixed 0.25 s settle wait and against the launcher's load-aware wait.
//
// Run by hand: build/dev/bench/fluidsynth_settle_benchmark [runs]
// No audio server is needed: the pulseaudio driver is pointed at a socket that does not exist.

#include "app/core/number_text.h"
#include "app/core/child_process.h"
#include "app/playback/fluidsynth_launcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Run {
    double loaded_s = -1;   // when the child had read the whole SoundFont
    double reported_s = -1; // when it wrote the driver error
    double exited_s = -1;   // when it ended
};

QByteArray short_song() {
    return QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0"
                      "MTrk\x00\x00\x00\x0D"
                      "\x00\x90\x3C\x60\x83\x60\x80\x3C\x00\x00\xFF\x2F\x00",
                      35);
}

Run measure_raw(const QString& fluidsynth, const QString& soundfont, const QString& song) {
    Run run;
    auto process = vq::make_child_process();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    if (!vq::start_child(*process, fluidsynth, {"-ni", "-q", "-a", "pulseaudio", soundfont, song}))
        return run;
    const qint64 size = QFileInfo(soundfont).size();
    while (!process->waitForFinished(2)) {
        const auto read = vq::bytes_read_by_process(process->processId());
        if (run.loaded_s < 0 && read && *read >= size)
            run.loaded_s = clock.nsecsElapsed() / 1e9;
        if (run.reported_s < 0 && process->bytesAvailable() > 0)
            run.reported_s = clock.nsecsElapsed() / 1e9;
        if (clock.elapsed() > 20000)
            break;
    }
    run.exited_s = clock.nsecsElapsed() / 1e9;
    return run;
}

QString seconds(double value) {
    return vq::format_fixed(value, 3) + QStringLiteral(" s");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString fluidsynth = QStandardPaths::findExecutable("fluidsynth");
    if (fluidsynth.isEmpty()) {
        std::puts("fluidsynth is not installed");
        return 1;
    }
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    QTemporaryDir dir;
    const QString song = dir.path() + "/song.mid";
    QFile file(song);
    if (!file.open(QIODevice::WriteOnly) || file.write(short_song()) < 0)
        return 1;
    file.close();

    std::printf("settle wait %d ms, load wait limit %d ms, %d runs each\n", vq::SETTLE_TIME_MS,
                vq::LOAD_WAIT_LIMIT_MS, runs);
    for (const QString& soundfont : {QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
                                     QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2")}) {
        if (!QFile::exists(soundfont))
            continue;
        std::vector<double> loaded, reported, exited, launcher;
        int late = 0, caught = 0;
        for (int i = 0; i < runs; ++i) {
            const Run run = measure_raw(fluidsynth, soundfont, song);
            loaded.push_back(run.loaded_s);
            reported.push_back(run.reported_s);
            exited.push_back(run.exited_s);
            if (run.exited_s * 1000 > vq::SETTLE_TIME_MS)
                ++late;
            QElapsedTimer clock;
            clock.start();
            vq::FluidsynthStart start =
                vq::start_managed_fluidsynth_with_driver(fluidsynth, "pulseaudio", soundfont, song);
            launcher.push_back(clock.nsecsElapsed() / 1e9);
            if (!start.process)
                ++caught;
            vq::dispose_child(std::move(start.process));
        }
        std::printf("%s (%s bytes)\n", qPrintable(QFileInfo(soundfont).fileName()),
                    qPrintable(vq::format_count(QFileInfo(soundfont).size())));
        const auto figures = [](const char* what, const std::vector<double>& values) {
            std::printf("  %-22s median %s (min %s, max %s)\n", what,
                        qPrintable(seconds(median(values))),
                        qPrintable(seconds(*std::min_element(values.begin(), values.end()))),
                        qPrintable(seconds(*std::max_element(values.begin(), values.end()))));
        };
        figures("SoundFont read after", loaded);
        figures("driver error after", reported);
        figures("synthesizer ended after", exited);
        std::printf("  a fixed 0.25 s wait misses it in %d of %d runs\n", late, runs);
        std::printf("  launcher reports the failure in %d of %d runs, median wait %s\n", caught,
                    runs, qPrintable(seconds(median(launcher))));
    }
    return 0;
}
