#include "app/core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace vq {

QString format_count(std::int64_t value) {
    const bool negative = value < 0;
    // Work on the unsigned magnitude so INT64_MIN is safe.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    const size_t lead = digits.size() % 3;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i - lead) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return QString::fromLatin1((negative ? "-" : "") + out);
}

QString format_fixed(double value, int decimals) {
    char buffer[512];
    // std::to_chars is locale independent and rounds like printf (exact decimal value, ties to
    // even).
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString format_float(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (value == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
        auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        std::string text(buffer, r.ptr);
        if (text.find('.') == std::string::npos)
            text += ".0";
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, r.ptr);
    // Exponent with at least two digits, as "1e-05" / "1e+16".
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    char sign = '+';
    if (exponent[0] == '-' || exponent[0] == '+') {
        sign = exponent[0];
        exponent.erase(0, 1);
    }
    if (exponent.size() < 2)
        exponent = "0" + exponent; // insert(0, "0") trips a false -Wrestrict in GCC 12 at -O2
    text = mantissa + "e" + sign + exponent;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vq
