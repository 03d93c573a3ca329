/*
 * Fixes how target paths are built and how manual names are cleaned and judged. The
 * make_target_path calls share one folder tree and one set of used paths, so each result depends
 * on the calls before it and their order is part of the test. The name rules depend on their input
 * alone.
 */
#include "app/organizer/manual_name_rules.h"
#include "app/organizer/target_path.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vq;

TEST(CopyTargetPath, NamesNumbersAndExistingFolders) {
    vq::test::TestEnvironment env;
    const QString root = env.work() + QStringLiteral("/library");
    // An existing folder is reused in its own spelling, while the file name keeps the artist as
    // given.
    QDir().mkpath(root + QStringLiteral("/THE BAND"));
    vq::test::write_file(root + QStringLiteral("/Taken/Taken - Song.mid"), "x");
    // The plain name and number 1 are both taken on disk, so the next free number is 2.
    vq::test::write_file(root + QStringLiteral("/Taken/Taken - Song (1).mid"), "x");
    QSet<QString> used;

    const TargetChoice first = make_target_path(root, "Pair", "Same", ".mid", used);
    EXPECT_EQ(first.target_path, root + QStringLiteral("/Pair/Pair - Same.mid"));
    EXPECT_EQ(first.collision_strategy, QStringLiteral("NONE"));
    EXPECT_FALSE(first.unnumbered_path);
    // Reserved in the set under case folding, so another spelling is numbered too.
    const TargetChoice second = make_target_path(root, "PAIR", "same", ".mid", used);
    EXPECT_EQ(second.target_path, root + QStringLiteral("/PAIR/PAIR - same (1).mid"));
    EXPECT_EQ(second.collision_strategy, QStringLiteral("SUFFIX"));
    EXPECT_EQ(second.unnumbered_path, root + QStringLiteral("/PAIR/PAIR - same.mid"));

    EXPECT_EQ(make_target_path(root, "Taken", "Song", ".mid", used).target_path,
              root + QStringLiteral("/Taken/Taken - Song (2).mid"));
    EXPECT_EQ(make_target_path(root, "The Band", "Tune", ".kar", used).target_path,
              root + QStringLiteral("/THE BAND/The Band - Tune.kar"));
    // The dot belongs to the title. A number goes in front of the extension passed in, hence "Dr.
    // No (1).mid" for the second call.
    EXPECT_EQ(make_target_path(root, "Band", "Dr. No", ".mid", used).target_path,
              root + QStringLiteral("/Band/Band - Dr. No.mid"));
    EXPECT_EQ(make_target_path(root, "Band", "Dr. No", ".mid", used).target_path,
              root + QStringLiteral("/Band/Band - Dr. No (1).mid"));
    // Nothing usable is left of this artist, so a fixed word stands in for it.
    EXPECT_EQ(make_target_path(root, "???", "Tune", ".mid", used).target_path,
              root + QStringLiteral("/Unknown/Unknown - Tune.mid"));
}

TEST(CopyManualNames, CleaningAndSuspiciousNames) {
    EXPECT_EQ(clean_manual_name(QStringLiteral("  __The_Band\u2013Live__ ")),
              QStringLiteral("The Band-Live"));
    // A leading dot and a trailing hyphen are stripped; the dash inside stays, as a plain hyphen.
    EXPECT_EQ(clean_manual_name(QStringLiteral(". Artist \u2014 Name -")),
              QStringLiteral("Artist - Name"));
    // Digits with nothing but separators between them are suspicious, while "Track 5" passes
    // because of its letters.
    const std::pair<const char*, bool> cases[] = {
        {"A", true},        {"Various Artists", true}, {"KARAOKE", true}, {"unknown", true},
        {"2004", true},     {"12 - 3_4", true},        {"...", true},     {"AB", false},
        {"Track 5", false}, {"New Order", false},
    };
    for (const auto& [name, suspicious] : cases)
        EXPECT_EQ(is_suspicious_manual_name(QString::fromUtf8(name)), suspicious) << name;
}
