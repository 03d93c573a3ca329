#pragma once

#include <QString>

// How the copy planner reads the artist and title of a manual correction.
namespace vq {

// Underscores to blanks, en and em dashes to "-", white space runs to one blank, trimmed, then
// blanks, dots, hyphens and underscores stripped from both ends.
QString clean_manual_name(const QString& text);

// Too short, a placeholder word ("unknown", "various artists", "track", ...) or only digits,
// white space, hyphens and underscores.
bool is_suspicious_manual_name(const QString& cleaned);

} // namespace vq
