/*
 * Checks small shared widgets one at a time, mostly by exact markup, geometry or call counts. The
 * tooltip builder is compared with a table of cases and a few built by hand, and the help button
 * is then checked against that same builder. Tests of the overlay, the delayed action, the wheel
 * handling and the flow layout run the event loop before they look at results, because timers,
 * resizes and layouts take effect there. The language service is shared between tests, so the one
 * that switches language switches it back.
 */
#include "app/gui/widgets/context_help_button.h"
#include "app/gui/widgets/debounced_action.h"
#include "app/gui/widgets/flow_layout.h"
#include "app/gui/widgets/loading_overlay_widget.h"
#include "app/gui/widgets/no_wheel_boxes.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/gui/widgets/wrapped_tooltip.h"
#include "app/shell/language_service.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// One call of the tooltip builder and its exact result. The rows come from an included data file,
// so the field order here has to stay in step with it.
struct TooltipCase {
    const char* message;
    const char* title;
    int width;
    int wrap_column;
    const char* expected;
};

const TooltipCase TOOLTIP_CASES[] = {
#include "data/wrapped_tooltip_cases.inc"
};

} // namespace

TEST(WrappedTooltip, MatchesTextwrapOracle) {
    // The table holds UTF-8 bytes, so both the inputs and the expected text are decoded the same
    // way before comparing.
    for (const TooltipCase& c : TOOLTIP_CASES) {
        EXPECT_EQ(build_wrapped_tooltip(QString::fromUtf8(c.message), QString::fromUtf8(c.title),
                                        c.width, c.wrap_column),
                  QString::fromUtf8(c.expected))
            << c.message;
    }
}

TEST(WrappedTooltip, EveryWhiteSpaceCountsAsOneBlank) {
    // The width appears twice in the frame. The call further down that passes no width expects
    // this same frame, which pins 420 as the default.
    const QString frame_start = QStringLiteral(
        "<html><head/><body><div style='width: 420px; max-width: 420px; white-space: normal; "
        "line-height: 130%;'>");
    const QString frame_end = QStringLiteral("</div></body></html>");
    // A tab and an ideographic space are break points and one column wide; U+2028 breaks lines.
    EXPECT_EQ(build_wrapped_tooltip(QStringLiteral("alpha\tbeta\u3000gamma"), {}, 420, 10),
              frame_start + QStringLiteral("alpha beta<br/>gamma") + frame_end);
    EXPECT_EQ(build_wrapped_tooltip(QStringLiteral("one\u2028two")),
              frame_start + QStringLiteral("one<br/><br/>two") + frame_end);
    // Columns count code points, not UTF-16 units.
    EXPECT_EQ(build_wrapped_tooltip(QStringLiteral("\U0001F3B9\U0001F3B9 ab"), {}, 420, 5),
              frame_start + QStringLiteral("\U0001F3B9\U0001F3B9 ab") + frame_end);
}

