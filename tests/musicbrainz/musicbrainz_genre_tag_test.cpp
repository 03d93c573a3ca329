#include "app/core/errors.h"
#include "app/core/json_text.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_cache.h"
#include "app/musicbrainz/musicbrainz_genre_tag_cache.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "support/core/qt_print.h"
#include "support/core/test_environment.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

TEST(MusicBrainzGenreTagRules, NamesAreNormalizedDisplayedAndSorted) {
    struct Case {
        const char* raw;
        const char* normalized;
        const char* display;
        const char* reason; // nullptr for a genre
    };
    const Case cases[] = {
        {" Hip Hop ", "hip-hop", "Hip-Hop", nullptr},
        {"Synth - Pop", "synthpop", "Synthpop", nullptr},
        {"Contemporary Pop / Rock", "contemporary pop rock", "Contemporary Pop Rock", nullptr},
        {"post\u2013bop", "post-bop", "Post-Bop", nullptr},
        {"Rock_n_Roll", "rock and roll", "Rock and Roll", nullptr},
        {"rhythm & blues", "r&b", "R&B", nullptr},
        {"80's", "1980s", "1980s", "known_non_genre"},
        {"1985", "1985", "1985", "period_or_decade"},
        {"50s", "50s", "50s", "period_or_decade"},
        {"italian", "italian", "Italian", "likely_nationality"},
        {"seen live", "seen live", "Seen Live", "not_in_genre_allowlist"},
        {"swedish pop/rock", "swedish pop rock", "Swedish Pop Rock", "not_in_genre_allowlist"},
        {"swedish pop", "swedish pop", "Swedish Pop", nullptr},
        {"   ", "", "", "empty"},
    };
    for (const Case& c : cases) {
        const QString normalized = normalize_tag_name(QString::fromUtf8(c.raw));
        EXPECT_EQ(normalized, QString::fromUtf8(c.normalized)) << c.raw;
        EXPECT_EQ(display_tag_name(normalized), QString::fromUtf8(c.display)) << c.raw;
        const auto reason = reject_tag_reason(normalized);
        EXPECT_EQ(reason, c.reason ? std::optional(QString::fromUtf8(c.reason)) : std::nullopt)
            << c.raw;
    }
}

TEST(MusicBrainzGenreTagRules, WeightsFollowSourceAndVotes) {
    struct Case {
        const QString& source_type;
        Json count;
        std::optional<qint64> votes;
        double weight;
    };
    const Case cases[] = {
        {SOURCE_TYPE_RECORDING, 5, 5, 1.0},
        {SOURCE_TYPE_RECORDING, "3", 3, 0.93},
        {SOURCE_TYPE_RECORDING, nullptr, std::nullopt, 0.85},
        {SOURCE_TYPE_RECORDING, -2, -2, 0.55},
        {SOURCE_TYPE_ARTIST, 7, 7, 0.85},
        {SOURCE_TYPE_ARTIST, 2.9, 2, 0.78},
        {SOURCE_TYPE_ARTIST, 1, 1, 0.7},
        {SOURCE_TYPE_ARTIST, "many", std::nullopt, 0.7},
        {SOURCE_TYPE_ARTIST, -1, -1, 0.4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tag_count_to_int(c.count), c.votes) << c.count.dump();
        EXPECT_EQ(confidence_weight_for_tag(c.source_type, c.votes), c.weight) << c.count.dump();
    }
}

class MusicBrainzGenreTagCacheTest : public ::testing::Test {
protected:
    void SetUp() override { database_manager().initialize_database(); }

    static Json recorded(const char* name) {
        return read_json_file(u"" VQ_TEST_DATA_DIR "/musicbrainz/"_s + QString::fromUtf8(name));
    }

    static Json item_with_id(const Json& answer, const char* key, const std::string& id) {
        for (const Json& item : answer[key]) {
            if (item["id"] == id)
                return item;
        }
        ADD_FAILURE() << "no item " << id;
        return {};
    }

