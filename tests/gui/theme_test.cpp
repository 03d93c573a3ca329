#include "app/gui/assembly/page_registry.h"
#include "app/gui/shell/navigation_sidebar.h"
#include "app/gui/theme/theme.h"
#include "app/gui/widgets/no_wheel_boxes.h"
#include "support/core/qt_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace vq {
namespace {

// The match is exact: a capital letter, a trailing blank or an empty name all fall back to the
// dark sheet.
TEST(ThemeTest, OnlyExactlyLightSelectsTheLightSheet) {
    EXPECT_EQ(get_stylesheet(QStringLiteral("light")), QString::fromLatin1(LIGHT_STYLESHEET));
    for (const char* theme : {"dark", "Light", "light ", "blue", ""})
        EXPECT_EQ(get_stylesheet(QLatin1String(theme)), QString::fromLatin1(DARK_STYLESHEET))
            << theme;
}

// Collects Qt's warnings, among them those of style sheets it cannot parse.
class WarningCollector {
public:
    WarningCollector() { previous_ = qInstallMessageHandler(&WarningCollector::collect); }
    ~WarningCollector() { qInstallMessageHandler(previous_); }
    // Qt's handler is a plain function without an object, so the list is static. It outlives each
    // collector and is shared by them, so a test clears it before use.
    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
    // Takes messages of every type, not only warnings, and passes none on to the handler it
    // replaced.
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
        messages().append(message);
    }
    QtMessageHandler previous_;
};

// A window with every kind of widget the sheets style, painted once under `sheet`.
void paint_widget_zoo(const QString& sheet) {
    QMainWindow window;
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* title = new QLabel(QStringLiteral("Title"));
    title->setObjectName(QStringLiteral("PageTitle"));
    layout->addWidget(title);
    auto* tabs = new QTabWidget;
    tabs->addTab(new QLabel(QStringLiteral("one")), QStringLiteral("One"));
    tabs->addTab(new QLabel(QStringLiteral("two")), QStringLiteral("Two"));
    layout->addWidget(tabs);
    layout->addWidget(new QLineEdit(QStringLiteral("text")));
    layout->addWidget(new QPlainTextEdit(QStringLiteral("text")));
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    layout->addWidget(combo);
    layout->addWidget(new QSpinBox);
    auto* check = new QCheckBox(QStringLiteral("check"));
    check->setTristate(true);
    check->setCheckState(Qt::PartiallyChecked);
    layout->addWidget(check);
    auto* list = new QListWidget;
    list->addItems({QStringLiteral("x"), QStringLiteral("y")});
    layout->addWidget(list);
    // A view does not own its model, so the central widget does. Thirty rows overflow the table's
    // share of the window, which brings in a scroll bar.
    auto* model = new QStandardItemModel(30, 4, central);
    auto* table = new QTableView;
    table->setModel(model);
    layout->addWidget(table);
    auto* progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("DashboardCockpitProgress"));
    progress->setValue(40);
    layout->addWidget(progress);
    auto* disabled = new QPushButton(QStringLiteral("disabled"));
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    auto* sidebar = new NavigationSidebar(nullptr);
    sidebar->set_sections({{QStringLiteral("Section"), {{QStringLiteral("a"), U'A', "A", {}}}}},
                          {{QStringLiteral("b"), U'B', QStringLiteral("B"), {}}});
    sidebar->set_active_page(QStringLiteral("a"));
    layout->addWidget(sidebar);
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("status"));
    window.setStyleSheet(sheet);
    window.resize(900, 1200);
    window.grab();
    // A menu without a parent is a window of its own and inherits no sheet, so it gets one
    // directly.
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    menu.setStyleSheet(sheet);
    menu.grab();
}

TEST(ThemeTest, BothSheetsParseAndPaintWithoutWarnings) {
    for (const char* theme : {"dark", "light"}) {
        WarningCollector collector;
        WarningCollector::messages().clear();
        paint_widget_zoo(get_stylesheet(QLatin1String(theme)));
        EXPECT_EQ(WarningCollector::messages(), QStringList()) << theme;
    }
}

