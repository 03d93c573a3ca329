#include "app/core/errors.h"
#include "app/musicbrainz/musicbrainz_client.h"
#include "app/musicbrainz/musicbrainz_config.h"
#include "app/musicbrainz/musicbrainz_rate_limit.h"
#include "support/core/musicbrainz_service_fixture.h"
#include "support/core/qt_print.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

using test::StandInReply;

MusicBrainzConfig config_from(const QString& ini_text) {
    IniConfig ini;
    ini.merge_text(ini_text);
    return load_musicbrainz_config(ini);
}

TEST(MusicBrainzConfig, DefaultsAndOverrides) {
    const MusicBrainzConfig defaults = config_from({});
    EXPECT_EQ(defaults.service_root, QUrl("https://musicbrainz.org"));
    EXPECT_EQ(defaults.user_agent(), "KestrowynVorlaquinte/0.1 (vorlaquinte@users.invalid)");

    struct Case {
        const char* root;
        const char* expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
             {"http://127.9.9.9", "http://127.9.9.9"},
             {"http://[::1]:9", "http://[::1]:9"},
             {"http://LocalHost:5000", "http://localhost:5000"},
             {"https://mirror.example.org/mb/", "https://mirror.example.org/mb"},
             {"  ", "https://musicbrainz.org"},
         }) {
        SCOPED_TRACE(c.root);
        const MusicBrainzConfig config = config_from(
            QStringLiteral("[MUSICBRAINZ]\nSERVICE_ROOT = %1\nCONTACT = me@example.org\n")
                .arg(c.root));
        EXPECT_EQ(config.service_root.toString(), c.expected);
        EXPECT_EQ(config.user_agent(), "KestrowynVorlaquinte/0.1 (me@example.org)");
    }
    // Section names are exact.
    EXPECT_EQ(config_from("[musicbrainz]\nSERVICE_ROOT = http://127.0.0.1\n").service_root,
              QUrl("https://musicbrainz.org"));
}

TEST(MusicBrainzConfig, RefusesUnprotectedOrOddValues) {
    for (const char* text : {
             "SERVICE_ROOT = http://musicbrainz.org",
             "SERVICE_ROOT = http://10.0.0.1",
             "SERVICE_ROOT = http://127.0.0.1.example.org",
             "SERVICE_ROOT = ftp://127.0.0.1",
             "SERVICE_ROOT = musicbrainz.org",
             "SERVICE_ROOT = https://user:secret@musicbrainz.org",
             "SERVICE_ROOT = https://musicbrainz.org/?x=1",
             "CONTACT = me@example.org\n  X-Injected: 1", // a continuation line: a line break
             "CONTACT = me\t@example.org",
         }) {
        SCOPED_TRACE(text);
        try {
            config_from(QStringLiteral("[MUSICBRAINZ]\n") + QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), "ConfigurationError");
        }
    }
}

TEST(MusicBrainzQueries, AreEncodedByteExactly) {
    struct ArtistCase {
        const char* artist;
        const char* query;
    };
    for (const ArtistCase& c : std::initializer_list<ArtistCase>{
             {"Gloomy Pines", "query=artist%3A%22Gloomy+Pines%22&fmt=json&limit=5"},
             {"AC/DC", "query=artist%3A%22AC%2FDC%22&fmt=json&limit=5"},
             {"Björk", "query=artist%3A%22Bj%C3%B6rk%22&fmt=json&limit=5"},
             {R"(Say "Hi" + ~me_.-)",
              "query=artist%3A%22Say+%22Hi%22+%2B+~me_.-%22&fmt=json&limit=5"},
         }) {
        EXPECT_EQ(artist_search_query(QString::fromUtf8(c.artist)), c.query) << c.artist;
    }

    struct RecordingCase {
        const char* artist;
        const char* title;
        std::optional<QString> artist_id;
        const char* query;
    };
    for (const RecordingCase& c : std::initializer_list<RecordingCase>{
             {"Gloomy Pines",
              "Blue Harbour",
              {},
              "query=recording%3A%22Blue%20Harbour%22%20AND%20artist%3A%22Gloomy%20Pines%22"
              "&fmt=json&limit=10"},
             {"Gloomy Pines", "x", QStringLiteral("ABC-1"),
              "query=recording%3A%22x%22%20AND%20arid%3AABC-1&fmt=json&limit=10"},
             {"", "x", {}, "query=recording%3A%22x%22&fmt=json&limit=10"},
             {"AC/DC", " Back In Black [12] ", QString(),
              "query=recording%3A%22Back%20In%20Black%22%20AND%20artist%3A%22AC/DC%22"
              "&fmt=json&limit=10"},
             {"Gloomy_Pines",
              "Rock & Roll",
              {},
              "query=recording%3A%22Rock%20%26%20Roll%22%20AND%20artist%3A%22Gloomy%20Pines%22"
              "&fmt=json&limit=10"},
         }) {
        EXPECT_EQ(recording_search_query(QString::fromUtf8(c.artist), QString::fromUtf8(c.title),
                                         c.artist_id),
                  c.query)
            << c.title;
    }
}

TEST(MusicBrainzQueries, AnswersMustBeStrictJsonObjects) {
    EXPECT_EQ(decode_search_answer(R"({"artists": []})"), Json({{"artists", Json::array()}}));
    struct Case {
        QByteArray body;
        std::string kind;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"{\"name\": \"Bj\xF6rk\"}", "ValueError"}, // Latin-1, not UTF-8
             {R"({"artists": [)", "ValueError"},
             {"", "ValueError"},
             {"[]", "TypeError"},
         }) {
        try {
            decode_search_answer(c.body);
            ADD_FAILURE() << "accepted " << c.body.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.body.toStdString();
        }
    }
}

class MusicBrainzClientTest : public test::MusicBrainzServiceFixture {};

TEST_F(MusicBrainzClientTest, SendsTheQueryAndHeadersAsBuiltAndKeepsTheSpacing) {
    MusicBrainzClient& client = service_->client();
    const QString artist = QString::fromUtf8(R"(AC/DC & Björk "+~")");
    stand_in_.route("/ws/2/artist/?" + artist_search_query(artist),
                    StandInReply::fixture("xenos_artist_bjork_2026-slimmed.json"));

    const Json answer = client.musicbrainz_artist_search(artist);
    EXPECT_EQ(answer["artists"][0]["name"], "Björk");
    client.musicbrainz_recording_search(artist, QStringLiteral("Hyper/Ballad ~ [3]"),
                                        QStringLiteral("87c5dedd-371d-4a53-9f7f-80522fb7f3cb"));
    client.musicbrainz_artist_search(QStringLiteral("Gloomy Pines"));

    const auto requests = stand_in_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].request_line,
              "GET /ws/2/artist/?query=artist%3A%22AC%2FDC+%26+Bj%C3%B6rk+%22%2B~%22%22"
              "&fmt=json&limit=5 HTTP/1.1");
    EXPECT_EQ(requests[1].target,
              "/ws/2/recording/?query=recording%3A%22Hyper/Ballad%20~%22%20AND%20"
              "arid%3A87c5dedd-371d-4a53-9f7f-80522fb7f3cb&fmt=json&limit=10");
    EXPECT_EQ(requests[2].target,
              "/ws/2/artist/?query=artist%3A%22Gloomy+Pines%22&fmt=json&limit=5");
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("User-Agent"), "KestrowynVorlaquinte/0.1 (tests@users.invalid)");
        EXPECT_EQ(request.header("Accept"), "application/json");
    }
    test::expect_spaced(requests, MIN_SECONDS_BETWEEN_REQUESTS);
}

} // namespace
} // namespace vq