    void cache_artist(const QString& query, const QString& match_status, const Json& answer,
                      const std::string& id) {
        cache_.upsert_artist_cache(query, query.toLower(), QString(LOOKUP_OK), match_status, 0.5,
                                   u"recorded"_s, answer, item_with_id(answer, "artists", id));
    }

    void cache_recording(const QString& title, const Json& answer, const std::string& id) {
        cache_.upsert_recording_cache(u"Queen"_s, title, u"queen::"_s + title.toLower(),
                                      QString(LOOKUP_OK), QString(MATCH_EXACT), 1.0, u"recorded"_s,
                                      answer, item_with_id(answer, "recordings", id));
    }

    struct StoredTag {
        QString type, display, reason;
        QVariant count;
        double weight;
    };
    std::map<QString, StoredTag> stored(const QString& musicbrainz_id) {
        std::map<QString, StoredTag> by_tag;
        database_manager().session_scope([&](Session& session) {
            for (const SqlRow& row : session.execute(
                     u"SELECT normalized_tag, tag_type, display_tag, rejection_reason, tag_count, "
                     u"confidence_weight FROM musicbrainz_genre_tag_cache "
                     u"WHERE musicbrainz_id = :id"_s,
                     {{u"id"_s, musicbrainz_id}}))
                by_tag[row.at(0).toString()] = {row.at(1).toString(), row.at(2).toString(),
                                                row.at(3).toString(), row.at(4),
                                                row.at(5).toDouble()};
        });
        return by_tag;
    }

    qint64 tag_rows() {
        return database_manager()
            .session_scope([](Session& session) {
                return session.scalar(u"SELECT COUNT(*) FROM musicbrainz_genre_tag_cache"_s);
            })
            .toLongLong();
    }

    test::TestEnvironment environment_{true};
    MusicBrainzCache cache_{database_manager()};
    MusicBrainzGenreTagCache tags_{database_manager()};
};

const QString DYLAN = u"72c536dc-7137-4477-a521-567eeb840fa8"_s;
const QString FLEETWOOD_MAC = u"bd13909f-1c29-4c27-a874-d4aaf27c5b1a"_s;
const QString WE_WILL_ROCK_YOU = u"f7a9b5a2-dfdf-4093-8ab1-dac10add6a37"_s;

TEST_F(MusicBrainzGenreTagCacheTest, RebuildTakesTheMatchedItemsTagsFromRecordedAnswers) {
    cache_artist(u"Bob Dylan"_s, QString(MATCH_EXACT), recorded("hqub_artist_bob-dylan_2025.json"),
                 DYLAN.toStdString());
    // A weak match still gives the tags of its candidate.
    cache_artist(u"Fleetwod"_s, QString(MATCH_WEAK), recorded("revsrev_artist_fleetwood_2025.json"),
                 FLEETWOOD_MAC.toStdString());
    cache_recording(u"We Will Rock You"_s,
                    recorded("mbrs_recording_we-will-rock-you-queen_2024.json"),
                    WE_WILL_ROCK_YOU.toStdString());

    const MusicBrainzGenreTagBuildReport report = tags_.build_musicbrainz_genre_tag_cache();

    EXPECT_EQ(report.artist_rows_processed, 2);
    EXPECT_EQ(report.recording_rows_processed, 1);
    EXPECT_EQ(report.artist_rows_with_tags, 2);
    EXPECT_EQ(report.recording_rows_with_tags, 1);
    const auto dylan = stored(DYLAN);
    EXPECT_EQ(dylan.at(u"folk rock"_s).type, TAG_TYPE_GENRE);
    EXPECT_EQ(dylan.at(u"folk rock"_s).count, 12);
    EXPECT_EQ(dylan.at(u"folk rock"_s).weight, 0.85);
    EXPECT_EQ(dylan.at(u"american"_s).reason, u"known_non_genre"_s);
    EXPECT_EQ(dylan.at(u"singer-songwriter"_s).reason, u"known_non_genre"_s);
    EXPECT_EQ(dylan.at(u"blues rock"_s).reason, u"not_in_genre_allowlist"_s);
    EXPECT_FALSE(dylan.contains(u"reggae"_s)); // another candidate's tag
    const auto mac = stored(FLEETWOOD_MAC);
    EXPECT_EQ(mac.at(u"british"_s).reason, u"known_non_genre"_s);
    EXPECT_EQ(mac.at(u"american"_s).weight, 0.4); // count -1
    EXPECT_EQ(mac.at(u"soft rock"_s).display, u"Soft Rock"_s);
    const auto song = stored(WE_WILL_ROCK_YOU);
    EXPECT_EQ(song.size(), 4u);
    EXPECT_EQ(song.at(u"adult contemporary"_s).weight, 0.85);

    EXPECT_EQ(report.inserted_or_updated_count, tag_rows());
    EXPECT_EQ(report.usable_tag_count + report.rejected_count, report.inserted_or_updated_count);
    ASSERT_FALSE(report.top_genres.empty());
    EXPECT_EQ(report.top_genres[0], std::make_pair(u"Rock"_s, qint64{3}));
}

