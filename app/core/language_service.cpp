#include "app/core/language_service.h"

namespace vq {

// Stand-in until the language files are loaded here: every key is its own text.
QString t(const QString& key, const QVariantMap&) {
    return key;
}

} // namespace vq
