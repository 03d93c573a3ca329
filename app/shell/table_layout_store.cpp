/*
 * Keeps each table's column widths between runs in one JSON file that holds the entries of all
 * tables. Nothing is cached: the path is worked out again and the file read again on each use, and
 * the one shared state is the flag that limits the save warning. A save loads the whole map,
 * replaces one entry and writes everything back. A read uses an entry only if it fits the table's
 * present column count, and otherwise turns to the caller's defaults. A failed load counts as an
 * empty map.
 */
#include "app/shell/table_layout_store.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/platform.h"
#include "app/core/text_rules.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace vq {

namespace {

// Atomic because save_layouts tests and sets it in one exchange, so two saves failing at the same
// moment on different threads still print one line.
std::atomic<bool> save_warning_printed{false};

QString environment_text(const char* name) {
    return strip(qEnvironmentVariable(name));
}

QString platform_config_base() {
    switch (current_platform()) {
    case Platform::Windows: {
        QString base = environment_text("APPDATA");
        if (base.isEmpty())
            base = environment_text("LOCALAPPDATA");
        return base.isEmpty() ? path_join(home_folder(), QStringLiteral("AppData/Roaming")) : base;
    }
    case Platform::MacOS:
        return path_join(home_folder(), QStringLiteral("Library/Application Support"));
    default: {
        const QString xdg = environment_text("XDG_CONFIG_HOME");
        return xdg.isEmpty() ? path_join(home_folder(), QStringLiteral(".config"))
                             : expand_user(xdg);
    }
    }
}

// Cuts toward zero before the range check: 120.9 gives 120, -0.5 gives 0, and 3e9 gives nullopt.
std::optional<int> int_in_range(double value) {
    // NaN would pass both comparisons below, since each is false for it, and casting it to int is
    // undefined.
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(whole);
}

// Booleans, null, arrays and objects end at the final nullopt.
std::optional<int> whole_width(const Json& value) {
    if (value.is_number_integer()) {
        // Unsigned values also count as integers, so they are split off first. Read as a signed
        // 64-bit number, 18446744073709551615 would turn into -1 and pass the range check.
        if (value.is_number_unsigned())
            return int_in_range(static_cast<double>(value.get<std::uint64_t>()));
        return int_in_range(static_cast<double>(value.get<std::int64_t>()));
    }
    if (value.is_number_float())
        return int_in_range(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        // Text must be a whole number: " 120 " gives 120, but "120.5" fails here although the JSON
        // number 120.5 is accepted and cut to 120.
        const qlonglong number = strip(json_string(value)).toLongLong(&ok);
        return ok ? int_in_range(static_cast<double>(number)) : std::nullopt;
    }
    return std::nullopt;
}

bool entry_fits(const Json& entry, int column_count) {
    if (!entry.is_object())
        return false;
    const auto count = entry.find("column_count");
    const auto widths = entry.find("column_widths");
    if (count == entry.end() || !count->is_number() || widths == entry.end() || !widths->is_array())
        return false;
    // Compared as double, so a stored 5 and 5.0 both match five columns. The array length is
    // checked as well, because a count of 5 beside four widths would leave a column without an
    // element.
    return count->get<double>() == column_count &&
           widths->size() == static_cast<std::size_t>(column_count);
}

} // namespace

QString get_user_config_dir() {
    const QString chosen = environment_text("VORLAQUINTE_USER_CONFIG_DIR");
    const QString base = chosen.isEmpty() ? platform_config_base() : expand_user(chosen);
    return path_join(base, QStringLiteral("Kestrowyn/Vorlaquinte"));
}

QString get_table_layouts_path() {
    return path_join(get_user_config_dir(), QStringLiteral("gui_table_layouts.json"));
}

Json load_layouts() {
    // Missing, unreadable (a pipe or device among them), oversized or malformed: no layouts.
    try {
        Json layouts = read_json_file(get_table_layouts_path());
        // Valid JSON of another type, such as a list, is replaced too, so callers can look up and
        // assign keys without checking.
        return layouts.is_object() ? layouts : Json::object();
    } catch (const std::exception&) {
        return Json::object();
    }
}

void save_layouts(const Json& layouts) {
    const QString path = get_table_layouts_path();
    try {
        write_file_atomically(path, QByteArray::fromStdString(json_pretty(layouts)));
    } catch (const Error& error) {
        if (save_warning_printed.exchange(true))
            return;
        const QByteArray line = (QStringLiteral("Warning: could not save Vorlaquinte table layout "
                                                "preferences to ") +
                                 path + QStringLiteral(": ") + error_text(error))
                                    .toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
}

void save_column_widths(const QString& table_key, const std::vector<int>& widths) {
    Json layouts = load_layouts();
    Json entry = Json::object();
    entry["column_count"] = widths.size();
    entry["column_widths"] = widths;
    // Assigning the whole entry drops whatever fields the old one had; a key not yet present is
    // added.
    layouts[table_key.toStdString()] = std::move(entry);
    save_layouts(layouts);
}

// The outer optional tells whether the entry is usable at all, the inner ones whether each single
// width is.
std::optional<std::vector<std::optional<int>>> stored_column_widths(const QString& table_key,
                                                                    int column_count) {
    const Json layouts = load_layouts();
    const auto entry = layouts.find(table_key.toStdString());
    if (entry == layouts.end() || !entry_fits(*entry, column_count))
        return std::nullopt;
    // One bad value does not discard the others: [120, null, "80"] becomes 120, nullopt, 80.
    std::vector<std::optional<int>> widths;
    for (const Json& width : entry->at("column_widths"))
        widths.push_back(whole_width(width));
    return widths;
}

std::vector<std::optional<int>> column_widths_to_apply(const QString& table_key, int column_count,
                                                       const std::vector<int>& default_widths) {
    // A fitting entry wins outright; its nullopt elements are not filled in from the defaults.
    if (auto stored = stored_column_widths(table_key, column_count))
        return std::move(*stored);
    // The inner max keeps a negative column count from becoming a huge unsigned size. Five
    // defaults for three columns give three elements; three defaults for five columns also give
    // three, and the last two columns are not set.
    const std::size_t count =
        std::min(default_widths.size(), static_cast<std::size_t>(std::max(column_count, 0)));
    return {default_widths.begin(), default_widths.begin() + static_cast<long>(count)};
}

void reset_layout_save_warning_for_tests() {
    save_warning_printed = false;
}

} // namespace vq