TEST_F(MusicBrainzGenreTagCacheTest, TwoSpellingsOfOneTagWriteOneRowTwice) {
    // No recording has both spellings on one artist, so this answer is written by hand.
    const Json answer = Json::parse(R"({"artists": [{"id": "a1", "name": "Crew", "tags": [
        {"name": "Hip Hop", "count": 3}, {"name": "hip-hop", "count": 7}, "not a tag"]}]})");
    cache_artist(u"Crew"_s, QString(MATCH_EXACT), answer, "a1");

    const auto report = tags_.build_musicbrainz_genre_tag_cache();

    EXPECT_EQ(report.inserted_or_updated_count, 2);
    EXPECT_EQ(report.usable_tag_count, 2);
    EXPECT_EQ(tag_rows(), 1);
    const auto row = stored(u"a1"_s).at(u"hip-hop"_s);
    EXPECT_EQ(row.display, u"Hip-Hop"_s);
    EXPECT_EQ(row.count, 7);
    EXPECT_EQ(row.weight, 0.85);
    EXPECT_EQ(report.top_genres, (std::vector{std::make_pair(u"Hip-Hop"_s, qint64{2})}));
}

// The old rebuild emptied the table in a unit of work of its own, so a failure afterwards left
// no tags at all.
TEST_F(MusicBrainzGenreTagCacheTest, FailedRebuildKeepsThePreviousTags) {
    cache_artist(u"Bob Dylan"_s, QString(MATCH_EXACT), recorded("hqub_artist_bob-dylan_2025.json"),
                 DYLAN.toStdString());
    const qint64 before = tags_.build_musicbrainz_genre_tag_cache().inserted_or_updated_count;
    ASSERT_GT(before, 0);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(tags_.build_musicbrainz_genre_tag_cache(stop.get_token()), Error);
    EXPECT_EQ(tag_rows(), before);

    database_manager().connection().exec_script(
        u"CREATE TRIGGER refuse_tags BEFORE INSERT ON musicbrainz_genre_tag_cache "
        u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    EXPECT_THROW(tags_.build_musicbrainz_genre_tag_cache(), Error);
    EXPECT_EQ(tag_rows(), before);
}

TEST_F(MusicBrainzGenreTagCacheTest, AnswersWithoutTagsEmptyTheTable) {
    cache_artist(u"Bob Dylan"_s, QString(MATCH_EXACT), recorded("hqub_artist_bob-dylan_2025.json"),
                 DYLAN.toStdString());
    tags_.build_musicbrainz_genre_tag_cache();
    database_manager().session_scope([](Session& session) {
        session.run(u"UPDATE musicbrainz_artist_cache SET response_json = '{not json'"_s);
    });

    const auto report = tags_.build_musicbrainz_genre_tag_cache();
    EXPECT_EQ(report.artist_rows_processed, 1);
    EXPECT_EQ(report.artist_rows_with_tags, 0);
    EXPECT_EQ(report.inserted_or_updated_count, 0);
    EXPECT_EQ(tag_rows(), 0);
    EXPECT_EQ(tags_.upsert_genre_tags({}), 0);
}

} // namespace
} // namespace vq
