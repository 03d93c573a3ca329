// Pictures of every kind of control the themes style (inputs, choices, number fields, tick
// boxes, a result table with its tick column and scroll bars, tabs, buttons), in both themes,
// for looking at the sheets under a real display server:
//   xvfb-run -s "-screen 0 1600x1100x24" build/dev/tools/widget_zoo_screenshots out
// Besides the whole picture each theme gets a three-times enlargement of the form controls, a
// strip of every focusable control with keyboard focus, and a choice with its pop-up open.
#include "app/gui/shell/navigation_sidebar.h"
#include "app/gui/theme/theme.h"
#include "app/gui/widgets/no_wheel_boxes.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "screenshot_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using vq::tools::let_the_window_settle;
using vq::tools::save_picture;

// Builds windows full of sample controls under each theme's style sheet and saves enlarged
// pictures of them. Small factories make single controls in a given state, and larger ones
// assemble them into a form, a table panel and a row of focusable controls. For each theme main
// first pictures the whole zoo and its form, destroys that window, and then opens a second one for
// the pictures that depend on keyboard focus and on an open pop-up. The factories return widgets
// without a parent; the layout they are added to hands them to its widget, which then deletes
// them.
QWidget* row_of(std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // Without margins a row of several widgets lines up with the single fields in the form.
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return row;
}

QComboBox* choice(bool enabled, bool editable = false) {
    auto* box = new vq::NoWheelComboBox;
    // Two entries are enough for the closed box; main adds two more to the one it opens.
    box->addItems({QStringLiteral("Dark"), QStringLiteral("Light")});
    box->setEditable(editable);
    box->setEnabled(enabled);
    return box;
}

QSpinBox* number(int value, bool enabled) {
    auto* box = new vq::NoWheelSpinBox;
    // The range comes before the value: a spin box stops at 99 by default, so 100 and 200 would be
    // cut down to 99.
    box->setRange(0, 100000);
    box->setValue(value);
    box->setEnabled(enabled);
    return box;
}

QCheckBox* tick(const char* text, Qt::CheckState state, bool enabled = true) {
    auto* box = new QCheckBox(QString::fromLatin1(text));
    // Only a box that starts partly ticked gets the third state; the others switch between on and
    // off.
    box->setTristate(state == Qt::PartiallyChecked);
    box->setCheckState(state);
    box->setEnabled(enabled);
    return box;
}

QWidget* form_controls() {
    auto* form = new QWidget;
    auto* layout = new QFormLayout(form);
    // Enabled and disabled versions sit next to each other so the two styles can be compared.
    layout->addRow(QStringLiteral("Choice"), choice(true));
    layout->addRow(QStringLiteral("Editable choice"), choice(true, true));
    layout->addRow(QStringLiteral("Disabled choice"), choice(false));
    layout->addRow(QStringLiteral("Number"), number(100, true));
    layout->addRow(QStringLiteral("Disabled number"), number(200, false));
    layout->addRow(QStringLiteral("Text"), new QLineEdit(QStringLiteral("/home/user/midi")));
    layout->addRow(
        QStringLiteral("Tick boxes"),
        row_of({tick("off", Qt::Unchecked), tick("on", Qt::Checked),
                tick("partly", Qt::PartiallyChecked), tick("disabled", Qt::Checked, false)}));
    auto* disabled = new QPushButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    layout->addRow(QStringLiteral("Buttons"),
                   row_of({new QPushButton(QStringLiteral("Browse...")), disabled}));
    return form;
}

vq::RowTableModel* table_model(QObject* parent) {
    // Each row holds its values in the order of the field names given to fill below; the first is
    // empty because that column shows the tick box.
    std::vector<QVariantList> values;
    for (int i = 0; i < 40; ++i)
        values.push_back({QString(), QStringLiteral("Artist %1").arg(i),
                          QStringLiteral("Title of song number %1").arg(i),
                          QStringLiteral("/music/source/folder/artist_%1/song_%1.mid").arg(i)});
    auto* model = new vq::RowTableModel(
        {{QStringLiteral("Select"), {}, {}},
         vq::TableColumn::field(QStringLiteral("Artist"), QStringLiteral("artist")),
         vq::TableColumn::field(QStringLiteral("Title"), QStringLiteral("title")),
         vq::TableColumn::field(QStringLiteral("Path"), QStringLiteral("path"))},
        0, parent);
    model->fill(vq::make_table_rows({QStringLiteral("tick"), QStringLiteral("artist"),
                                     QStringLiteral("title"), QStringLiteral("path")},
                                    std::move(values)));
    // Ticks are set by row number, so the rows have to be filled first.
    for (int row : {1, 2, 5})
        model->set_ticked(row, true);
    // One row without a tick box, between ticked and plain ones.
    model->set_row_has_tick_box(3, false);
    return model;
}