// Qt renders a tooltip as rich text when it looks like markup, so a file name with tags in it
// would lose them on screen. An ordinary path comes back unchanged.
TEST(WrappedTooltip, PlainTooltipNeverRendersMarkup) {
    EXPECT_EQ(plain_text_tooltip(QStringLiteral("/music/Song.mid")),
              QStringLiteral("/music/Song.mid"));
    const QString tricky = plain_text_tooltip(QStringLiteral("<b>Loud</b> & <i>quiet</i>.mid"));
    EXPECT_FALSE(tricky.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(tricky.contains(QStringLiteral("&lt;b&gt;Loud&lt;/b&gt;")));
    EXPECT_TRUE(tricky.contains(QStringLiteral("&amp;")));
}

TEST(StatusBanner, ShowsMessageAsEscapedTextBehindBoldPrefix) {
    StatusBannerWidget banner;
    EXPECT_EQ(banner.objectName(), QStringLiteral("PlayerStatusBanner"));
    EXPECT_EQ(banner.textFormat(), Qt::RichText);
    EXPECT_TRUE(banner.wordWrap());
    EXPECT_TRUE(banner.textInteractionFlags() & Qt::TextSelectableByMouse);

    // Covers each replacement in one call: angle brackets, ampersand and quotes are escaped, the
    // line feed becomes a br tag, and the prefix is escaped before its colon is added.
    banner.set_status(QStringLiteral("Copied <b>1</b> file\nfrom \"A&B\""),
                      QStringLiteral("Error <x>"));
    EXPECT_EQ(banner.text(),
              QStringLiteral("<b>Error &lt;x&gt;:</b> <span>Copied &lt;b&gt;1&lt;/b&gt; "
                             "file<br>from &quot;A&amp;B&quot;</span>"));

    // Without a prefix argument the translated default is used. An empty message still leaves an
    // empty span, so the markup keeps its shape.
    banner.set_status({});
    EXPECT_EQ(banner.text(), QStringLiteral("<b>") +
                                 t(QStringLiteral("status_banner.prefix")).toHtmlEscaped() +
                                 QStringLiteral(":</b> <span></span>"));

    // French sets a no-break space before the colon.
    language_service().set_language(QStringLiteral("fr"));
    banner.set_status(QStringLiteral("Prêt."));
    // Switched back before the check. The French text is still expected, which shows that the
    // banner takes its words when set_status runs and does not follow a later change of language.
    language_service().set_language(QStringLiteral("en"));
    EXPECT_EQ(banner.text(), QStringLiteral("<b>État\u00A0:</b> <span>Prêt.</span>"));
}

TEST(ContextHelpButton, FixedLookAndTooltipFollowsTexts) {
    ContextHelpButton button;
    EXPECT_EQ(button.objectName(), QStringLiteral("ContextHelpButton"));
    EXPECT_EQ(button.text(), QStringLiteral("?"));
    EXPECT_EQ(button.size(), QSize(22, 22));
    EXPECT_EQ(button.cursor().shape(), Qt::WhatsThisCursor);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button.isFlat());
    EXPECT_TRUE(button.toolTip().isEmpty());

    const QString message = QStringLiteral(
        "A help text long enough to wrap: it goes past seventy-two columns but stays within "
        "seventy-six.");
    button.set_help_text(QStringLiteral("Batch"), message);
    EXPECT_EQ(button.help_title(), QStringLiteral("Batch"));
    EXPECT_EQ(button.help_message(), message);
    EXPECT_EQ(button.toolTip(), build_wrapped_tooltip(message, QStringLiteral("Batch"), 420, 76));
    // Shows that this message wraps differently at the default column. Without that, the equality
    // above would also pass for a button that ignored its own column of 76.
    EXPECT_NE(button.toolTip(), build_wrapped_tooltip(message, QStringLiteral("Batch")));
}

TEST(LoadingOverlay, CoversItsParentWhileShown) {
    QWidget parent;
    parent.resize(400, 300);
    // Gives the overlay something to be raised above.
    auto* sibling = new QWidget(&parent);
    sibling->setGeometry(0, 0, 50, 50);
    auto* overlay = new LoadingOverlayWidget(&parent);
    // A child counts as visible only when its parent is shown, so without this the check that the
    // overlay starts hidden would prove nothing.
    parent.show();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->objectName(), QStringLiteral("LoadingOverlay"));
    EXPECT_NE(overlay->findChild<QWidget*>(QStringLiteral("LoadingOverlayPanel")), nullptr);

    // The overlay was created last and so is already on top. Raising the sibling takes that place
    // away, and show_loading has to win it back.
    sibling->raise();
    overlay->show_loading(QStringLiteral("Loading <data>..."));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->message(), QStringLiteral("Loading <data>..."));
    EXPECT_EQ(overlay->geometry(), parent.rect());
    EXPECT_EQ(parent.children().last(), overlay); // raised above its siblings
    auto* label = overlay->findChild<QLabel*>(QStringLiteral("LoadingOverlayMessage"));
    ASSERT_NE(label, nullptr);
    // Plain text keeps a message such as "Loading <data>..." from being read as a tag.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // The overlay is already showing, so it must follow its parent's new size without another
    // show_loading call.
    parent.resize(800, 500);
    QApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 800, 500));

    overlay->hide_loading();
    EXPECT_FALSE(overlay->isVisible());
}

TEST(DebouncedAction, RunsOnceAfterTheLastTrigger) {
    // Both counts are running totals, the first taken right after the action and the second after
    // the wait. A row with 1 and 1 means that the callback ran at once and the timer did not run
    // it again.
    struct Case {
        const char* name;
        int interval_ms;
        std::function<void(DebouncedAction&)> act;
        int calls_at_once;
        int calls_later;
    };
    const Case cases[] = {
        {"five triggers within the interval", 30,
         [](DebouncedAction& a) {
             for (int i = 0; i < 5; ++i)
                 a.trigger();
         },
         0, 1},
        {"flush runs at once and not again", 30,
         [](DebouncedAction& a) {
             a.trigger();
             a.flush();
         },
         1, 1},
        {"flush without a pending call", 30, [](DebouncedAction& a) { a.flush(); }, 0, 0},
        {"cancel drops the call", 30,
         [](DebouncedAction& a) {
             a.trigger();
             a.cancel();
         },
         0, 0},
        {"run calls back at once", 30, [](DebouncedAction& a) { a.run(); }, 1, 1},
        {"negative interval counts as zero", -5, [](DebouncedAction& a) { a.trigger(); }, 0, 1},
    };
    for (const Case& c : cases) {
        int calls = 0;
        // The counter is declared before the action, so it outlives the callback that refers to
        // it.
        DebouncedAction action(nullptr, c.interval_ms, [&calls] { ++calls; });
        c.act(action);
        EXPECT_EQ(calls, c.calls_at_once) << c.name;
        // Waits four times the longest interval while running the event loop, which the timers
        // need. That is also why an interval of -5 gives no call at once and one call later.
        QTest::qWait(120);
        EXPECT_EQ(calls, c.calls_later) << c.name;
        EXPECT_FALSE(action.is_pending()) << c.name;
    }
}

