/*
 * Reduces free text to a plain comparable name, then tests such a name for lack of meaning; both
 * functions are pure.
 */
#include "app/organizer/manual_name_rules.h"

#include "app/core/text_rules.h"

#include <QRegularExpression>
#include <QStringList>

namespace vq {

QString clean_manual_name(const QString& text) {
    QString cleaned = text;
    cleaned.replace(u'_', u' ').replace(u'\u2013', u'-').replace(u'\u2014', u'-');
    // Joining the split words folds tabs and line breaks too: "_My__Song_-" ends as "My Song".
    cleaned = split_whitespace(cleaned).join(u' ');
    return strip_chars(cleaned, u" .-_");
}

bool is_suspicious_manual_name(const QString& cleaned) {
    static const QStringList PLACEHOLDERS{
        "...",  "various artists", "new",     "midi",    "misc",
        "test", "track",           "karaoke", "unknown", "various"};
    static const QRegularExpression FILLER_ONLY = text_regex(QStringLiteral("^[\\d\\s_-]+$"));
    const QString lowered = to_lower(strip(cleaned));
    // Length counts code points, so one character outside the BMP still counts as one and is
    // rejected.
    return code_point_length(lowered) < 2 || PLACEHOLDERS.contains(lowered) ||
           FILLER_ONLY.match(lowered).hasMatch();
}

} // namespace vq
