/*
 * Checks a table model that computes its cells from rows on demand, and the selection logic that
 * keeps its ticks, a select-all box and a page callback in step. A tick set in the model reaches
 * the controller, which updates the box and calls the page; a click on the box takes the opposite
 * way and changes the ticks. The tests count callbacks and model signals as well as states,
 * because a bulk change must be reported once and not once for each row. The last test sends a key
 * press through a real view.
 */
#include "app/shell/language_service.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/gui/widgets/table_selection_controller.h"
#include "support/core/test_environment.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// Row values are given in this order, while the columns look them up by name.
const QStringList FIELDS{QStringLiteral("path"), QStringLiteral("size"), QStringLiteral("score")};

// Column 0 has a title but no functions, as the model draws a tick box there. The name column
// shows the part of the path after the last slash, so /music/3.mid appears as 3.mid, and keeps the
// full path for the tooltip.
std::vector<TableColumn> file_columns() {
    TableColumn name;
    name.title = QStringLiteral("Name");
    name.text = [](const TableRow& row) { return row["path"].toString().section(u'/', -1); };
    name.tooltip = [](const TableRow& row) { return row["path"].toString(); };
    TableColumn size = TableColumn::field(QStringLiteral("Size"), QStringLiteral("size"));
    size.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return {TableColumn{QStringLiteral("Select"), {}, {}, {}}, name, size,
            TableColumn::field(QStringLiteral("Score"), QStringLiteral("score"))};
}

// Row 3, for example, holds /music/3.mid, 30 and an empty score.
SqlRows file_rows(int count) {
    std::vector<QVariantList> values;
    for (int i = 0; i < count; ++i)
        values.push_back({QStringLiteral("/music/%1.mid").arg(i), i * 10, QVariant()});
    return make_table_rows(FIELDS, std::move(values));
}

// A model with a tick-box column in column 0, checked by the model tester throughout.
struct TickTable {
    // The order of the members matters: the tester and the controller take pointers to the members
    // above them, so those have to be built first and destroyed last.
    RowTableModel model{file_columns(), 0};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    SelectAllCheckbox box;
    // Counts how often the controller calls the page. It stands before the controller so that it
    // is already zero when the controller is built.
    int callbacks = 0;
    TableSelectionController controller{&model, &box, [this] { ++callbacks; }};

    // Filling the model calls the page once by itself, so the counter is cleared afterwards and a
    // test counts only its own changes.
    void fill(int count) {
        model.fill(file_rows(count));
        callbacks = 0;
    }
};

} // namespace

TEST(RowTableModel, ComputesCellsOnDemand) {
    // The second argument is the index of the tick-box column.
    RowTableModel model(file_columns(), 0);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.fill(make_table_rows(FIELDS, {{QStringLiteral("/music/<i>Loud.mid"), 2048, 0.5},
                                        {QStringLiteral("/music/b.kar"), QVariant(), 1e16}}));

    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // Rows are numbered from 1 in the header, although their index starts at 0.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("<i>Loud.mid"));
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("2048"));
    // An empty value gives an empty cell, not a zero.
    EXPECT_EQ(model.index(1, 2).data().toString(), QString());
    EXPECT_EQ(model.index(0, 3).data().toString(), QStringLiteral("0.5"));
    // A very large number switches to exponent form instead of showing all its digits.
    EXPECT_EQ(model.index(1, 3).data().toString(), QStringLiteral("1e+16"));
    EXPECT_EQ(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(),
              static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
    // A file name that looks like markup shows as plain text in its tooltip too.
    const QString tooltip = model.index(0, 1).data(Qt::ToolTipRole).toString();
    EXPECT_FALSE(tooltip.contains(QStringLiteral("<i>")));
    EXPECT_TRUE(tooltip.contains(QStringLiteral("&lt;i&gt;Loud")));
    EXPECT_EQ(model.index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("/music/b.kar"));

    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The other columns must return an invalid value here, because a view draws a tick box in
    // every cell that has a check state.
    EXPECT_FALSE(model.index(0, 1).data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    for (int column = 0; column < 4; ++column)
        EXPECT_FALSE(model.flags(model.index(0, column)) & Qt::ItemIsEditable);

    // The style belongs to the whole row, so it is read back from two different columns, while row
    // 0 keeps the view's own colours.
    model.set_row_style(1, RowStyle{QColor("#15324a"), QColor("#b8ecff")});
    EXPECT_EQ(model.index(1, 2).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor("#15324a"));
    EXPECT_EQ(model.index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor("#b8ecff"));
    EXPECT_FALSE(model.index(0, 2).data(Qt::BackgroundRole).isValid());

    model.set_row(1, make_table_rows(FIELDS, {{QStringLiteral("/music/c.mid"), 7, 2.0}}).front());
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("c.mid"));
    // A whole number stored as a double keeps its decimal place, 2.0, whereas the integer 2048
    // above has none.
    EXPECT_EQ(model.index(1, 3).data().toString(), QStringLiteral("2.0"));

    // Two titles for four columns rename the first two; the third keeps Size.
    model.set_column_titles({QStringLiteral("Wahl"), QStringLiteral("Datei")});
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Datei"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Size"));

    // New columns leave the rows in place but end the tick-box role of column 0, which now holds
    // ordinary text.
    model.set_columns({TableColumn::field(QStringLiteral("Only"), QStringLiteral("path"))});
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.index(0, 0).data(Qt::CheckStateRole).isValid());
}