// An exception that left the callback would pass into Qt's event loop, which does not support
// that. The action has to stop it, and the wait below must return normally with one call counted.
TEST(DebouncedAction, FailingCallbackEndsOnlyThatRun) {
    int calls = 0;
    DebouncedAction action(nullptr, 0, [&calls] {
        ++calls;
        throw std::runtime_error("boom");
    });
    action.trigger();
    QTest::qWait(50);
    EXPECT_EQ(calls, 1);
}

TEST(NoWheelBoxes, WheelScrollsTheFormAndLeavesValuesAlone) {
    QScrollArea area;
    area.resize(300, 200);
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* combo = new NoWheelComboBox;
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The boxes start in the middle of their ranges, so a wheel step in either direction would
    // show.
    combo->setCurrentIndex(1);
    auto* spin = new NoWheelSpinBox;
    spin->setRange(0, 100);
    spin->setValue(50);
    auto* plain = new QSpinBox;
    plain->setRange(0, 100);
    plain->setValue(50);
    layout->addWidget(combo);
    layout->addWidget(spin);
    layout->addWidget(plain);
    // Makes the form far taller than the 200 pixel area, so that there is something to scroll.
    layout->addSpacing(2000);
    area.setWidget(form);
    area.show();
    QApplication::processEvents();

    auto wheel_down = [](QWidget* target) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // An angle of -120 is one notch of an ordinary mouse wheel, turned down.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the window system (sendEvent would make it synthetic): only such events
        // travel on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(target, &event);
    };
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (QWidget* box : {static_cast<QWidget*>(combo), static_cast<QWidget*>(spin)}) {
        // Read again for each box, because the first one has already moved the bar.
        const int before = bar->value();
        wheel_down(box);
        EXPECT_GT(bar->value(), before) << box->metaObject()->className();
    }
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(spin->value(), 50);

    wheel_down(plain); // the ordinary box takes the wheel: the test can tell the difference
    EXPECT_NE(plain->value(), 50);
}

// Buttons in a flow keep their whole texts: one row when there is room, more rows (and more
// height) when there is not, never overlapping and never past the right edge.
TEST(FlowLayout, WrapsItsItemsInsteadOfSqueezingThem) {
    QWidget page;
    auto* outer = new QVBoxLayout(&page);
    auto* flow = new FlowLayout;
    flow->setSpacing(6);
    QList<QPushButton*> buttons;
    for (const char* text : {"Move up", "Move down", "Mark played", "Reset played", "Play liked"}) {
        buttons << new QPushButton(QString::fromLatin1(text), &page);
        flow->addWidget(buttons.back());
    }
    outer->addLayout(flow);
    // The stretch takes the spare height, so the flow is not pulled taller than its rows need.
    outer->addStretch(1);

    // The preferred size has all items in one row, which makes its height the unit for the row
    // checks below.
    const int one_row = flow->sizeHint().height();
    // 2000 pixels hold all five buttons side by side, while 260 must take more than twice the
    // height of one row.
    for (const int width : {2000, 260}) {
        SCOPED_TRACE(width);
        page.resize(width, 400);
        page.show();
        QApplication::processEvents();
        // Starts as a null rectangle, which intersects nothing, so the first button passes. After
        // that each button is compared with the one before it.
        QRect previous;
        for (QPushButton* button : buttons) {
            const QRect box = button->geometry();
            EXPECT_EQ(box.size(), button->sizeHint());
            EXPECT_LE(box.right(), page.contentsRect().right());
            EXPECT_FALSE(box.intersects(previous));
            previous = box;
        }
        // The flow gets the page width less the outer margins. The left margin is counted twice,
        // which relies on the right one being equal.
        const int rows = flow->heightForWidth(width - 2 * outer->contentsMargins().left());
        if (width == 2000)
            EXPECT_EQ(rows, one_row);
        else
            EXPECT_GT(rows, 2 * one_row);
    }
    // The minimum must not be the sum of all the buttons: the outer layout passes it on to the
    // page, which could then not shrink to 260.
    EXPECT_LE(flow->minimumSize().width(), 200);
}
