/*
 * Escapes the text in one pass, so added escapes are not escaped again: `5%|` becomes `5|%||`.
 */
#include "app/database/sql_like.h"

namespace vq {

QString like_literal(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == LIKE_ESCAPE)
            out += LIKE_ESCAPE;
        out += c;
    }
    return out;
}

} // namespace vq