// A missing image draws nothing and Qt says nothing, so each one the sheets name is loaded here.
TEST(ThemeTest, EveryImageTheSheetsNameLoadsAtBothDensities) {
    // Captures a resource path up to the closing bracket, so url(:/a/b.png) gives :/a/b.png. A
    // quoted path would not match.
    static const QRegularExpression url(QStringLiteral(R"(url\((:/[^)]+)\))"));
    for (const char* theme : {"dark", "light"}) {
        const QString sheet = get_stylesheet(QLatin1String(theme));
        // Counted so that the test fails, rather than passing without a check, when the pattern
        // finds nothing.
        int images = 0;
        for (const QRegularExpressionMatch& match : url.globalMatch(sheet)) {
            const QString path = match.captured(1);
            ++images;
            const QImage normal(path);
            const QImage dense(
                QString(path).replace(QStringLiteral(".png"), QStringLiteral("@2x.png")));
            EXPECT_FALSE(normal.isNull()) << path.toStdString();
            EXPECT_EQ(dense.size(), normal.size() * 2) << path.toStdString();
        }
        EXPECT_GT(images, 0) << theme;
    }
}

// The lightness of the lightest or darkest pixel of `area` in a picture of `widget` painted
// under the sheet of `theme`.
int extreme_lightness(const char* theme, QWidget* widget, const std::function<QRect()>& area,
                      bool lightest) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The window takes ownership, so the caller's widget is gone when this returns.
    layout->addWidget(widget);
    window.setStyleSheet(get_stylesheet(QLatin1String(theme)));
    window.resize(320, 80);
    // The window's picture, so that what shows through a transparent widget counts.
    const QImage image = window.grab().toImage();
    // area() is called only now because the widget has its final size only after the grab; its
    // result is in widget coordinates and mapTo() moves it to the window's.
    const QRect rect = area().translated(widget->mapTo(&window, QPoint(0, 0)));
    int extreme = lightest ? 0 : 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            extreme = lightest ? std::max(extreme, lightness) : std::min(extreme, lightness);
        }
    return extreme;
}

// The arrows of choices and number fields, the frame of a light tick box and the tick of a dark
// one are drawn: the part shows a pixel far from its background.
TEST(ThemeTest, ArrowsAndTickBoxesAreDrawn) {
    // Where the arrows are: for a widget 300 wide, columns 274 to 297. Leaving out 2 pixels at the
    // right and 4 at the top and bottom keeps the frame out of the result.
    auto right_strip = [](QWidget* widget) {
        return [widget] { return QRect(widget->width() - 26, 4, 24, widget->height() - 8); };
    };
    // Asks the style where the tick square is. The inset shrinks it on all four sides: 0 keeps the
    // border in, 4 leaves it out.
    auto indicator = [](QCheckBox* box, int inset) {
        return [box, inset] {
            QStyleOptionButton option;
            option.initFrom(box);
            return box->style()
                ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                .adjusted(inset, inset, -inset, -inset);
        };
    };
    auto* dark_combo = new QComboBox;
    dark_combo->addItem(QStringLiteral("Dark"));
    // On a dark background the arrow is the lightest thing in the strip, on a light one the
    // darkest, hence the opposite searches and limits in each pair.
    EXPECT_GT(extreme_lightness("dark", dark_combo, right_strip(dark_combo), true), 180);
    auto* light_combo = new QComboBox;
    light_combo->addItem(QStringLiteral("Light"));
    EXPECT_LT(extreme_lightness("light", light_combo, right_strip(light_combo), false), 100);
    auto* dark_spin = new QSpinBox;
    EXPECT_GT(extreme_lightness("dark", dark_spin, right_strip(dark_spin), true), 180);
    auto* light_spin = new QSpinBox;
    EXPECT_LT(extreme_lightness("light", light_spin, right_strip(light_spin), false), 100);
    auto* light_box = new QCheckBox(QStringLiteral("off"));
    // With inset 0 the border itself is searched, and a pixel darker than 215 is enough to count
    // as a frame.
    EXPECT_LT(extreme_lightness("light", light_box, indicator(light_box, 0), false), 215);
    // Inside the border, where only the tick is light.
    auto* dark_box = new QCheckBox(QStringLiteral("on"));
    dark_box->setChecked(true);
    EXPECT_GT(extreme_lightness("dark", dark_box, indicator(dark_box, 4), true), 200);
}

