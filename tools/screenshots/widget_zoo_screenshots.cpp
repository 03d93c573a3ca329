// Pictures of every kind of control the themes style (inputs, choices, number fields, tick
// boxes, a result table with its tick column and scroll bars, tabs, buttons), in both themes,
// for looking at the sheets under a real display server:
//   xvfb-run -s "-screen 0 1600x1100x24" build/dev/tools/widget_zoo_screenshots out
// Besides the whole picture each theme gets a three-times enlargement of the form controls.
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
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

namespace {

using vq::tools::let_the_window_settle;
using vq::tools::save_picture;

QWidget* row_of(std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return row;
}

QComboBox* choice(bool enabled, bool editable = false) {
    auto* box = new vq::NoWheelComboBox;
    box->addItems({QStringLiteral("Dark"), QStringLiteral("Light")});
    box->setEditable(editable);
    box->setEnabled(enabled);
    return box;
}

QSpinBox* number(int value, bool enabled) {
    auto* box = new vq::NoWheelSpinBox;
    box->setRange(0, 100000);
    box->setValue(value);
    box->setEnabled(enabled);
    return box;
}

QCheckBox* tick(const char* text, Qt::CheckState state, bool enabled = true) {
    auto* box = new QCheckBox(QString::fromLatin1(text));
    box->setTristate(state == Qt::PartiallyChecked);
    box->setCheckState(state);
    box->setEnabled(enabled);
    return box;
}

QWidget* form_controls() {
    auto* form = new QWidget;
    auto* layout = new QFormLayout(form);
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
    for (int row : {1, 2, 5})
        model->set_ticked(row, true);
    model->set_row_has_tick_box(3, false);
    return model;
}

QWidget* table_controls() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* select_all = new vq::SelectAllCheckbox;
    select_all->setText(QStringLiteral("Select all visible"));
    select_all->set_check_state_without_signal(Qt::PartiallyChecked);
    layout->addWidget(select_all);
    auto* table = new vq::ResultTableView;
    table->setModel(table_model(table));
    table->configure_read_only_table(QStringLiteral("widget_zoo"), {70, 160, 260, 420});
    table->selectRow(2);
    layout->addWidget(table);
    return panel;
}

QWidget* zoo(const QString& sheet, QWidget** form_out) {
    auto* window = new QWidget;
    window->setStyleSheet(sheet);
    auto* layout = new QVBoxLayout(window);
    auto* title = new QLabel(QStringLiteral("Widget zoo"));
    title->setObjectName(QStringLiteral("PageTitle"));
    layout->addWidget(title);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* page_layout = new QHBoxLayout(page);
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
    tabs->addTab(new QWidget, QStringLiteral("Other"));
    auto* off = new QWidget;
    tabs->addTab(off, QStringLiteral("Disabled"));
    tabs->setTabEnabled(2, false);
    layout->addWidget(tabs);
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
    QTemporaryDir config;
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
        const QPixmap controls = form->grab();
        ok = save_picture(controls.scaled(controls.size() * 3, Qt::IgnoreAspectRatio,
                                          Qt::FastTransformation),
                          name + QStringLiteral("-controls-x3.png")) &&
             ok;
    }
    return ok ? 0 : 1;
}
