// Cost of guessing artist and title from one file name, and of one artist similarity, for
// collections of hundreds of thousands of files. Anchor: the plain spaces normalization that
// every rule starts with, on the same names.
#include "app/musicbrainz/hypothesis_parser.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

const QStringList NAMES{
    QStringLiteral("01 - Gloomy Pines - Blue Harbour.mid"),
    QStringLiteral("(XG) 02. Gloomy Pines - Blue Harbour (GM).mid"),
    QStringLiteral("love_me_tonight-gloomy_pines.kar"),
    QStringLiteral("Pines, Gloomy - Blue Harbour 2 - C 120.mid"),
    QStringLiteral("Blue Harbour [12] (3).kar"),
    QStringLiteral("(Gloomy Pines) Blue Harbour.midi"),
    QStringLiteral("GLOOMY PINES - BLUE HARBOUR (SC-88).MID"),
    QStringLiteral("Track 07.mid"),
};

void anchor_normalize_spaces(benchmark::State& state) {
    for (auto _ : state) {
        for (const QString& name : NAMES)
            benchmark::DoNotOptimize(vq::normalize_spaces(name));
    }
    state.SetItemsProcessed(state.iterations() * NAMES.size());
}

void parse_file_hypotheses(benchmark::State& state) {
    const QString folder = QStringLiteral("/music/By Artist/Gloomy Pines/");
    for (auto _ : state) {
        for (const QString& name : NAMES)
            benchmark::DoNotOptimize(vq::parse_file_hypotheses(name, folder + name, {}));
    }
    state.SetItemsProcessed(state.iterations() * NAMES.size());
}

void similarity_ratio(benchmark::State& state) {
    const QString left = QStringLiteral("The Gloomy Pines Orchestra"),
                  right = QStringLiteral("Gloomy Pine Orchestra");
    for (auto _ : state)
        benchmark::DoNotOptimize(vq::similarity_ratio(left, right));
}

} // namespace

BENCHMARK(anchor_normalize_spaces);
BENCHMARK(parse_file_hypotheses);
BENCHMARK(similarity_ratio);
BENCHMARK_MAIN();
