#include "app/gui/theme/theme.h"

// Outside the namespace: the resource's registration function is a global one. In a static
// library nothing else refers to the compiled resource, so it is registered here by hand.
static void register_theme_images() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(theme_images);
        return true;
    }();
    (void)registered;
}

namespace vq {

QString get_stylesheet(const QString& theme) {
    register_theme_images();
    return QString::fromLatin1(theme == u"light" ? LIGHT_STYLESHEET : DARK_STYLESHEET);
}

} // namespace vq
