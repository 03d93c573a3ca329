/*
 * Builds the escaped copy in a single pass over the input, so an ampersand it writes is not
 * escaped again: a<b becomes a&lt;b, while an input that already reads &lt; becomes &amp;lt;.
 */
#include "app/core/html_text.h"

namespace vq {

QString html_escape(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1StringView("&amp;");
            break;
        case u'<':
            out += QLatin1StringView("&lt;");
            break;
        case u'>':
            out += QLatin1StringView("&gt;");
            break;
        case u'"':
            out += QLatin1StringView("&quot;");
            break;
        case u'\'':
            out += QLatin1StringView("&#x27;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace vq
