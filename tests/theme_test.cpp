/*
 * Checks the two style sheets from the outside: which theme name selects which sheet, whether Qt
 * accepts both, and which colours reach the screen. The parsing test pairs WarningCollector with
 * paint_widget_zoo(), since Qt reports a bad sheet only through its message handler. The colour
 * test renders a real sidebar and reads back one pixel instead of searching the sheet's text.
 */
#include "app/gui/navigation_sidebar.h"
#include "app/gui/theme.h"
#include "support/qt_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vq {
namespace {

TEST(ThemeTest, OnlyExactlyLightSelectsTheLightSheet) {
    EXPECT_EQ(get_stylesheet(QStringLiteral("light")), QString::fromLatin1(LIGHT_STYLESHEET));
    // Case, a trailing space, an unknown name and an empty name each miss the exact match, so dark
    // is the fallback.
    for (const char* theme : {"dark", "Light", "light ", "blue", ""})
        EXPECT_EQ(get_stylesheet(QLatin1String(theme)), QString::fromLatin1(DARK_STYLESHEET))
            << theme;
}

// Collects Qt's warnings, among them those of style sheets it cannot parse.
class WarningCollector {
public:
    // While a collector lives, messages are stored and not passed on to the previous handler, so
    // they do not show up in the test's output.
    WarningCollector() { previous_ = qInstallMessageHandler(&WarningCollector::collect); }
    ~WarningCollector() { qInstallMessageHandler(previous_); }
    // Qt takes a plain function pointer as handler, which cannot carry an object, so the list is
    // static. It outlives each collector and must be cleared before a new measurement.
    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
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
    // Object names such as this one and the progress bar's below let rules with an id selector
    // apply.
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
    // Grabbing lays the window out and renders it without showing it, which makes Qt resolve the
    // sheet for the widgets inside.
    window.grab();
    // A menu is a window of its own and not a child of the one above, so it needs the sheet set on
    // it and a separate grab.
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    menu.setStyleSheet(sheet);
    menu.grab();
}

TEST(ThemeTest, BothSheetsParseAndPaintWithoutWarnings) {
    for (const char* sheet : {DARK_STYLESHEET, LIGHT_STYLESHEET}) {
        WarningCollector collector;
        // Drops what the previous sheet left behind, so a failure is charged to the right one. The
        // value printed on failure is true for the dark sheet.
        WarningCollector::messages().clear();
        paint_widget_zoo(QString::fromLatin1(sheet));
        EXPECT_EQ(WarningCollector::messages(), QStringList()) << (sheet == DARK_STYLESHEET);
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
    button->setProperty("active", active);
    // Qt does not re-evaluate property selectors when a dynamic property changes; taking the style
    // off and putting it on again does that.
    button->style()->unpolish(button);
    button->style()->polish(button);
    window.resize(300, 200);
    // Gives the button its final size before it is grabbed by itself.
    window.grab();
    const QImage image = button->grab().toImage();
    // Eight pixels in from the right edge at half height.
    return image.pixelColor(image.width() - 8, image.height() / 2);
}

TEST(ThemeTest, OnlyAnActiveTrueSidebarButtonGetsTheActiveColours) {
    struct Case {
        const char* sheet;
        QVariant active;
        QColor expected;
    };
    // The text "yes" has to look like false: a rule that only asked whether the property is set
    // would paint it in the active colour.
    for (const Case& c : {Case{DARK_STYLESHEET, true, QColor("#0f6cbd")},
                          Case{DARK_STYLESHEET, false, QColor("#2b2b2b")},
                          Case{DARK_STYLESHEET, QStringLiteral("yes"), QColor("#2b2b2b")},
                          Case{LIGHT_STYLESHEET, true, QColor("#1f6feb")},
                          Case{LIGHT_STYLESHEET, false, QColor("#ffffff")}}) {
        SCOPED_TRACE(c.active.toString().toStdString());
        EXPECT_EQ(painted_background(QString::fromLatin1(c.sheet), c.active).name(),
                  c.expected.name());
    }
}

} // namespace
} // namespace vq