double relative_luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double first = relative_luminance(a);
    const double second = relative_luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A tick box of `theme` as painted in a window: its indicator's pixels and the window's colour.
struct PaintedBox {
    QImage indicator;
    QColor background;
};

PaintedBox paint_box(const char* theme, Qt::CheckState state, bool enabled) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QCheckBox(QStringLiteral("box"));
    box->setTristate(state == Qt::PartiallyChecked);
    box->setCheckState(state);
    box->setEnabled(enabled);
    layout->addWidget(box);
    window.setStyleSheet(get_stylesheet(QLatin1String(theme)));
    window.resize(200, 60);
    const QImage image = window.grab().toImage();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect rect = box->style()
                           ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                           .translated(box->mapTo(&window, QPoint(0, 0)));
    return {image.copy(rect), image.pixelColor(1, 1)};
}

// Every tick box stands out from its background by at least 3:1 (the border of an empty one,
// the fill of a ticked one), and a disabled box never looks like an enabled one.
TEST(ThemeTest, TickBoxesStandOutAndDisabledOnesLookDisabled) {
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        for (const Qt::CheckState state : {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked}) {
            const PaintedBox box = paint_box(theme, state, true);
            double best = 1.0;
            for (int y = 0; y < box.indicator.height(); ++y)
                for (int x = 0; x < box.indicator.width(); ++x)
                    best = std::max(best, contrast(box.indicator.pixelColor(x, y), box.background));
            EXPECT_GE(best, 3.0) << "state " << state;

            const PaintedBox disabled = paint_box(theme, state, false);
            EXPECT_NE(disabled.indicator, box.indicator) << "state " << state;
        }
        // Disabled ticked boxes look like neither an enabled ticked nor an enabled empty box.
        const QImage disabled_ticked = paint_box(theme, Qt::Checked, false).indicator;
        EXPECT_NE(disabled_ticked, paint_box(theme, Qt::Unchecked, true).indicator);
        const QPoint fill(2, 2);
        EXPECT_NE(disabled_ticked.pixelColor(fill),
                  paint_box(theme, Qt::Checked, true).indicator.pixelColor(fill));
    }
}

// The colour a sidebar button is painted with, away from its text and rounded corners.
QColor painted_background(const QString& sheet, const QVariant& active) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* sidebar = new NavigationSidebar(nullptr);
    sidebar->set_sections({{QStringLiteral("Section"), {{QStringLiteral("a"), U'A', "A", {}}}}},
                          {});
    layout->addWidget(sidebar);
    window.setStyleSheet(sheet);
    QPushButton* button = sidebar->button(QStringLiteral("a"));
    // Set directly instead of through set_active_page(), so that a value other than true or false
    // can be tried.
    button->setProperty("active", active);
    // Changing a property does not make Qt match the sheet's rules again; taking the style off and
    // putting it back does.
    button->style()->unpolish(button);
    button->style()->polish(button);
    window.resize(300, 200);
    // Lays out the window first, so the button's own picture below has its final size.
    window.grab();
    const QImage image = button->grab().toImage();
    return image.pixelColor(image.width() - 8, image.height() / 2);
}

