/*
 * Turns numbers into text without regard to locale, mostly through std::to_chars. Fixed notation
 * serves the larger byte sizes and decimal rounding, which formats the value and parses the text
 * back. Shortest-digit notation serves plain floats, and the display variant first trims a value
 * to 15 significant digits, then passes it on.
 */
#include "app/core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the count of digits left is a multiple of three:
        // 1234567 gets one at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return QString::fromLatin1((negative ? "-" : "") + out);
}

QString format_fixed(double value, int decimals) {
    if (std::isnan(value))
        return QStringLiteral("nan"); // to_chars would keep the sign bit: "-nan"
    // std::to_chars is locale independent and rounds like printf (exact decimal value, ties to
    // even). Room for the sign, the 309 digits of DBL_MAX, the point and the decimals.
    std::string buffer(static_cast<size_t>(312 + std::max(decimals, 0)), '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

double round_to_decimals(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    // Going through decimal text rounds the exact binary value: 2.675 is stored just below the
    // tie, so two decimals give 2.67 and not 2.68.
    const std::string text = format_fixed(value, decimals).toStdString();
    double rounded = value;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

QString format_bytes(std::optional<std::int64_t> size_bytes) {
    if (!size_bytes)
        return {};
    const auto size = static_cast<double>(*size_bytes);
    if (*size_bytes >= 1048576)
        return format_fixed(size / 1048576.0, 2) + QStringLiteral(" MB");
    if (*size_bytes >= 1024)
        return format_fixed(size / 1024.0, 1) + QStringLiteral(" KB");
    return QString::number(*size_bytes) +
           (*size_bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

QString format_bytes_with_gigabytes(std::int64_t size_bytes) {
    if (size_bytes >= 1073741824)
        return format_fixed(static_cast<double>(size_bytes) / 1073741824.0, 2) +
               QStringLiteral(" GB");
    return format_bytes(size_bytes);
}

QString format_float(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero is tested apart because its magnitude lies below 1e-4; without that it would come out
    // as 0e+00 instead of 0.0.
    if (value == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
        auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        std::string text(buffer, r.ptr);
        // The shortest fixed text for 3.0 is 3, which becomes 3.0 here.
        if (text.find('.') == std::string::npos)
            text += ".0";
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    // Like printf's %e, to_chars writes a signed exponent of at least two digits: "1e-05".
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

QString format_float_for_display(double value) {
    if (!std::isfinite(value))
        return format_float(value);
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // from_chars leaves its target alone when the text is out of range. Near the largest double,
    // 15 digits can round up past it, as 1.79769313486232e+308 does, and the original value is
    // then kept.
    double nearest = value;
    std::from_chars(buffer, written.ptr, nearest);
    return format_float(nearest);
}

} // namespace vq
