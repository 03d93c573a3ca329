/*
 * Turns a theme name into style sheet text, dark by default.
 */
#include "app/gui/theme.h"

namespace vq {

QString get_stylesheet(const QString& theme) {
    return QString::fromLatin1(theme == u"light" ? LIGHT_STYLESHEET : DARK_STYLESHEET);
}

} // namespace vq