QWidget* table_controls() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* select_all = new vq::SelectAllCheckbox;
    select_all->setText(QStringLiteral("Select all visible"));
    // Partly ticked fits the model, where three of 40 rows are ticked. The two are not linked
    // here, so the state is set by hand.
    select_all->set_check_state_without_signal(Qt::PartiallyChecked);
    layout->addWidget(select_all);
    auto* table = new vq::ResultTableView;
    // A view does not own its model; making the table its parent deletes both together.
    table->setModel(table_model(table));
    table->configure_read_only_table(QStringLiteral("widget_zoo"), {70, 160, 260, 420});
    // Row 2 is ticked as well, so the picture has a row that is both selected and ticked.
    table->selectRow(2);
    layout->addWidget(table);
    return panel;
}

// One of every control that takes keyboard focus, each in a cell of its own.
struct FocusRow {
    // Owns the controls through the widget tree, so the pointers below are valid only as long as
    // this panel.
    QWidget* panel;
    std::vector<QWidget*> controls;
};

FocusRow focus_row() {
    auto* panel = new QWidget;
    auto* layout = new QHBoxLayout(panel);
    std::vector<QWidget*> controls;
    // Places a control in the row and records it for the focus pictures, in the order in which
    // they are drawn.
    auto add = [&](QWidget* control) {
        layout->addWidget(control);
        controls.push_back(control);
    };
    add(new QPushButton(QStringLiteral("Button")));
    auto* tool = new QToolButton;
    tool->setText(QStringLiteral("Tool"));
    add(tool);
    add(tick("Tick box", Qt::Checked));
    auto* radio = new QRadioButton(QStringLiteral("Radio"));
    radio->setChecked(true);
    add(radio);
    add(choice(true));
    add(new QLineEdit(QStringLiteral("text")));
    add(number(7, true));
    auto* model = new QStandardItemModel(3, 2, panel);
    auto* table = new QTableView;
    table->setModel(model);
    // A fixed size keeps the table from stretching, since the largest control sets the cell size
    // for all of them.
    table->setFixedSize(150, 90);
    add(table);
    auto* tab_bar = new QTabBar;
    tab_bar->addTab(QStringLiteral("Tab one"));
    tab_bar->addTab(QStringLiteral("Tab two"));
    tab_bar->setFocusPolicy(Qt::StrongFocus);
    add(tab_bar);
    auto* sidebar = new vq::NavigationSidebar(nullptr);
    sidebar->set_sections({{QStringLiteral("Section"),
                            {{QStringLiteral("a"), U'\U0001F50E', QStringLiteral("Search"), {}},
                             {QStringLiteral("b"), U'\U0001F3B9', QStringLiteral("Devices"), {}}}}},
                          {});
    // One button is active and the other is not, so the focus style is seen on both.
    sidebar->set_active_page(QStringLiteral("a"));
    sidebar->setMinimumHeight(150);
    // Does not go through `add`: the two buttons take the focus, not the sidebar around them. They
    // bring the list to eleven controls.
    layout->addWidget(sidebar);
    controls.push_back(sidebar->button(QStringLiteral("a")));
    controls.push_back(sidebar->button(QStringLiteral("b")));
    layout->addStretch(1);
    return {panel, std::move(controls)};
}

