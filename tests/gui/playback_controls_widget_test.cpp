/*
 * Builds a row of play, pause and stop buttons under a forced platform and checks its look, its
 * enable rules, its texts and its clicks. The platform has to be set before make_row() runs,
 * because the row takes the platform's abilities once, while it is built. The callbacks handed to
 * the row append a word each to a list in the fixture, so a test can compare the order in which
 * they were called. The forced platform is put back after each test.
 */
#include "app/shell/language_service.h"
#include "app/core/platform.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "support/core/qt_print.h"

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace vq {
namespace {

struct RowCase {
    Platform platform;
    // When this is true the test expects the page's own tooltip and does not read pause_tooltip.
    bool can_pause;
    QString pause_tooltip; // empty: the page's own key
};

// The tooltips are literal English sentences, not language keys, so a change of wording has to be
// made here too. Windows and MacOS share one sentence; Other has a different one.
const std::vector<RowCase> ROW_CASES{
    {Platform::Linux, true, {}},
    {Platform::Windows, false,
     "Pause is not available on this system yet. Use Stop to end playback."},
    {Platform::MacOS, false,
     "Pause is not available on this system yet. Use Stop to end playback."},
    {Platform::Other, false,
     "Pause is not available for this playback mode. Use Stop to end playback."},
};

class PlaybackControlsTest : public ::testing::Test {
protected:
    // The forced platform lives outside the fixture, so without this it would carry over into the
    // next test of the same process.
    void TearDown() override { reset_platform_for_tests(); }

    // The callbacks capture the fixture, so a row must not outlive the test that made it. The
    // strings are pairs of a name key and a tooltip key, in the order play, pause, stop.
    std::unique_ptr<PlaybackControlsWidget> make_row() {
        return std::make_unique<PlaybackControlsWidget>(
            [this] { calls.append("play"); }, [this] { calls.append("pause"); },
            [this] { calls.append("stop"); }, "table_actions.play", "table_actions.play.tooltip",
            "table_actions.pause", "table_actions.pause.tooltip", "table_actions.stop",
            "table_actions.stop.tooltip");
    }
    QStringList calls;
};

TEST_F(PlaybackControlsTest, SymbolButtonsWithTheirLook) {
    set_platform_for_tests(Platform::Linux);
    auto row = make_row();
    // The row is shown so that its layout places the buttons; the comparison of x() below needs
    // real positions.
    row->show();
    QPushButton* buttons[] = {row->play_button, row->pause_button, row->stop_button};
    // The pause sign is the Roman numeral two, U+2161, so a lookalike such as two bars would not
    // match.
    const QString symbols[] = {"\u25B6", "\u2161", "\u25A0"};
    const QString roles[] = {"play", "pause", "stop"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(roles[i].toStdString());
        QPushButton* button = buttons[i];
        EXPECT_EQ(button->text(), symbols[i]);
        EXPECT_EQ(button->property("playbackRole").toString(), roles[i]);
        EXPECT_EQ(button->objectName(), "PlaybackControlButton");
        EXPECT_TRUE(button->icon().isNull());
        EXPECT_EQ(button->iconSize(), QSize(0, 0));
        EXPECT_TRUE(button->font().bold());
        EXPECT_EQ(button->font().pointSize(), 18);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(button->isFlat());
        EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(button->minimumSize(), QSize(44, 38));
        EXPECT_EQ(button->maximumSize(), QSize(48, 42));
        if (i > 0) {
            EXPECT_GT(button->x(), buttons[i - 1]->x());
        }
    }
    auto* layout = qobject_cast<QHBoxLayout*>(row->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(layout->spacing(), 6);
    EXPECT_EQ(layout->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(row->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(row->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST_F(PlaybackControlsTest, EnableRulesAndTextsFollowThePlatform) {
    for (const RowCase& c : ROW_CASES) {
        set_platform_for_tests(c.platform);
        auto row = make_row();
        SCOPED_TRACE(row->pause_button->toolTip().toStdString());
        EXPECT_TRUE(row->play_button->isEnabled());
        EXPECT_TRUE(row->stop_button->isEnabled());
        EXPECT_EQ(row->pause_button->isEnabled(), c.can_pause);
        // Where pausing works, the tooltip is the translated page key; elsewhere the platform's
        // sentence replaces it.
        EXPECT_EQ(row->pause_button->toolTip(),
                  c.can_pause ? t("table_actions.pause.tooltip") : c.pause_tooltip);
        EXPECT_EQ(row->play_button->toolTip(), t("table_actions.play.tooltip"));
        EXPECT_EQ(row->stop_button->toolTip(), t("table_actions.stop.tooltip"));
        EXPECT_EQ(row->play_button->accessibleName(), t("table_actions.play"));
        EXPECT_EQ(row->pause_button->accessibleName(), t("table_actions.pause"));
        EXPECT_EQ(row->stop_button->accessibleName(), t("table_actions.stop"));

        row->set_playback_enabled(false);
        row->retranslate_ui(); // a language change enables nothing
        EXPECT_FALSE(row->play_button->isEnabled());
        EXPECT_FALSE(row->pause_button->isEnabled());
        EXPECT_FALSE(row->stop_button->isEnabled());
        EXPECT_EQ(row->pause_button->text(), "\u2161");

        // Enabling the row brings pause back only where the platform allows it: on Windows play
        // and stop return while pause stays disabled.
        row->set_playback_enabled(true);
        EXPECT_TRUE(row->play_button->isEnabled());
        EXPECT_TRUE(row->stop_button->isEnabled());
        EXPECT_EQ(row->pause_button->isEnabled(), c.can_pause);
    }
}

TEST_F(PlaybackControlsTest, CapabilitiesAreTakenOnceWhenTheRowIsBuilt) {
    set_platform_for_tests(Platform::Windows);
    auto row = make_row();
    // The row already exists, so neither of the next two calls may pick up Linux. If one of them
    // asked for the platform again, pause would become enabled.
    set_platform_for_tests(Platform::Linux);
    row->retranslate_ui();
    row->set_playback_enabled(true);
    EXPECT_FALSE(row->pause_button->isEnabled());
    EXPECT_EQ(row->pause_button->toolTip(),
              "Pause is not available on this system yet. Use Stop to end playback.");
}

TEST_F(PlaybackControlsTest, ClicksCallThePageAndAFailingCallbackStaysInside) {
    set_platform_for_tests(Platform::Linux);
    auto row = make_row();
    row->show();
    // A disabled button ignores a click, so this needs Linux, the one case above in which pause is
    // enabled.
    for (QPushButton* button : {row->play_button, row->pause_button, row->stop_button})
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{"play", "pause", "stop"}));

    // The play callback throws and the other two are empty. The widget has to keep the exception
    // from leaving click() and has to cope with a button that has nothing to call.
    PlaybackControlsWidget failing([] { throw std::runtime_error("page failed"); }, {}, {},
                                   "k.play", "k.play.tooltip", "k.pause", "k.pause.tooltip",
                                   "k.stop", "k.stop.tooltip");
    EXPECT_NO_THROW(failing.play_button->click());
    EXPECT_NO_THROW(failing.pause_button->click()); // no callback given
}

} // namespace
} // namespace vq
