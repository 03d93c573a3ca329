/*
 * Wraps QUuid to give random identifiers as text without the surrounding braces.
 */
#include "app/core/uuid_text.h"

#include <QUuid>

namespace vq {
QString new_uuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}
} // namespace vq
