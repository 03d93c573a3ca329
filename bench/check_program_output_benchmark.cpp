// Runs a check program that writes BYTES of output (default 1 GiB, in lines) through the
// maintenance runner and prints the driver's peak memory before and after, the output the run
// kept and how long it took. Anchor: the same program with its output sent to /dev/null, timed
// by the same driver.
#include "app/core/program_paths.h"
#include "app/maintenance/maintenance_script_runner.h"
#include "peak_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using vq::bench::peak_memory;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 bytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : qint64{1} << 30;
    QTemporaryDir program(QDir::tempPath() + QStringLiteral("/vq_check_output_bench_XXXXXX"));
    QDir(program.path()).mkpath(QStringLiteral("scripts"));
    const QString script = program.path() + QStringLiteral("/scripts/chatty");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("#!/bin/sh\nyes 'a line of check output' | head -c \"$1\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    vq::set_program_folder(program.path());

    QElapsedTimer anchor_timer;
    anchor_timer.start();
    QProcess anchor;
    anchor.setStandardOutputFile(QProcess::nullDevice());
    anchor.start(script, {QString::number(bytes)});
    anchor.waitForFinished(-1);
    const double anchor_seconds = anchor_timer.nsecsElapsed() / 1e9;

    std::printf("peak memory before the run: %s\n", peak_memory().toUtf8().constData());
    QElapsedTimer timer;
    timer.start();
    const vq::MaintenanceScriptResult result = vq::run_project_script(
        QStringLiteral("Chatty"), QStringLiteral("scripts/chatty"), {QString::number(bytes)}, 600);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("peak memory after the run: %s\n", peak_memory().toUtf8().constData());
    std::printf("program output: %lld bytes, return code %d, kept %lld characters\n",
                static_cast<long long>(bytes), result.return_code,
                static_cast<long long>(result.output.size()));
    std::printf("run through the runner: %.2f s; anchor, output to /dev/null: %.2f s\n", seconds,
                anchor_seconds);
    return result.return_code == 0 ? 0 : 1;
}
