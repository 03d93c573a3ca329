/*
 * Checks the time stamps against a JSON table and the replaceable clock against a fixed moment.
 * The UTC stamps must depend on the instant alone, whatever zone the value carries, while the
 * local stamp must follow the TZ variable, which is changed for each case and restored at the end.
 */
#include "app/core/time_text.h"
#include "support/core/rule_table.h"

#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

using namespace vq;
using vq::test::table_text;

namespace {

const Json& table() {
    static const Json loaded = vq::test::load_rule_table(QStringLiteral("time_text.json"));
    return loaded;
}

// Sets TZ for one test and puts the old value back afterwards.
class LocalZone {
public:
    // The flag is kept beside the value because an unset TZ and an empty one both read as an empty
    // array, yet must be restored differently.
    LocalZone() : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {}
    ~LocalZone() {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }
    void set(const std::string& zone) {
        qputenv("TZ", zone.c_str());
        // Changing the variable is not enough; tzset makes the C library read it again.
        tzset();
    }

private:
    QByteArray saved_;
    bool had_;
};

} // namespace

TEST(TimeText, UtcStampsFromAnyZone) {
    // The offsets are in seconds: 19800 is +05:30, -36000 is -10:00 and 50400 is +14:00.
    const QTimeZone zones[] = {QTimeZone::utc(), QTimeZone(19800), QTimeZone(-36000),
                               QTimeZone(50400)};
    for (const Json& c : table()["utc"]) {
        const auto msecs = c["msecs"].get<qint64>();
        for (const QTimeZone& zone : zones) {
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(msecs, zone);
            const std::string where = std::to_string(msecs) + " " + zone.id().toStdString();
            EXPECT_EQ(utc_microsecond_stamp(when), table_text(c["microsecond"])) << where;
            EXPECT_EQ(utc_seconds_stamp(when), table_text(c["seconds"])) << where;
            EXPECT_EQ(iso_utc_stamp(when), table_text(c["iso"])) << where;
        }
    }
}

TEST(TimeText, LocalStampsFollowTheLocalZone) {
    LocalZone zone;
    for (const Json& c : table()["local"]) {
        zone.set(c["zone"].get<std::string>());
        const QDateTime when =
            QDateTime::fromMSecsSinceEpoch(c["msecs"].get<qint64>(), QTimeZone::utc());
        EXPECT_EQ(local_stamp(when, table_text(c["format"])), table_text(c["expected"]))
            << c["zone"] << " " << c["msecs"] << " " << c["format"];
    }
}

TEST(TimeText, ClockSeamIsReadInUtc) {
    const QDateTime fixed =
        QDateTime::fromString(QStringLiteral("2024-02-29T23:30:00+02:00"), Qt::ISODate);
    // The clock returns a time at +02:00, so 23:30 must come out as 21:30 UTC.
    set_clock_for_tests([fixed] { return fixed; });
    EXPECT_EQ(iso_utc_stamp(now_utc()), QStringLiteral("2024-02-29T21:30:00+00:00"));
    EXPECT_EQ(now_utc().timeSpec(), Qt::UTC);
    // An empty function brings back the real clock, which the next line checks with five seconds
    // of tolerance.
    set_clock_for_tests({});
    EXPECT_LE(qAbs(now_utc().secsTo(QDateTime::currentDateTimeUtc())), 5);
}
