#pragma once

#include <QChar>
#include <QString>

// Outside text inside SQL LIKE patterns: matched literally, never as a wildcard.
namespace vq {

// The escape character of every LIKE pattern built here (write `ESCAPE '|'`); it can never be
// part of a Windows file name.
inline constexpr QChar LIKE_ESCAPE = u'|';

// `text` with '%', '_' and the escape character itself preceded by LIKE_ESCAPE.
QString like_literal(const QString& text);

} // namespace vq
