#pragma once

#include <QString>
#include <ostream>

// Readable gtest failure output for Qt texts (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