// Each control of `row` with keyboard focus in turn, four to a line, twice enlarged.
QPixmap focused_controls(QApplication& application, QWidget* window, const FocusRow& row) {
    constexpr int PER_LINE = 4;
    constexpr int GAP = 8;
    std::vector<QPixmap> cells;
    int cell_width = 0;
    int cell_height = 0;
    for (QWidget* control : row.controls) {
        // The reason given is the one for the Tab key, so that controls which tell keyboard focus
        // from a mouse click show their keyboard style.
        control->setFocus(Qt::TabFocusReason);
        let_the_window_settle(application, 150);
        // The control's place in window coordinates, because the window is grabbed rather than the
        // control; this way the picture includes what surrounds it.
        const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
        // Six extra pixels on each side leave room for the surroundings: the 150 by 90 table gives
        // a cell of 162 by 102.
        cells.push_back(window->grab(area.adjusted(-6, -6, 6, 6)));
        cell_width = std::max(cell_width, cells.back().width());
        cell_height = std::max(cell_height, cells.back().height());
    }
    // Rounds up, so a last line that is not full still gets its space: eleven controls give (11 +
    // 3) / 4 = 3 lines.
    const int lines = (static_cast<int>(cells.size()) + PER_LINE - 1) / PER_LINE;
    QPixmap sheet(PER_LINE * (cell_width + GAP), lines * (cell_height + GAP));
    // A loud colour sets the gaps and unused cells apart from the theme's own colours.
    sheet.fill(Qt::magenta);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < cells.size(); ++i)
        painter.drawPixmap(static_cast<int>(i % PER_LINE) * (cell_width + GAP),
                           static_cast<int>(i / PER_LINE) * (cell_height + GAP), cells[i]);
    // Painting has to end before the sheet is copied by the scaling.
    painter.end();
    // The fast method repeats pixels instead of blending them, so single-pixel borders stay sharp.
    return sheet.scaled(sheet.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The screen around a choice whose pop-up is open, so the pop-up's own frame shows.
QPixmap open_choice_popup(QApplication& application, QComboBox* box) {
    box->setFocus(Qt::TabFocusReason);
    // The pop-up is a window of its own, so grabbing the box or its parent would not include it.
    box->showPopup();
    let_the_window_settle(application, 300);
    // The list view lies inside the pop-up, and its top-level window is the pop-up itself.
    QWidget* popup = box->view()->window();
    // Both rectangles are in global coordinates, so their union covers the box and the pop-up
    // wherever it opened; 12 pixels are added on each side.
    const QRect area = QRect(box->mapToGlobal(QPoint(0, 0)), box->size())
                           .united(popup->frameGeometry())
                           .adjusted(-12, -12, 12, 12);
    // Window id 0 stands for the whole screen, so this reads what is really displayed, including
    // anything else lying over that area.
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
        0, area.x(), area.y(), area.width(), area.height());
    box->hidePopup();
    return picture.scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QWidget* zoo(const QString& sheet, QWidget** form_out) {
    auto* window = new QWidget;
    // A sheet set on the window also applies to all its descendants, so the factories need not
    // know the theme.
    window->setStyleSheet(sheet);
    auto* layout = new QVBoxLayout(window);
    auto* title = new QLabel(QStringLiteral("Widget zoo"));
    // The object name is what a style sheet can select the label by.
    title->setObjectName(QStringLiteral("PageTitle"));
    layout->addWidget(title);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* page_layout = new QHBoxLayout(page);
    // Handed back through `form_out` as well, so main can picture the form alone; it still belongs
    // to the window.
    QWidget* form = form_controls();
    page_layout->addWidget(form, 1);
    auto* list = new QListWidget;
    list->addItems({QStringLiteral("Artist view"), QStringLiteral("Folder view"),
                    QStringLiteral("Archive view")});
    list->setCurrentRow(1);
    auto* progress = new QProgressBar;
    progress->setValue(40);
    auto* side = new QWidget;
    auto* side_layout = new QVBoxLayout(side);
    side_layout->addWidget(list);
    side_layout->addWidget(progress);
    page_layout->addWidget(side, 1);
    tabs->addTab(page, QStringLiteral("Controls"));
    // With the current tab and the disabled one, this gives the three states a tab can have here.
    tabs->addTab(new QWidget, QStringLiteral("Other"));
    auto* off = new QWidget;
    tabs->addTab(off, QStringLiteral("Disabled"));
    // Index 2 is the third tab added, so the order of the addTab calls matters.
    tabs->setTabEnabled(2, false);
    layout->addWidget(tabs);
    // The only entry with a stretch factor, so the table takes the spare height.
    layout->addWidget(table_controls(), 1);
    *form_out = form;
    return window;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Lives until main ends, so the configuration folder exists for the whole run and is then
    // removed.
    QTemporaryDir config;
    // Set before the application and the widgets are created, so it is in place for whatever reads
    // it.
    qputenv("VORLAQUINTE_USER_CONFIG_DIR", config.path().toUtf8());
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    bool ok = true;
    for (const char* theme : {"dark", "light"}) {
        QWidget* form = nullptr;
        std::unique_ptr<QWidget> window(zoo(vq::get_stylesheet(QLatin1String(theme)), &form));
        window->resize(1100, 900);
        window->show();
        let_the_window_settle(application, 300);
        const QString name = out + QStringLiteral("/zoo-") + QLatin1String(theme);
        ok = save_picture(window->grab(), name + QStringLiteral(".png")) && ok;
        // Grabbed while the zoo window still exists; `form` points into it and is not valid after
        // the reset below.
        const QPixmap controls = form->grab();
        ok = save_picture(controls.scaled(controls.size() * 3, Qt::IgnoreAspectRatio,
                                          Qt::FastTransformation),
                          name + QStringLiteral("-controls-x3.png")) &&
             ok;
        // Removes the zoo window first, so it cannot hold the activation that the next window
        // needs.
        window.reset();

        // Keyboard focus needs an active window of its own.
        QWidget focus_window;
        focus_window.setStyleSheet(vq::get_stylesheet(QLatin1String(theme)));
        auto* focus_layout = new QVBoxLayout(&focus_window);
        const FocusRow row = focus_row();
        focus_layout->addWidget(row.panel);
        // Kept out of the focus row, so it appears only in the pop-up picture, with four entries:
        // Dark, Light, Third and Fourth.
        auto* popup_choice = choice(true);
        popup_choice->setFixedWidth(220);
        popup_choice->addItems({QStringLiteral("Third"), QStringLiteral("Fourth")});
        focus_layout->addWidget(popup_choice);
        focus_layout->addStretch(1);
        focus_window.resize(1500, 400);
        focus_window.show();
        // Setting focus on a child takes effect only once its window is active, so this and the
        // wait come before the focus pictures.
        focus_window.activateWindow();
        let_the_window_settle(application, 300);
        ok = save_picture(focused_controls(application, &focus_window, row),
                          name + QStringLiteral("-focus-x2.png")) &&
             ok;
        // Taken last in each theme; the pop-up is closed again before the window goes away at the
        // end of the loop body.
        ok = save_picture(open_choice_popup(application, popup_choice),
                          name + QStringLiteral("-popup-x3.png")) &&
             ok;
    }
    return ok ? 0 : 1;
}
