#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Numbers as the user and the stored files see them, independent of locale.
namespace vq {

// "12,345" in every language; negative values keep their sign.
QString format_count(std::int64_t value);
// A byte size for display: "1.00 MB" from 1048576 bytes up (two decimals), "1.5 KB" from 1024
// up (one decimal), else "1023 bytes" ("1 byte"); an unknown size is empty.
QString format_bytes(std::optional<std::int64_t> size_bytes);
// format_bytes with one step more: "1.00 GB" from 1073741824 bytes up (two decimals).
QString format_bytes_with_gigabytes(std::int64_t size_bytes);
// C-locale fixed notation with `decimals` digits (half-to-even on exact binary ties).
QString format_fixed(double value, int decimals);
// The double nearest to `value` rounded to `decimals` digits after the point, rounding the
// exact binary value half-to-even (as Python's round(value, decimals) does).
double round_to_decimals(double value, int decimals);
// Shortest round-trip digits: fixed for 1e-4 <= |x| < 1e16 (".0" on whole values),
// else exponent form "1e-05" / "1.5e+16"; "nan", "inf", "-inf".
QString format_float(double value);
// A stored floating-point number in a cell: format_float of the value written with at most 15
// significant digits, the most that any decimal keeps through a double, so that the traces of
// binary arithmetic (0.6799999999999999) show as the number meant (0.68).
QString format_float_for_display(double value);

} // namespace vq
