/*
 * Typed access to the values of a JSON settings map. The readers share one lookup that yields a
 * pointer to the value or null, then convert what they find and leave the map as it was. The
 * writers insert a missing key or replace its value, whatever type it had.
 */
#include "app/shell/settings_keys.h"

#include <cmath>
#include <limits>

namespace vq {

namespace {

// Null means an absent key or a map that is no object; a key holding JSON null counts as present.
// The pointer leads into the map, so use it before the map changes.
const Json* stored_value(const Json& settings, const char* key) {
    if (!settings.is_object())
        return nullptr;
    const auto it = settings.find(key);
    return it == settings.end() ? nullptr : &*it;
}

} // namespace

bool has_setting(const Json& settings, const char* key) {
    return stored_value(settings, key) != nullptr;
}

QString setting_text(const Json& settings, const char* key) {
    const Json* value = stored_value(settings, key);
    return value ? json_value_text(*value) : QString();
}

bool setting_bool(const Json& settings, const char* key, bool fallback) {
    const Json* value = stored_value(settings, key);
    return value ? is_truthy(*value) : fallback;
}

std::int64_t setting_int(const Json& settings, const char* key, std::int64_t fallback) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    const Json* value = stored_value(settings, key);
    if (!value)
        return fallback;
    // Tested before the signed case, which also accepts unsigned numbers: 2^63 read as signed
    // would turn negative.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(largest) ? largest
                                                            : static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    if (value->is_number_float()) {
        // Infinity equals its own truncation, so only the finite test sends it to the fallback.
        const double number = value->get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number)
            return fallback;
        // 2^63 is exact as a double; anything from there up is beyond the range.
        if (number >= 9223372036854775808.0)
            return largest;
        if (number <= -9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::min();
        // The range tests above keep this cast defined.
        return static_cast<std::int64_t>(number);
    }
    return fallback;
}

void set_setting_text(Json& settings, const char* key, const QString& text) {
    settings[key] = text.toStdString();
}

void set_setting_bool(Json& settings, const char* key, bool value) {
    settings[key] = value;
}

void set_setting_int(Json& settings, const char* key, std::int64_t value) {
    settings[key] = value;
}

} // namespace vq
