/*
 * Builds small library trees on disk and checks which artist names the dashboard ticker draws from
 * them. The library root reaches the service only through the settings object made by the fixture,
 * so a test controls the result by the files it writes.
 */
#include "app/dashboard/dashboard_artist_ticker_service.h"
#include "app/shell/settings_keys.h"
#include "support/core/test_environment.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

class DashboardArtistTickerServiceTest : public ::testing::Test {
protected:
    QString library() const { return environment_.work() + u"/library"_s; }
    Json settings() const {
        Json settings = Json::object();
        set_setting_text(settings, ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY, library());
        return settings;
    }
    void file(const QString& relative) { test::write_file(library() + u'/' + relative, "x"); }

    test::TestEnvironment environment_;
};

// Direct has its file at the top and Nested one folder down, while TooDeep needs two. Padded shows
// that names are trimmed and that the extension's case does not matter. A folder named only with
// blanks yields no name, and a file lying in the root belongs to no artist.
TEST_F(DashboardArtistTickerServiceTest, TakesFoldersWithASupportedFileAtMostOneLevelDown) {
    file(u"Direct/song.mid"_s);
    file(u"Nested/Album/song.kar"_s);
    file(u"TooDeep/A/B/song.mid"_s);
    file(u"TextOnly/readme.txt"_s);
    file(u"  Padded  /song.MIDI"_s);
    file(u"   /song.mid"_s);
    file(u"loose.mid"_s);

    const QStringList names = get_dashboard_artist_ticker_names(settings());
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{u"Direct"_s, u"Nested"_s, u"Padded"_s}));
    EXPECT_FALSE(artist_folder_contains_supported_file(library() + u"/TooDeep"_s));
    EXPECT_FALSE(artist_folder_contains_supported_file(library() + u"/missing"_s));
}

TEST_F(DashboardArtistTickerServiceTest, ReturnsEightyShuffledNamesOfTheFirstFolders) {
    for (int i = 0; i < 500; ++i)
        file(u"Artist %1/song.mid"_s.arg(i, 3, 10, QChar(u'0')));

    const QStringList first = get_dashboard_artist_ticker_names(settings());
    ASSERT_EQ(first.size(), 80);
    // A set of the same size proves that no name is repeated.
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()).size(), 80);
    // Different draws of 80 from 320 folders agree in order only by a vanishing chance.
    QStringList again = get_dashboard_artist_ticker_names(settings());
    // One more draw makes a chance match even less likely to fail the test.
    if (again == first)
        again = get_dashboard_artist_ticker_names(settings());
    EXPECT_NE(again, first);
}

TEST_F(DashboardArtistTickerServiceTest, NoNamesWithoutAUsableRoot) {
    EXPECT_TRUE(get_dashboard_artist_ticker_names(Json::object()).isEmpty());
    EXPECT_TRUE(get_dashboard_artist_ticker_names(settings()).isEmpty()); // folder missing
    // The root now exists but is a file, which must give an empty list rather than an error.
    test::write_file(library(), "a file, not a folder");
    EXPECT_TRUE(get_dashboard_artist_ticker_names(settings()).isEmpty());
}

} // namespace
} // namespace vq
