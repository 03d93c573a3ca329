// Cost of extracting crafted floppy images with a full root directory of 65,535 entries: all
// entries pointing into one 4,000-cluster FAT loop, and all entries named A.MID. Anchor: the
// same number of empty files under distinct names, which costs one file creation each.
#include "app/floppy/fat12_image_reader_service.h"
#include "support/core/fat12_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds a crafted image of the wanted kind, saves it in a temporary folder and times its
// extraction, each pass into an output folder of its own. The registered benchmarks differ only in
// the kind they hand to extract, so their times compare directly at equal entry counts. The loop
// length also sets the size of the image's data area.
constexpr int LOOP_CLUSTERS = 4000;

enum class Crafted { DistinctEmptyFiles, OneLoop, SameName };

// One sector per cluster, one FAT of twelve sectors, a root directory of `entries` slots.
vq::test::Fat12TestImage crafted_image(Crafted kind, int entries) {
    vq::test::Fat12TestImage::Geometry geometry;
    geometry.root_entry_count = entries;
    // Twelve sectors hold 6144 bytes, which is 4096 entries of 12 bits: enough for the 4000 loop
    // clusters and the two reserved numbers before them.
    geometry.sectors_per_fat = 12;
    // A directory entry takes 32 bytes and a part-filled sector counts as a whole one: 4096
    // entries need 256 sectors, 65535 need 4096.
    const int root_sectors = (entries * 32 + 511) / 512;
    geometry.total_sectors = 1 + 12 + root_sectors + LOOP_CLUSTERS;
    vq::test::Fat12TestImage image(geometry);
    // Data clusters are numbered from 2, so each of 2 to 4001 links to the next and 4001 links
    // back to 2. With no end mark in it, the chain never ends by itself.
    for (int cluster = 2; cluster < 2 + LOOP_CLUSTERS; ++cluster)
        image.set_fat(cluster, cluster + 1 < 2 + LOOP_CLUSTERS ? cluster + 1 : 2);
    for (int slot = 0; slot < entries; ++slot) {
        // Seven digits behind one letter fill the eight-character base name, and the extension
        // follows without a dot: slot 42 becomes F0000042MID.
        const QByteArray numbered = QByteArray::number(slot).rightJustified(7, '0');
        switch (kind) {
        case Crafted::DistinctEmptyFiles:
            image.set_slot(slot, 'F' + numbered + "MID", 0x20, 0, 0);
            break;
        case Crafted::OneLoop:
            // The remainder keeps the start cluster within the loop: slot 3999 starts at cluster
            // 4001 and slot 4000 at 2 again. The size of 100 bytes fits into one cluster, although
            // the chain goes on.
            image.set_slot(slot, 'L' + numbered + "MID", 0x20, 2 + slot % LOOP_CLUSTERS, 100);
            break;
        case Crafted::SameName:
            image.set_slot(slot, "A       MID", 0x20, 0, 0);
            break;
        }
    }
    return image;
}

void extract(benchmark::State& state, Crafted kind) {
    const int entries = static_cast<int>(state.range(0));
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/vq_fat12_bench_XXXXXX"));
    const QString image_path =
        crafted_image(kind, entries).save(work.path() + QStringLiteral("/crafted.img"));
    int run = 0;
    for (auto _ : state) {
        const QString target = work.path() + QStringLiteral("/out%1").arg(run++);
        const vq::Fat12ExtractResult result = vq::extract_all_files(image_path, target);
        benchmark::DoNotOptimize(result.failed_count());
        // The check and the removal of the output stay outside the measured time, since deleting
        // tens of thousands of files would distort it.
        state.PauseTiming();
        if (result.extracted_count() + result.failed_count() != entries)
            state.SkipWithError("not every entry was accounted for");
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

void anchor_distinct_empty_files(benchmark::State& state) {
    extract(state, Crafted::DistinctEmptyFiles);
}

void entries_into_one_loop(benchmark::State& state) {
    extract(state, Crafted::OneLoop);
}

void empty_files_of_one_name(benchmark::State& state) {
    extract(state, Crafted::SameName);
}

} // namespace

// The argument reaches extract as state.range(0), the number of directory entries. Two fixed
// iterations keep the library from choosing a count by itself.
BENCHMARK(anchor_distinct_empty_files)
    ->Arg(4096)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(entries_into_one_loop)
    ->Arg(4096)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(empty_files_of_one_name)
    ->Arg(4096)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_MAIN();