TEST(ThemeTest, OnlyAnActiveTrueSidebarButtonGetsTheActiveColours) {
    struct Case {
        const char* sheet;
        QVariant active;
        QColor expected;
    };
    // A sheet compares a property as text, where true reads "true". The string yes is not that, so
    // its button gets the same #2b2b2b as an inactive one.
    for (const Case& c : {Case{DARK_STYLESHEET, true, QColor("#0f6cbd")},
                          Case{DARK_STYLESHEET, false, QColor("#2b2b2b")},
                          Case{DARK_STYLESHEET, QStringLiteral("yes"), QColor("#2b2b2b")},
                          Case{LIGHT_STYLESHEET, true, QColor("#1f6feb")},
                          Case{LIGHT_STYLESHEET, false, QColor("#ffffff")}}) {
        SCOPED_TRACE(c.active.toString().toStdString());
        // Names are compared because two equal colours held in different colour models are unequal
        // as QColor.
        EXPECT_EQ(painted_background(QString::fromLatin1(c.sheet), c.active).name(),
                  c.expected.name());
    }
}

// Each sidebar icon, laid on the painted colour of an active and of a plain button of either
// theme, keeps enough pixels that stand out from it to be made out: by 3:1 on the dark and the
// blue buttons, where dark glyphs vanished; on the white one the glyphs keep their own colours,
// which stand out by hue as much as by lightness.
TEST(ThemeTest, EverySidebarIconReadsOnEveryButton) {
    const auto stands_out = [](const QColor& pixel, const QColor& background) {
        if (background != QColor(Qt::white))
            return contrast(pixel, background) >= 3.0;
        const int red = pixel.red() - background.red();
        const int green = pixel.green() - background.green();
        const int blue = pixel.blue() - background.blue();
        return red * red + green * green + blue * blue >= 100 * 100;
    };
    NavigationSidebar sidebar(nullptr);
    std::vector<NavigationButton> buttons;
    for (const NavigationEntry& entry : window_pages().navigation)
        buttons.push_back({entry.key.toString(), entry.icon, entry.key.toString(), {}});
    sidebar.set_sections({{QStringLiteral("Section"), buttons}}, {});
    for (const char* sheet : {DARK_STYLESHEET, LIGHT_STYLESHEET}) {
        for (const bool active : {true, false}) {
            const QColor background = painted_background(QString::fromLatin1(sheet), active);
            for (const NavigationEntry& entry : window_pages().navigation) {
                SCOPED_TRACE(entry.key.toString().toStdString() + " on " +
                             background.name().toStdString());
                const QImage icon =
                    sidebar.button(entry.key.toString())
                        ->icon()
                        .pixmap(QSize(NAVIGATION_ICON_SIZE, NAVIGATION_ICON_SIZE), 2.0)
                        .toImage();
                ASSERT_FALSE(icon.isNull());
                QImage laid(icon.size(), QImage::Format_RGB32);
                laid.fill(background);
                QPainter(&laid).drawImage(QPoint(0, 0), icon);
                int standing_out = 0;
                for (int y = 0; y < laid.height(); ++y)
                    for (int x = 0; x < laid.width(); ++x)
                        standing_out += stands_out(laid.pixelColor(x, y), background);
                // Pixels at twice the size; the bare dark glyphs had none on the blue button.
                EXPECT_GE(standing_out, 20);
            }
        }
    }
}

// The pixels that differ between two pictures of the same size.
int changed_pixels(const QImage& before, const QImage& after) {
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                ++changed;
    return changed;
}

