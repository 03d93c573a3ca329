// MusicBrainz traffic of the hypothesis evaluation over a mixed collection (names in
// bench/data/lookup_traffic_collection.txt, or the file of bench/data named by the first
// argument, e.g. lookup_traffic_large_collection.txt with a few hundred names), against the local
// stand-in of the service on 127.0.0.1 with a real database: requests per file, lookups answered by
// the caches and the requests they saved (what the same run would send without caches). Every
// request waits for the 1.1 s spacing, so a run takes a few minutes. Prints its figures; run by
// hand.
#include "app/core/json_text.h"
#include "app/core/path_text.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/hypothesis_evaluation.h"
#include "app/musicbrainz/hypothesis_parser.h"
#include "app/musicbrainz/musicbrainz_rate_limit.h"
#include "app/musicbrainz/musicbrainz_service.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "support/core/musicbrainz_stand_in.h"
#include "support/core/test_environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using vq::Json;
using vq::test::StandInReply;
using vq::test::StandInRequest;

namespace {

QByteArray data_file(const QString& name) {
    QFile file(QStringLiteral(VQ_TEST_DATA_DIR "/musicbrainz/") + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// An artist answer made from the credited artist of a recorded recording answer, for artists
// the recorded artist searches do not cover.
QByteArray artist_answer_from_credit(const QString& recording_fixture) {
    // Takes the first credited artist of the first recording, so the fixture must have at least
    // one of each.
    Json artist =
        vq::parse_json(data_file(recording_fixture))["recordings"][0]["artist-credit"][0]["artist"];
    // A credited artist carries no search score, while an entry of an artist search does, so the
    // full score is added to make it look like a complete match.
    artist["score"] = 100;
    return QByteArray::fromStdString(vq::json_stored(Json{{"artists", Json::array({artist})}}));
}

// The stand-in's catalogue: recorded answers by artist compare key and by artist id and title
// key; everything else finds nothing.
class Catalogue {
public:
    // The keys must be spelled exactly as the normalizing functions used in answer() return them:
    // artists without spaces, as in "bobdylan", and recordings as the artist id, two colons and
    // the title key, as in "...::bohemian rhapsody". A key in another spelling would never be
    // found, and the lookup would get the empty answer.
    Catalogue() {
        artists_["bobdylan"] = data_file(u"hqub_artist_bob-dylan_2025.json"_s);
        artists_["björk"] = data_file(u"xenos_artist_bjork_2026-slimmed.json"_s);
        artists_["fleetwoodmac"] = data_file(u"revsrev_artist_fleetwood_2025.json"_s);
        artists_["queen"] =
            artist_answer_from_credit(u"mbrs_recording_we-will-rock-you-queen_2024.json"_s);
        artists_["calexico"] =
            artist_answer_from_credit(u"hqub_recording_calexico-alone-again-or_2025.json"_s);
        recordings_["0383dadf-2a4e-4d10-a46a-e9e041da8eb3::we will rock you"] =
            data_file(u"mbrs_recording_we-will-rock-you-queen_2024.json"_s);
        recordings_["0383dadf-2a4e-4d10-a46a-e9e041da8eb3::bohemian rhapsody"] =
            data_file(u"xenos_recording_bohemian-rhapsody_2026-slimmed.json"_s);
        recordings_["5e372a49-5672-4fb8-ba14-18c90780c4f9::alone again or"] =
            data_file(u"hqub_recording_calexico-alone-again-or_2025.json"_s);
        // Kept apart from the map because this one answer serves whatever title is asked for that
        // artist.
        fleetwood_mac_recordings_ =
            data_file(u"revsrev_recording_artist-fleetwood-mac_2025.json"_s);
    }

    // Picks the table by request path and turns the quoted name in the query into a key. For
    // recordings the exact artist and title come first, then the answer shared by all Fleetwood
    // Mac titles; what is left falls through to an empty search answer for the same path.
    StandInReply answer(const StandInRequest& request) const {
        const QString query = search_text(request.query);
        static const QRegularExpression artist_query(uR"re(^artist:"(.*)"$)re"_s);
        // The artist part is optional and comes in two forms. Only the arid form fills group 2; a
        // query that names the artist in quotes leaves it empty, so its key begins with the two
        // colons and matches no entry of the table.
        static const QRegularExpression recording_query(
            uR"re(^recording:"(.*)"(?: AND (?:arid:(\S+)|artist:"(.*)"))?$)re"_s);
        if (request.path == "/ws/2/artist/") {
            const auto match = artist_query.match(query);
            // The search runs before the match is checked, which does no harm: a failed match
            // gives an empty capture, and the test below asks for both a match and a found entry.
            const auto found =
                artists_.find(vq::normalize_artist_for_compare(match.captured(1)).toStdString());
            if (match.hasMatch() && found != artists_.end())
                return StandInReply::json(found->second);
        } else if (request.path == "/ws/2/recording/") {
            const auto match = recording_query.match(query);
            const QString artist_id = match.captured(2);
            const QString title_key = vq::normalize_recording_title_for_compare(match.captured(1));
            const auto found = recordings_.find((artist_id + u"::"_s + title_key).toStdString());
            if (found != recordings_.end())
                return StandInReply::json(found->second);
            // Reached only when the exact key was not found, so an entry added to the table for
            // this artist would win over the shared answer.
            if (artist_id == u"bd13909f-1c29-4c27-a874-d4aaf27c5b1a"_s)
                return StandInReply::json(fleetwood_mac_recordings_);
        }
        return StandInReply::json(vq::test::empty_search_answer(request.path));
    }

private:
    // The decoded value of the query parameter.
    static QString search_text(const QByteArray& query) {
        // The 6 is the length of "query=". The value is cut at the next ampersand before decoding,
        // so an encoded ampersand inside a name stays part of it.
        QByteArray value = query.mid(query.indexOf("query=") + 6);
        value = value.left(value.indexOf('&'));
        // Plus signs become spaces before the percent decoding; the other way round, a real plus
        // sent as %2B would turn into a space too. For example, artist%3A%22Bob+Dylan%22 becomes
        // artist:"Bob Dylan".
        return QString::fromUtf8(QByteArray::fromPercentEncoding(value.replace('+', ' ')));
    }

    std::map<std::string, QByteArray> artists_, recordings_;
    QByteArray fleetwood_mac_recordings_;
};

// Counts lookups and cache answers; a cache answer saves what the first lookup of its key sent.
class CountingLookups final : public vq::MusicBrainzLookups {
public:
    CountingLookups(vq::MusicBrainzLookups& inner, const vq::test::MusicBrainzStandIn& stand_in)
        : inner_(inner), stand_in_(stand_in) {}

    vq::MusicBrainzArtistLookupResult lookup_artist(const QString& artist_name, bool force_refresh,
                                                    const std::stop_token& stop) override {
        const size_t before = stand_in_.requests().size();
        auto result = inner_.lookup_artist(artist_name, force_refresh, stop);
        // The "artist " prefix, like "recording " below, keeps the two kinds of key apart in the
        // one cost map.
        note(u"artist "_s + result.normalized_query_artist, result.from_cache, result.status,
             before);
        return result;
    }

    vq::MusicBrainzRecordingLookupResult
    lookup_recording_title(const QString& artist_name, const QString& title,
                           const std::optional<QString>& musicbrainz_artist_id,
                           const std::optional<QString>& matched_artist_name, bool force_refresh,
                           const std::stop_token& stop) override {
        const size_t before = stand_in_.requests().size();
        auto result = inner_.lookup_recording_title(artist_name, title, musicbrainz_artist_id,
                                                    matched_artist_name, force_refresh, stop);
        note(u"recording "_s + result.normalized_lookup_key, result.from_cache, result.status,
             before);
        return result;
    }

    int lookups = 0, cache_answers = 0, invalid = 0;
    size_t saved_requests = 0;

private:
    // Sorts a lookup into one of three cases: invalid, answered by a cache, or answered through
    // the service. If the first lookup of a key sent 2 requests and three cache answers follow,
    // saved_requests grows by 6.
    void note(const QString& key, bool from_cache, const QString& status, size_t before) {
        ++lookups;
        // Tested first, so an invalid lookup counts neither as a cache answer nor as a cost,
        // whatever its cache flag says.
        if (status == vq::LOOKUP_INVALID)
            ++invalid;
        else if (from_cache) {
            ++cache_answers;
            // A key with no cost noted in this run is created with 0 here and adds nothing to the
            // savings.
            saved_requests += first_cost_[key];
        } else {
            // A later lookup of the same key that is not served by a cache replaces the earlier
            // cost.
            first_cost_[key] = stand_in_.requests().size() - before;
        }
    }

    vq::MusicBrainzLookups& inner_;
    const vq::test::MusicBrainzStandIn& stand_in_;
    std::map<QString, size_t> first_cost_;
};

// Reads one relative path per line; blank lines and lines that start with # are left out, and the
// rest are taken as UTF-8 without trimming.
QStringList collection(const QString& name) {
    QFile file(QStringLiteral(VQ_SOURCE_DIR "/bench/data/") + name);
    file.open(QIODevice::ReadOnly);
    QStringList paths;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            paths << QString::fromUtf8(line);
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vq::test::TestEnvironment environment;
    vq::test::MusicBrainzStandIn stand_in;
    const Catalogue catalogue;
    stand_in.set_responder(
        [&](const StandInRequest& request) { return catalogue.answer(request); });
    vq::test::install_database_with_musicbrainz_root(environment, stand_in.root());
    vq::QtHttpTransport transport;
    vq::MusicBrainzService service(vq::database_manager(), transport);
    // The evaluation below gets this wrapper and not the service itself; a lookup made directly on
    // the service would be missing from the counts.
    CountingLookups lookups(service, stand_in);

    const QStringList paths =
        collection(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"lookup_traffic_collection.txt"_s);
    std::map<QString, int> by_status;
    QElapsedTimer clock;
    clock.start();
    std::printf("%-48s %5s %8s %13s  %s\n", "file", "hyp.", "requests", "cache answers", "chosen");
    for (const QString& path : paths) {
        // Both counters run on through the whole collection, so each row prints the difference
        // from these starting values.
        const size_t requests_before = stand_in.requests().size();
        const int cache_before = lookups.cache_answers;
        const QString full_path = u"/collection/"_s + path;
        const auto hypotheses = vq::parse_file_hypotheses(vq::path_name(full_path), full_path, {});
        std::vector<vq::HypothesisEvaluation> evaluations;
        for (const auto& hypothesis : hypotheses)
            evaluations.push_back(vq::evaluate_hypothesis(lookups, hypothesis));
        // The best evaluation is chosen only when there is one; a file without hypotheses gets a
        // text of its own. Both texts begin with the status and a space, which the count below
        // relies on.
        const QString chosen =
            evaluations.empty() ? QString(vq::SKIPPED) + u" (no hypothesis)"_s : [&] {
                const auto best = vq::choose_best_evaluation(evaluations);
                return best.hypothesis_status + u' ' + best.direction;
            }();
        // Counts by the first word, so "SKIPPED (no hypothesis)" falls under SKIPPED together with
        // the files whose best hypothesis was skipped.
        ++by_status[chosen.section(u' ', 0, 0)];
        std::printf("%-48s %5zu %8zu %13d  %s\n", path.left(48).toUtf8().constData(),
                    hypotheses.size(), stand_in.requests().size() - requests_before,
                    lookups.cache_answers - cache_before, chosen.toUtf8().constData());
    }

    const auto log = stand_in.requests();
    double smallest_gap = 1e9;
    // Starts at the second request and compares each arrival with the one before. With fewer than
    // two requests the gap keeps its starting value of 1e9.
    for (size_t i = 1; i < log.size(); ++i)
        smallest_gap =
            std::min(smallest_gap,
                     std::chrono::duration<double>(log[i].arrival - log[i - 1].arrival).count());
    const double files = static_cast<double>(paths.size());
    // The figure without caches is the sum of requests sent and requests saved: 40 sent and 10
    // saved would print 50.
    std::printf("\nfiles %lld, lookups %d (invalid %d), requests %zu (%.2f per file), "
                "cache answers %d, requests saved by the caches %zu (without caches %zu, "
                "%.2f per file)\n",
                static_cast<long long>(paths.size()), lookups.lookups, lookups.invalid, log.size(),
                log.size() / files, lookups.cache_answers, lookups.saved_requests,
                log.size() + lookups.saved_requests, (log.size() + lookups.saved_requests) / files);
    // Indexing the map yields 0 for a status that did not occur.
    std::printf("chosen: AUTO_SAFE %d, NEEDS_REVIEW %d, SKIPPED %d\n", by_status[u"AUTO_SAFE"_s],
                by_status[u"NEEDS_REVIEW"_s], by_status[u"SKIPPED"_s]);
    std::printf("elapsed %.1f s, smallest gap between request arrivals %.4f s (spacing %.1f s)\n",
                clock.elapsed() / 1000.0, smallest_gap, vq::MIN_SECONDS_BETWEEN_REQUESTS);
    return 0;
}
