/*
 * These tests check how typed readers turn one stored JSON value into text, a flag or a number,
 * and how typed writers fill a settings map. A table drives the first test: a row's value goes
 * under a single key and is then read in the three ways. The others cover a key that cannot be
 * found and a write followed by a read.
 */
#include "app/shell/settings_keys.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

// Not zero, so a stored 0 read as a number is told apart from a value that gives no number.
constexpr std::int64_t FALLBACK = 50;

TEST(SettingsKeysRead, ValuesConvertAsTheFileHoldsThem) {
    struct Case {
        Json stored;
        const char* text;
        bool flag;
        std::int64_t number;
    };
    // Text is not parsed: "12" gives the fallback number, and "false" is a true flag because it is
    // not empty. 50.0 is whole and gives 50, 12.5 gives the fallback, and -1e30 stops at the
    // 64-bit minimum.
    const Case cases[] = {
        {"dark", "dark", true, FALLBACK},
        {"", "", false, FALLBACK},
        {"false", "false", true, FALLBACK},
        {"12", "12", true, FALLBACK},
        {nullptr, "", false, FALLBACK},
        {true, "true", true, FALLBACK},
        {false, "false", false, FALLBACK},
        {0, "0", false, 0},
        {-7, "-7", true, -7},
        {250, "250", true, 250},
        {50.0, "50.0", true, 50},
        {12.5, "12.5", true, FALLBACK},
        {Json::array(), "[]", false, FALLBACK},
        {Json::object(), "{}", false, FALLBACK},
        {Json::parse("18446744073709551615"), "18446744073709551615", true,
         std::numeric_limits<std::int64_t>::max()},
        {-1e30, "-1e+30", true, std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        const Json settings = {{SEARCH_RESULT_LIMIT_KEY, c.stored}};
        EXPECT_TRUE(has_setting(settings, SEARCH_RESULT_LIMIT_KEY));
        EXPECT_EQ(setting_text(settings, SEARCH_RESULT_LIMIT_KEY).toStdString(), c.text);
        // The fallback is the opposite of the expected flag, so merely returning it would fail.
        EXPECT_EQ(setting_bool(settings, SEARCH_RESULT_LIMIT_KEY, !c.flag), c.flag);
        EXPECT_EQ(setting_int(settings, SEARCH_RESULT_LIMIT_KEY, FALLBACK), c.number);
    }
}

TEST(SettingsKeysRead, AbsentKeysAndNonObjectMapsGiveTheFallback) {
    for (const Json& settings : {Json::object(), Json::array(), Json(nullptr), Json("theme")}) {
        SCOPED_TRACE(settings.dump());
        EXPECT_FALSE(has_setting(settings, THEME_KEY));
        EXPECT_EQ(setting_text(settings, THEME_KEY), QString());
        EXPECT_TRUE(setting_bool(settings, THEME_KEY, true));
        EXPECT_FALSE(setting_bool(settings, THEME_KEY, false));
        EXPECT_EQ(setting_int(settings, THEME_KEY, FALLBACK), FALLBACK);
    }
}

TEST(SettingsKeysWrite, WrittenValuesReadBackWithTheirType) {
    Json settings = Json::object();
    set_setting_text(settings, MIDI_SOURCE_ROOT_KEY, QString::fromUtf8("/music/Björk"));
    set_setting_bool(settings, SHOW_SPLASH_KEY, false);
    set_setting_int(settings, ANALYSIS_BATCH_SIZE_KEY, 150);
    // Keys stay in insertion order; sorting would put the batch size first.
    EXPECT_EQ(settings.dump(), R"({"midi_source_root":"/music/Björk","show_splash":false,)"
                               R"("library_organizer_analysis_batch_size":150})");
    EXPECT_EQ(setting_text(settings, MIDI_SOURCE_ROOT_KEY), QString::fromUtf8("/music/Björk"));
    EXPECT_FALSE(setting_bool(settings, SHOW_SPLASH_KEY, true));
    EXPECT_EQ(setting_int(settings, ANALYSIS_BATCH_SIZE_KEY, FALLBACK), 150);
}

} // namespace
} // namespace vq
