#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// Time stamps as stored and shown; the clock is a seam for tests.
namespace vq {

// The current time, UTC. Tests replace it with set_clock_for_tests.
QDateTime now_utc();
void set_clock_for_tests(std::function<QDateTime()> clock);

// "YYYY-MM-DD HH:MM:SS.ffffff" (UTC, no zone): files and scan_sessions.
QString utc_microsecond_stamp(const QDateTime& when);
// "YYYY-MM-DDTHH:MM:SS+00:00" (UTC, whole seconds).
QString iso_utc_stamp(const QDateTime& when);
// "YYYY-MM-DD HH:MM:SS" (UTC): playback queue and Organized Library tables.
QString utc_seconds_stamp(const QDateTime& when);
// The local time in a strftime-like form with %Y %m %d %H %M %S only (export folder names).
QString local_stamp(const QDateTime& when, const QString& strftime_format);

} // namespace vq
