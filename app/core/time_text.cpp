/*
 * Supplies the current time and writes times as text. now_utc and set_clock_for_tests share one
 * replaceable clock behind a mutex. The stamp functions use no shared state: they convert the
 * given time to UTC or local time first, so a caller may pass any time zone.
 */
#include "app/core/time_text.h"

#include <QTimeZone>
#include <cstdio>
#include <mutex>

namespace vq {

namespace {
std::mutex clock_mutex;
// Built on first use. The reference is to shared state, so callers hold clock_mutex while they use
// it.
std::function<QDateTime()>& clock_function() {
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime now_utc() {
    std::lock_guard lock(clock_mutex);
    // The replacement clock runs with the mutex held, so it must not call now_utc or
    // set_clock_for_tests, which would deadlock.
    if (clock_function())
        return clock_function()().toUTC();
    return QDateTime::currentDateTimeUtc();
}

// An empty function brings the system clock back.
void set_clock_for_tests(std::function<QDateTime()> clock) {
    std::lock_guard lock(clock_mutex);
    clock_function() = std::move(clock);
}

QString utc_microsecond_stamp(const QDateTime& when) {
    const QDateTime utc = when.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // Formatted by hand: the ingest writes two stamps per row and QDateTime::toString is slow.
    // Qt keeps milliseconds only; the microsecond field is the milliseconds times 1000.
    char text[40];
    // 7 milliseconds are written as ".007000". A four-digit year gives 26 characters, well within
    // the buffer.
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d000",
                                     date.year(), date.month(), date.day(), time.hour(),
                                     time.minute(), time.second(), time.msec());
    return QString::fromLatin1(text, length);
}

QString iso_utc_stamp(const QDateTime& when) {
    // The offset can be a fixed text because the time was converted to UTC just before.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+00:00");
}

QString utc_seconds_stamp(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString local_stamp(const QDateTime& when, const QString& strftime_format) {
    const QDateTime local = when.toLocalTime();
    QString out;
    for (qsizetype i = 0; i < strftime_format.size(); ++i) {
        // A "%" at the very end has no code after it and is copied as it stands.
        if (strftime_format[i] != u'%' || i + 1 >= strftime_format.size()) {
            out += strftime_format[i];
            continue;
        }
        const QChar code = strftime_format[++i];
        switch (code.unicode()) {
        case 'Y':
            out += local.toString(QStringLiteral("yyyy"));
            break;
        case 'm':
            out += local.toString(QStringLiteral("MM"));
            break;
        case 'd':
            out += local.toString(QStringLiteral("dd"));
            break;
        case 'H':
            out += local.toString(QStringLiteral("HH"));
            break;
        case 'M':
            out += local.toString(QStringLiteral("mm"));
            break;
        case 'S':
            out += local.toString(QStringLiteral("ss"));
            break;
        case '%':
            out += u'%';
            break;
        // An unknown code stays as written: "%Y_%q" in 2024 gives "2024_%q".
        default:
            out += u'%';
            out += code;
        }
    }
    return out;
}

} // namespace vq
