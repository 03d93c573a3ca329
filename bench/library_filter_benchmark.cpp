// One pass of the Organized Library filters over 200,000 records against a plain substring scan
// over the same haystack texts; the index folds every record once, so each keystroke costs only
// the pass. Prints the best of several passes for each.
#include "app/library/organized_library_filters.h"
#include "peak_memory.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using vq::bench::peak_memory;

namespace {

// Sets the loop bound, the reserve sizes and the printed count alike, so all of them follow a
// change here.
constexpr int RECORD_COUNT = 200000;
constexpr int PASSES = 15;

const QStringList GENRES = {QStringLiteral("Rock"), QStringLiteral("Pop"),
                            QStringLiteral("Hip-Hop"), QStringLiteral("Jazz"),
                            QStringLiteral("Electronic Dance Music")};

std::vector<vq::OrganizedLibraryFile> make_records() {
    std::vector<vq::OrganizedLibraryFile> records;
    records.reserve(RECORD_COUNT);
    for (int i = 0; i < RECORD_COUNT; ++i) {
        vq::OrganizedLibraryFile record;
        // Ten consecutive records share one folder, and the number is padded to five digits:
        // record 19995 lands in "Künstler 01999".
        record.artist_folder = QStringLiteral("Künstler %1").arg(i / 10, 5, 10, QChar(u'0'));
        // The ß matters: the first filter below is typed as "strasse", so it can match only where
        // the search text folds ß to ss.
        record.filename = QStringLiteral("Straße Nummer %1 (Live Version).mid").arg(i);
        record.extension = QStringLiteral(".mid");
        record.relative_path = record.artist_folder + u'/' + record.filename;
        record.file_path =
            QStringLiteral("/home/user/Music/Organized Library/") + record.relative_path;
        record.size_bytes = 20000 + i % 9000;
        record.is_liked = i % 7 == 0;
        // Multiples of three keep an empty genre list; the rest get two entries, which may be
        // equal: record 1 gets Pop and Rock, record 7 gets Hip-Hop twice.
        if (i % 3)
            record.genres = {GENRES[i % GENRES.size()], GENRES[(i / 3) % GENRES.size()]};
        records.push_back(std::move(record));
    }
    return records;
}

// Keeps the smallest time, since other activity on the machine can only lengthen a pass. The count
// is overwritten by each pass, so the caller receives that of the last one.
double best_seconds(const std::function<qsizetype()>& pass, qsizetype* matches) {
    double best = 1e9;
    for (int i = 0; i < PASSES; ++i) {
        QElapsedTimer timer;
        timer.start();
        *matches = pass();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main() {
    QElapsedTimer timer;
    timer.start();
    // The records are made as the constructor's argument, after the timer has started, so the
    // printed build time covers making them as well as indexing them.
    const vq::OrganizedLibrarySearchIndex index(make_records());
    std::printf("index built: %d records, %.3f s\n", RECORD_COUNT,
                static_cast<double>(timer.nsecsElapsed()) / 1e9);
    std::vector<QString> haystacks;
    haystacks.reserve(RECORD_COUNT);
    // The texts are prepared outside the timed passes, so the scan figure holds only the substring
    // search.
    for (const vq::OrganizedLibraryFile& record : index.rows())
        haystacks.push_back(vq::build_organized_library_search_haystack(record));

    struct Filter {
        const char* label;
        vq::OrganizedLibraryFilterCriteria criteria;
    };
    // In the first filter the needle is open at its end: 111 record numbers begin with 1999,
    // namely 1999, 19990 to 19999 and 199900 to 199999.
    const Filter filters[] = {
        {"search",
         {QStringLiteral("strasse nummer 1999"), QStringLiteral("all"), QStringLiteral("all")}},
        {"search+liked+genre",
         {QStringLiteral("live version"), QStringLiteral("unliked"),
          QStringLiteral("genre::hip-hop")}},
        {"search, no match",
         {QStringLiteral("no such text"), QStringLiteral("all"), QStringLiteral("all")}},
    };
    for (const Filter& filter : filters) {
        const QString needle = filter.criteria.normalized_search_text();
        qsizetype scan_matches = 0;
        // The scan looks at the search text alone and ignores the liked and genre choices, so for
        // the second filter its row count may be higher than that of the filter pass.
        const double scan = best_seconds(
            [&] {
                qsizetype found = 0;
                for (const QString& haystack : haystacks)
                    found += haystack.contains(needle) ? 1 : 0;
                return found;
            },
            &scan_matches);
        qsizetype filter_matches = 0;
        const double pass = best_seconds(
            [&] {
                return static_cast<qsizetype>(index.matching_positions(filter.criteria).size());
            },
            &filter_matches);
        // A ratio above 1 means that the filter pass took longer than the plain scan.
        std::printf("%s: filter pass %.4f s (%lld rows), substring scan %.4f s (%lld rows), "
                    "ratio %.2f\n",
                    filter.label, pass, static_cast<long long>(filter_matches), scan,
                    static_cast<long long>(scan_matches), pass / scan);
    }
    std::printf("peak memory: %s\n", peak_memory().toUtf8().constData());
    return 0;
}