TEST(RowTableModel, FillIsOneResetAndBulkTickIsOneChange) {
    TickTable table;
    // The spies are connected before the fill so that they see every signal it sends. Attached
    // views then handle one reset instead of 100000 separate insertions.
    QSignalSpy resets(&table.model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&table.model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&table.model, &QAbstractItemModel::rowsInserted);

    // The model is filled directly and not through the helper, which would clear the counter and
    // hide the one callback expected here.
    table.model.fill(file_rows(100000));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(table.callbacks, 1);

    table.callbacks = 0;
    table.controller.set_all_rows_checked(true);
    // One dataChanged signal covers all 100000 rows; a signal for each row would make every
    // listener repeat its work.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(table.callbacks, 1);
    EXPECT_EQ(table.controller.get_selected_count(), 100000);
    EXPECT_EQ(table.box.checkState(), Qt::Checked);

    // A new fill leaves every row unticked and tells the page once.
    table.model.fill(file_rows(3));
    EXPECT_EQ(table.controller.get_selected_count(), 0);
    EXPECT_EQ(table.box.checkState(), Qt::Unchecked);
    // The counter was not cleared in between: one call comes from the bulk tick and one from the
    // new fill.
    EXPECT_EQ(table.callbacks, 2);
}

TEST(TableSelection, BoxStateFollowsTheTicks) {
    struct Case {
        const char* name;
        int rows;
        std::vector<int> ticked;
        Qt::CheckState expected;
    };
    // An empty table counts as unchecked, even though no row in it lacks a tick. The ticked rows
    // are listed in ascending order because the controller returns them that way.
    const Case cases[] = {
        {"no rows", 0, {}, Qt::Unchecked},
        {"none ticked", 3, {}, Qt::Unchecked},
        {"one of three", 3, {1}, Qt::PartiallyChecked},
        {"all three", 3, {0, 1, 2}, Qt::Checked},
    };
    for (const Case& c : cases) {
        TickTable table;
        table.fill(c.rows);
        for (int row : c.ticked)
            table.model.setData(table.model.index(row, 0), Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(table.controller.get_select_all_state(), c.expected) << c.name;
        EXPECT_EQ(table.box.checkState(), c.expected) << c.name;
        // Each single tick calls the page once, so ticking rows 0, 1 and 2 gives 3 calls.
        EXPECT_EQ(table.callbacks, static_cast<int>(c.ticked.size())) << c.name;
        EXPECT_EQ(table.controller.get_checked_row_indices(), c.ticked) << c.name;
    }
}

TEST(TableSelection, ClicksAndBulkChangesCallThePageOnce) {
    TickTable table;
    table.fill(3);
    // Row 2 is ticked before row 0, yet the indices come back as 0, 2: they follow the rows and
    // not the order of the clicks.
    table.model.setData(table.model.index(2, 0), Qt::Checked, Qt::CheckStateRole);
    table.model.setData(table.model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(table.box.checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(table.controller.get_checked_row_indices(), (std::vector<int>{0, 2}));

    // Ticking the last unticked row by hand.
    table.callbacks = 0;
    table.model.setData(table.model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(table.box.checkState(), Qt::Checked);
    EXPECT_EQ(table.callbacks, 1);

    // A click on the box: checked -> unchecked, partial -> checked, never partial.
    table.callbacks = 0;
    table.box.click();
    EXPECT_EQ(table.box.checkState(), Qt::Unchecked);
    EXPECT_EQ(table.controller.get_selected_count(), 0);
    table.model.setData(table.model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(table.box.checkState(), Qt::PartiallyChecked);
    table.box.click();
    EXPECT_EQ(table.box.checkState(), Qt::Checked);
    EXPECT_EQ(table.controller.get_selected_count(), 3);
    // The three calls are the click that cleared all rows, the tick on row 1 and the click that
    // ticked all rows.
    EXPECT_EQ(table.callbacks, 3);

    // clear without the status update.
    table.callbacks = 0;
    // The argument suppresses only the call to the page; the ticks and the box are still cleared.
    table.controller.clear(false);
    EXPECT_EQ(table.controller.get_selected_count(), 0);
    EXPECT_EQ(table.box.checkState(), Qt::Unchecked);
    EXPECT_EQ(table.callbacks, 0);

    // A partial state from the program never reaches the page as a change.
    QSignalSpy changed(&table.box, &SelectAllCheckbox::checked_changed);
    table.box.set_check_state_without_signal(Qt::PartiallyChecked);
    table.box.set_checked_without_signal(true);
    EXPECT_EQ(changed.count(), 0);
    // Resetting the box is silent as well, so neither its signal nor the page callback may fire.
    table.controller.reset_select_all_checkbox();
    EXPECT_EQ(table.box.checkState(), Qt::Unchecked);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(table.callbacks, 0);

    table.box.retranslate_ui();
    EXPECT_EQ(table.box.text(), t(QStringLiteral("table_actions.select_all_visible_checkbox")));
    EXPECT_EQ(table.box.toolTip(),
              t(QStringLiteral("table_actions.select_all_visible_checkbox.tooltip")));
}

TEST(TableSelection, RowsWithoutTickBoxAreLeftAlone) {
    TickTable table;
    table.fill(2);
    // Without its box the row gives no check state, cannot be ticked by the user and refuses a
    // tick set by the program, which setData() reports by returning false.
    table.model.set_row_has_tick_box(0, false);
    EXPECT_FALSE(table.model.index(0, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(table.model.flags(table.model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(table.model.setData(table.model.index(0, 0), Qt::Checked, Qt::CheckStateRole));

    table.model.setData(table.model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(table.box.checkState(), Qt::PartiallyChecked);
    // The bulk tick passes over row 0, so only row 1 is ticked. The box stays partial because it
    // is measured against both rows, not just the one that can be ticked.
    table.controller.set_all_rows_checked(true);
    EXPECT_EQ(table.controller.get_checked_row_indices(), std::vector<int>{1});
    EXPECT_EQ(table.box.checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(table.model.index(0, 0).data(Qt::CheckStateRole).isValid());
}

TEST(TableSelection, ClickOnATickBoxInTheViewTicksTheRow) {
    vq::test::TestEnvironment env;
    TickTable table;
    table.fill(3);
    ResultTableView view;
    view.setModel(&table.model);
    view.configure_read_only_table(QStringLiteral("search_results"), {90, 200, 80, 80});
    view.resize(600, 300);
    view.show();
    // The test waits until the window is on screen, so that the key press reaches a view that is
    // ready for input.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Space on the current cell goes to the delegate as a tick, as a click on the box does.
    view.setCurrentIndex(table.model.index(1, 0));
    QTest::keyClick(view.viewport(), Qt::Key_Space);
    EXPECT_TRUE(table.model.is_ticked(1));
    // The tick made by the view's delegate takes the same path as one set in the model, so the
    // page is again called exactly once.
    EXPECT_EQ(table.callbacks, 1);
    EXPECT_EQ(table.box.checkState(), Qt::PartiallyChecked);
}
