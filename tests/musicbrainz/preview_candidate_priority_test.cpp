/*
 * Pins the sort key that is computed from a candidate's path, file name and earlier preview, where
 * the smaller key ranks first. Folder and name direction give two ranks, noise in the name or path
 * and short name parts add to a weirdness score, and the folded path settles ties. The last test
 * pins the text patterns that find stored results by version.
 */
#include "app/core/platform.h"
#include "app/musicbrainz/preview_candidate_priority.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Splits the name off at either kind of slash, so Windows paths work on any host. Fields not set
// here keep their defaults.
CandidatePriorityKey key_of(const QString& file_path, int has_previous_preview = 0) {
    PreviewCandidate candidate;
    candidate.file_path = file_path;
    candidate.filename = file_path.section(QRegularExpression(u"[\\\\/]"_s), -1);
    candidate.has_previous_preview = has_previous_preview;
    return candidate_priority_key(candidate);
}

TEST(PreviewCandidatePriority, ByArtistFoldersRankTheFolderArtistFirst) {
    struct Case {
        Platform platform;
        QString path;
        int source_rank, direction_rank;
    };
    // Under "By Artist", in any letter case, direction 0 means the folder's artist stands left of
    // the dash, 3 means right, and 2 means neither side. Elsewhere there is no artist folder to
    // compare with, and the direction is 1.
    const Case cases[] = {
        {Platform::Linux, u"/music/By Artist/Gloomy Pines/Gloomy Pines - Blue Harbour.mid"_s, 0, 0},
        {Platform::Windows,
         u"C:\\Music\\By Artist\\Gloomy Pines\\Gloomy Pines - Blue Harbour.mid"_s, 0, 0},
        {Platform::Linux, u"/music/By Artist/Gloomy Pines/Blue Harbour - Gloomy Pines.mid"_s, 0, 3},
        {Platform::Linux, u"/music/by artist/Gloomy Pines/Other - Song.mid"_s, 0, 2},
        {Platform::Linux, u"/music/pop/Gloomy Pines - Blue Harbour.mid"_s, 2, 1},
        {Platform::Linux, u"/music/Uitzoeken/Gloomy Pines - Blue Harbour.mid"_s, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Must be set before the key is computed, because the backslash path is to be read as a
        // Windows path.
        set_platform_for_tests(c.platform);
        const CandidatePriorityKey key = key_of(c.path);
        EXPECT_EQ(key.source_rank, c.source_rank);
        EXPECT_EQ(key.direction_rank, c.direction_rank);
    }
    // The platform is a process-wide setting, so it has to be restored before other checks run.
    reset_platform_for_tests();
    // At most three segments after "By Artist" are kept: "y" and the file are cut off here. In the
    // next check the file lies directly in that folder, and its name without extension becomes the
    // segment.
    EXPECT_EQ(get_by_artist_path_segments(u"/m/By Artist/Gloomy Pines/Live/x/y/Song.kar.mid"_s),
              (QStringList{u"gloomypines"_s, u"live"_s, u"x"_s}));
    EXPECT_EQ(get_by_artist_path_segments(u"/m/By Artist/Gloomy Pines - Song.mid"_s),
              QStringList{u"gloomypinessong"_s});
    EXPECT_TRUE(get_by_artist_path_segments(u"/m/Artists/Song.mid"_s).isEmpty());
}

TEST(PreviewCandidatePriority, NoiseAndShortSidesMakeANameWeird) {
    struct Case {
        QString path;
        int noise, weirdness;
    };
    // Weirdness is noise plus a charge for the sides of the name: 20 for a short left side, 10 for
    // a short right side, 30 if both are empty. "AB - Blue Harbour" in two noisy folders gives 40
    // + 40 + 20 = 100. A bracketed number of six digits is no noise.
    const Case cases[] = {
        {u"/m/Song [01].kar.mid"_s, 5, 35}, // no delimiter: both sides empty, +30
        {u"/m/Song [ 123 ] ( 2 ).mid"_s, 5, 35},
        {u"/m/Song [123456].mid"_s, 0, 30},
        {u"/m/uitzoeken/Gloomy Pines - Blue Harbour.mid"_s, 40, 40},
        {u"/m/Unknown/Gloomy Pines - Blue Harbour.mid"_s, 40, 40},
        {u"/m/anonymous/uitzoeken/AB - Blue Harbour.mid"_s, 80, 100},
        {u"/m/Gloomy Pines - 01.mid"_s, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const CandidatePriorityKey key = key_of(c.path);
        EXPECT_EQ(candidate_noise_score(c.path.section(u'/', -1), c.path), c.noise);
        EXPECT_EQ(key.weirdness, c.weirdness);
    }
    // The leading "(XG)" and both extensions are removed before the name is split at the dash.
    EXPECT_EQ(filename_candidate_parts(u"(XG) Gloomy Pines - Blue Harbour.kar.mid"_s),
              std::make_pair(u"Gloomy Pines"_s, u"Blue Harbour"_s));
    EXPECT_EQ(filename_candidate_parts(u"Blue Harbour.mid"_s),
              std::make_pair(QString(), QString()));
}

TEST(PreviewCandidatePriority, KeysComparePartByPartWithThePathLast) {
    // Each key is smaller than the next in exactly one part, the earlier parts being equal.
    const CandidatePriorityKey ordered[] = {
        key_of(u"/m/By Artist/Gloomy Pines/Gloomy Pines - Blue Harbour.mid"_s),
        key_of(u"/m/By Artist/Gloomy Pines/Gloomy Pines - Blue Harbour (Live).mid"_s),
        key_of(u"/m/By Artist/Gloomy Pines/Blue Harbour - Gloomy Pines.mid"_s),
        key_of(u"/m/a/Gloomy Pines - Blue Harbour.mid"_s),
        key_of(u"/m/b/Gloomy Pines - Blue Harbour.mid"_s),
        key_of(u"/m/b/Gloomy Pines - Blue Harbour 2.mid"_s),
        key_of(u"/m/b/Gloomy Pines - Blue Harbour [1].mid"_s),
        key_of(u"/m/b/Gloomy Pines - Blue Harbour.mid"_s, 1),
    };
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(i);
        // The last key has the same path as the fifth, yet the earlier preview puts it behind even
        // the noisy "[1]" name.
        EXPECT_TRUE(ordered[i] < ordered[i + 1]);
        // The reverse check rules out a comparison that calls both keys smaller.
        EXPECT_FALSE(ordered[i + 1] < ordered[i]);
    }
    // The path compares case-folded by code point: "é" (U+00E9) after "z".
    EXPECT_TRUE(key_of(u"/m/Z/A - B.mid"_s) < key_of(u"/m/é/A - B.mid"_s));
    EXPECT_EQ(key_of(u"/m/X/A - B.mid"_s).folded_path, u"/m/x/a - b.mid"_s);
}

TEST(PreviewCandidatePriority, VersionPatternsMatchTheStoredJsonForm) {
    const PreviewVersionPatterns patterns = get_preview_version_like_patterns();
    // The quotes and the space after the colon are part of the pattern, so JSON stored with other
    // spacing would not be found.
    EXPECT_EQ(patterns.analyzer_version_pattern,
              u"%\"analyzer_version\": \"musicbrainz_resolver_v6\"%"_s);
    EXPECT_EQ(patterns.parser_version_pattern, u"%\"parser_version\": \"filename_parser_v8\"%"_s);
}

} // namespace
} // namespace vq