// Keyboard focus shows on every control that takes it, in both themes: the control's picture
// with focus differs from the one without by a ring's worth of pixels, not a caret's.
TEST(ThemeTest, EveryFocusableControlShowsKeyboardFocusInBothThemes) {
    struct Case {
        const char* control;
        // A factory, because each control is built once per theme and destroyed with its window.
        std::function<QWidget*()> make;
    };
    const std::vector<Case> cases{
        {"push button", [] { return new QPushButton(QStringLiteral("Browse...")); }},
        {"tool button",
         [] {
             auto* button = new QToolButton;
             button->setText(QStringLiteral("Tool"));
             return button;
         }},
        {"check box", [] { return new QCheckBox(QStringLiteral("Tick")); }},
        {"radio button", [] { return new QRadioButton(QStringLiteral("Radio")); }},
        {"choice",
         [] {
             auto* box = new NoWheelComboBox;
             box->addItems({QStringLiteral("Dark"), QStringLiteral("Light")});
             return box;
         }},
        {"spin box", [] { return new QSpinBox; }},
        {"line edit", [] { return new QLineEdit(QStringLiteral("/music")); }},
        {"list",
         [] {
             auto* list = new QListWidget;
             list->addItems({QStringLiteral("x"), QStringLiteral("y")});
             return list;
         }},
        {"table view",
         [] {
             auto* table = new QTableView;
             table->setModel(new QStandardItemModel(2, 2, table));
             return table;
         }},
        {"tab bar",
         [] {
             auto* bar = new QTabBar;
             bar->addTab(QStringLiteral("One"));
             bar->addTab(QStringLiteral("Two"));
             bar->setFocusPolicy(Qt::StrongFocus);
             return bar;
         }},
        {"sidebar button",
         [] {
             auto* sidebar = new NavigationSidebar(nullptr);
             sidebar->set_sections(
                 {{QStringLiteral("Section"), {{QStringLiteral("a"), U'A', "Search", {}}}}}, {});
             return sidebar;
         }},
        {"active sidebar button",
         [] {
             // Tried apart from the plain button because its background is the active colour,
             // #0f6cbd in the dark theme, and the ring has to stand out from that too.
             auto* sidebar = new NavigationSidebar(nullptr);
             sidebar->set_sections(
                 {{QStringLiteral("Section"), {{QStringLiteral("a"), U'A', "Search", {}}}}}, {});
             sidebar->set_active_page(QStringLiteral("a"));
             return sidebar;
         }},
    };
    for (const char* theme : {"dark", "light"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(theme) + " " + c.control);
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* before = new QLineEdit; // holds the focus first; its caret is outside the picture
            layout->addWidget(before);
            QWidget* control = c.make();
            layout->addWidget(control);
            QWidget* target = control;
            if (auto* sidebar = qobject_cast<NavigationSidebar*>(control))
                target = sidebar->button(QStringLiteral("a"));
            window.setStyleSheet(get_stylesheet(QLatin1String(theme)));
            window.resize(320, 260);
            window.show();
            window.activateWindow();
            // hasFocus() is true only in the active window, so the test cannot go on without
            // activation.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            before->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            const QImage unfocused = target->grab().toImage();
            // The reason stands for the Tab key, so what is painted is the keyboard's focus and
            // not a click's.
            target->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(target->hasFocus());
            const QImage focused = target->grab().toImage();
            ASSERT_EQ(focused.size(), unfocused.size()) << "focus must not resize the control";
            // A ring one pixel wide around a control of 20 by 20 changes 76 pixels, a caret 20
            // high and one wide only 20, so 40 lies between them.
            EXPECT_GT(changed_pixels(unfocused, focused), 40);
        }
}

// Qt leaves a choice's pop-up frame to the platform style unless the frame has a sheet of its
// own; the shared choice gives it one, so the strips above and below the list take the theme's
// colour instead of showing white in the dark theme.
TEST(ThemeTest, TheChoicePopupFrameTakesTheThemeColour) {
    for (const auto& [theme, expected] :
         {std::pair{"dark", "#2b2b2b"}, std::pair{"light", "#ffffff"}}) {
        SCOPED_TRACE(theme);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new NoWheelComboBox;
        box->addItems({QStringLiteral("one"), QStringLiteral("two")});
        layout->addWidget(box);
        window.setStyleSheet(get_stylesheet(QLatin1String(theme)));
        window.show();
        // view() creates the pop-up on first use; the list's parent is the frame around it.
        QWidget* frame = box->view()->parentWidget();
        // The pop-up is never opened, so its sheet has to be applied by hand before the palette
        // shows the theme's colour.
        frame->ensurePolished();
        EXPECT_EQ(frame->palette().window().color().name(), QString::fromLatin1(expected));
    }
}

} // namespace
} // namespace vq
