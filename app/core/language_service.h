#pragma once

#include <QString>
#include <QVariantMap>

namespace vq {

// The interface text of `key` in the chosen language, with its {name} placeholders filled.
QString t(const QString& key, const QVariantMap& values = {});

} // namespace vq
