/*
 * Checks how a table's column widths travel through a JSON file: configuring a view reads them, a
 * header resize writes them, and the tests read the result back as text or through load_layouts().
 * A stored layout must therefore be in place before a table is configured. Further tests cover
 * where the file lives, content or file kinds that cannot be used, and saves that fail. The last
 * test instead checks the row and column carried by the view's click signals.
 */
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/shell/table_layout_store.h"
#include "support/core/named_pipe.h"
#include "support/core/scoped_environment.h"
#include "support/core/test_environment.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vq;
using vq::test::EnvScope;
using vq::test::PlatformScope;

namespace {

// Titles run C0, C1 and so on. They are short because a width too small for its title is raised,
// and 40 has to hold.
std::vector<TableColumn> columns(int count) {
    std::vector<TableColumn> specs;
    for (int i = 0; i < count; ++i)
        specs.push_back(
            TableColumn::field(QStringLiteral("C%1").arg(i), QStringLiteral("c%1").arg(i)));
    return specs;
}

// A page's table: a model of `column_count` columns and the view set up under `key`.
struct Table {
    // Declared first, so it is built before the tester and the view that point to it and destroyed
    // after them.
    RowTableModel model;
    // In Fatal mode a breach of the item model rules aborts the test program, so each test that
    // builds a Table checks the model too.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    ResultTableView view;

    Table(const QString& key, int column_count, const std::vector<int>& defaults)
        : model(columns(column_count)) {
        // The header has no sections until a model is set, so the widths can only be applied after
        // this.
        view.setModel(&model);
        view.configure_read_only_table(key, defaults);
    }
    int width(int column) const { return view.horizontalHeader()->sectionSize(column); }
};

class TableLayoutTest : public ::testing::Test {
protected:
    // Spelled out by hand instead of asking get_table_layouts_path(), so that ConfigFolderRules
    // can compare the two.
    QString layout_file() const {
        return env_.config_dir() + QStringLiteral("/Kestrowyn/Vorlaquinte/gui_table_layouts.json");
    }
    QByteArray layout_text() const { return vq::test::read_file(layout_file()); }
    void write_layouts(const QByteArray& text) const { vq::test::write_file(layout_file(), text); }

    vq::test::TestEnvironment env_;
};

} // namespace

TEST_F(TableLayoutTest, ConfigFolderRules) {
    const QString home = env_.home();
    struct Case {
        const char* name;
        Platform platform;
        QByteArray override_dir, appdata, localappdata, xdg;
        QString expected;
    };
    const QByteArray unset;
    // An override wins over the platform's variables, loses its outer blanks and has its ~
    // replaced: "  ~/cfg  " gives home + /cfg plus the two folder names. A variable holding only
    // blanks counts as absent, so Windows with APPDATA " " moves on to LOCALAPPDATA, where ~ stays
    // as it is. Some rows also set another platform's variable, such as XDG_CONFIG_HOME on
    // Windows, to show that it is ignored.
    const Case cases[] = {
        {"override with ~ and blanks", Platform::Linux, "  ~/cfg  ", "/w/app", unset, "/x",
         home + "/cfg/Kestrowyn/Vorlaquinte"},
        {"blank override is not set", Platform::Linux, "   ", unset, unset, unset,
         home + "/.config/Kestrowyn/Vorlaquinte"},
        {"XDG_CONFIG_HOME with ~", Platform::Linux, unset, unset, unset, "~/xdg",
         home + "/xdg/Kestrowyn/Vorlaquinte"},
        {"blank XDG_CONFIG_HOME", Platform::Other, unset, unset, unset, " \t",
         home + "/.config/Kestrowyn/Vorlaquinte"},
        {"Windows APPDATA", Platform::Windows, unset, "C:/Users/a/AppData/Roaming", "C:/L", unset,
         "C:/Users/a/AppData/Roaming/Kestrowyn/Vorlaquinte"},
        {"Windows LOCALAPPDATA, not expanded", Platform::Windows, unset, " ", "~/local", unset,
         "~/local/Kestrowyn/Vorlaquinte"},
        {"Windows without either", Platform::Windows, unset, unset, unset, "/x",
         home + "/AppData/Roaming/Kestrowyn/Vorlaquinte"},
        {"macOS", Platform::MacOS, unset, "/a", unset, "/x",
         home + "/Library/Application Support/Kestrowyn/Vorlaquinte"},
    };
    for (const Case& c : cases) {
        PlatformScope platform(c.platform);
        EnvScope scope({{"VORLAQUINTE_USER_CONFIG_DIR", c.override_dir},
                        {"APPDATA", c.appdata},
                        {"LOCALAPPDATA", c.localappdata},
                        {"XDG_CONFIG_HOME", c.xdg}});
        EXPECT_EQ(get_user_config_dir(), c.expected) << c.name;
    }
    EXPECT_EQ(get_table_layouts_path(), layout_file());
}

TEST_F(TableLayoutTest, SetsUpAReadOnlyTable) {
    Table table(QStringLiteral("img_viewer_files"), 6, {80, 320, 130, 120, 120, 180});
    const ResultTableView& view = table.view;
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(view.alternatingRowColors());
    EXPECT_FALSE(view.wordWrap());
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(view.horizontalHeader()->sectionResizeMode(2), QHeaderView::Interactive);
    EXPECT_TRUE(view.horizontalHeader()->stretchLastSection());
    EXPECT_EQ(view.table_key(), QStringLiteral("img_viewer_files"));
    // The sixth column is left out: the last section stretches to fill the view, so its width need
    // not be the default 180.
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(table.width(column), (std::vector{80, 320, 130, 120, 120})[column]);
    // Restoring writes nothing.
    EXPECT_FALSE(QFileInfo::exists(layout_file()));
}

TEST_F(TableLayoutTest, FirstResizeWritesTheFileAndTheNextTableRestoresIt) {
    {
        Table table(QStringLiteral("deep_failed_results"), 4, {90, 320, 360, 700});
        table.view.horizontalHeader()->resizeSection(1, 333);
    }
    // One resize stores the widths of all four columns, the untouched ones included. The whole
    // text is compared, which fixes the order of the keys, the indent of four spaces and the final
    // newline.
    EXPECT_EQ(layout_text(), QByteArray(R"({
    "deep_failed_results": {
        "column_count": 4,
        "column_widths": [
            90,
            333,
            360,
            700
        ]
    }
})"
                                        "\n"));
    Table again(QStringLiteral("deep_failed_results"), 4, {90, 320, 360, 700});
    EXPECT_EQ(again.width(1), 333);
}

// A width never cuts its column's title: not a default one, once the window's header font
// applies, nor a stored one after its title is replaced (another language).
TEST_F(TableLayoutTest, ColumnsWidenToTheirTitles) {
    const QString key = QStringLiteral("search_results");
    Table fresh(key, 3, {20, 20, 20});
    QHeaderView* header = fresh.view.horizontalHeader();
    EXPECT_EQ(fresh.width(0), header->sectionSizeHint(0));
    EXPECT_FALSE(QFileInfo::exists(layout_file()));

    // Padding of 40 on either side makes any title need at least 80. It takes effect after the
    // widths were set, so the check at 80 proves that they are worked out again.
    header->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 0 40px; }"));
    fresh.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh.view));
    EXPECT_GE(fresh.width(0), 80);

    write_layouts(R"({"search_results": {"column_count": 3, "column_widths": [40, 60, 40]}})");
    // A page that fills in its titles after building the table keeps the stored widths.
    RowTableModel untitled({TableColumn::field({}, QStringLiteral("a")),
                            TableColumn::field({}, QStringLiteral("b")),
                            TableColumn::field({}, QStringLiteral("c"))});
    ResultTableView first_fill;
    first_fill.setModel(&untitled);
    first_fill.configure_read_only_table(key, {20, 20, 20});
    // The column had an empty title until now, so this counts as a first fill and 40 stays,
    // although the text needs more than 100.
    untitled.set_column_titles({QStringLiteral("Tiefenanalyse-Status")});
    EXPECT_EQ(first_fill.horizontalHeader()->sectionSize(0), 40);

    Table stored(key, 3, {20, 20, 20});
    EXPECT_EQ(stored.width(0), 40);
    // Here C0 is replaced by a longer title, so column 0 grows from 40 to the new hint, while B
    // fits into 60 and column 1 stays.
    stored.model.set_column_titles({QStringLiteral("Tiefenanalyse-Status"), QStringLiteral("B")});
    EXPECT_EQ(stored.width(0), stored.view.horizontalHeader()->sectionSizeHint(0));
    EXPECT_GT(stored.width(0), 100);
    EXPECT_EQ(stored.width(1), 60);
}

TEST_F(TableLayoutTest, FileIsReplacedNotRewrittenInPlace) {
    write_layouts("{\"other\": {\"column_count\": 1, \"column_widths\": [5]}}");
    // Writing into an existing file keeps its inode number; putting a new file in its place
    // changes it. Comparing the number before and after the save tells the two apart.
    struct stat before {};
    ASSERT_EQ(::stat(layout_file().toLocal8Bit().constData(), &before), 0);
    save_column_widths(QStringLiteral("playback_queue"), {90, 80});
    struct stat after {};
    ASSERT_EQ(::stat(layout_file().toLocal8Bit().constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_TRUE(layout_text().startsWith("{\n    \"other\": {"));
}

TEST_F(TableLayoutTest, EntriesThatDoNotFitGiveTheDefaults) {
    // A skipped width leaves the column at the header's own default.
    const int default_section = QHeaderView(Qt::Horizontal).defaultSectionSize();
    struct Case {
        const char* name;
        QByteArray file;
        std::vector<int> expected_first_three;
    };
    // The first eight files are refused as a whole and give the defaults: the count must be a
    // number equal to the table's 8, and the list must have that many items. The last three are
    // accepted, 8.0 counting as 8, and each width is then judged alone. 55.9 is cut to 55 and the
    // text " 66 " is read as 66, while null, true, 1e300 and the text "7.5" are skipped without
    // affecting their neighbours.
    const Case cases[] = {
        {"count of another column set",
         R"({"t": {"column_count": 7, "column_widths": [1, 2, 3, 4, 5, 6, 7]}})",
         {110, 120, 130}},
        {"eight counted, seven widths",
         R"({"t": {"column_count": 8, "column_widths": [1, 2, 3, 4, 5, 6, 7]}})",
         {110, 120, 130}},
        {"count as text",
         R"({"t": {"column_count": "8", "column_widths": [1,2,3,4,5,6,7,8]}})",
         {110, 120, 130}},
        {"widths not a list",
         R"({"t": {"column_count": 8, "column_widths": "1,2"}})",
         {110, 120, 130}},
        {"entry not an object", R"({"t": [8]})", {110, 120, 130}},
        {"top level an array", R"([{"t": {}}])", {110, 120, 130}},
        {"not JSON", "column_count = 8", {110, 120, 130}},
        {"not UTF-8", "{\"t\xff\": 1}", {110, 120, 130}},
        {"fitting entry",
         R"({"t": {"column_count": 8.0, "column_widths": [41,42,43,4,5,6,7,8]}})",
         {41, 42, 43}},
        {"fraction cut, text read, others skipped",
         R"({"t": {"column_count": 8, "column_widths": [55.9, " 66 ", null, 4, 5, 6, 7, 8]}})",
         {55, 66, default_section}},
        {"huge and boolean widths skipped",
         R"({"t": {"column_count": 8, "column_widths": [1e300, true, "7.5", 4, 5, 6, 7, 8]}})",
         {default_section, default_section, default_section}},
    };
    // Nine defaults for eight columns: the surplus one has no section to go to and must do no
    // harm.
    const std::vector<int> defaults{110, 120, 130, 140, 150, 160, 170, 180, 190};
    for (const Case& c : cases) {
        write_layouts(c.file);
        Table table(QStringLiteral("t"), 8, defaults);
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(table.width(column), c.expected_first_three[column]) << c.name;
        // The next resize replaces whatever was there with a fitting entry.
        table.view.horizontalHeader()->resizeSection(0, 77);
        const Json stored = load_layouts();
        ASSERT_TRUE(stored.contains("t")) << c.name;
        EXPECT_EQ(stored["t"]["column_count"], 8) << c.name;
        EXPECT_EQ(stored["t"]["column_widths"][0], 77) << c.name;
    }
}

TEST_F(TableLayoutTest, PipeOrDeviceInTheFilesPlaceGivesTheDefaults) {
    QDir().mkpath(QFileInfo(layout_file()).path());
    const std::vector<int> defaults{110, 120, 130};
    {
        // Opening a pipe for reading waits until something opens it for writing, so a load that
        // simply opened the path would hang here instead of failing.
        const vq::test::NamedPipe pipe(layout_file());
        ASSERT_TRUE(pipe.made());
        Table table(QStringLiteral("t"), 3, defaults);
        EXPECT_EQ(table.width(1), 120);
        EXPECT_EQ(load_layouts(), Json::object());
    }
    QFile::remove(layout_file());
    // Reading /dev/zero never reaches an end, so a load that read to the end would not return. The
    // path is a link, so it is the target's kind that matters.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(layout_file()).constData()), 0);
    Table table(QStringLiteral("t"), 3, defaults);
    EXPECT_EQ(table.width(1), 120);
    EXPECT_EQ(load_layouts(), Json::object());
}

TEST_F(TableLayoutTest, OtherTablesKeepTheirEntriesAndOrder) {
    write_layouts(R"({"gone_table": {"column_count": 2, "column_widths": [1, 2]}})");
    save_column_widths(QStringLiteral("search_results"), {90, 420});
    save_column_widths(QStringLiteral("playback_queue"), {90, 80, 500});
    // A second save under a known key changes its widths but not its place.
    save_column_widths(QStringLiteral("search_results"), {91, 421});
    const Json stored = load_layouts();
    std::vector<std::string> keys;
    // Iteration follows the object's own order. Sorted keys would put playback_queue before
    // search_results and fail.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"gone_table", "search_results", "playback_queue"}));
    EXPECT_EQ(stored["search_results"]["column_widths"], Json::parse("[91, 421]"));
    EXPECT_EQ(stored["gone_table"]["column_widths"], Json::parse("[1, 2]"));
}

TEST_F(TableLayoutTest, FailedSaveWarnsOncePerRun) {
    // A file where the configuration folder should be: the folder cannot be created.
    const QString blocker = env_.work() + QStringLiteral("/not-a-folder");
    vq::test::write_file(blocker, "x");
    EnvScope scope({{"VORLAQUINTE_USER_CONFIG_DIR", blocker.toUtf8()}});
    // The once-per-run mark outlives a single test, so an earlier failed save in this process
    // would otherwise swallow the warning expected here.
    reset_layout_save_warning_for_tests();

    testing::internal::CaptureStderr();
    Table table(QStringLiteral("review_queue_results"), 3, {90, 320, 240});
    // Five different widths, 100 to 104, each change the section and so each try to save; the
    // newline count below shows that only one failure is reported.
    for (int width = 100; width < 105; ++width)
        table.view.horizontalHeader()->resizeSection(0, width);
    const std::string err = testing::internal::GetCapturedStderr();

    const std::string prefix = "Warning: could not save Vorlaquinte table layout preferences to " +
                               blocker.toStdString() +
                               "/Kestrowyn/Vorlaquinte/gui_table_layouts.json: ";
    EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
    EXPECT_NE(err.find("Error: ", prefix.size()), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(table.width(0), 104); // the table goes on working
}

TEST_F(TableLayoutTest, CellSignalsCarryRowAndColumn) {
    Table table(QStringLiteral("search_results"), 3, {100, 100, 100});
    table.model.fill(
        make_table_rows({QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2")},
                        {{1, 2, 3}, {4, 5, 6}}));
    table.view.resize(500, 300);
    table.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table.view));
    QSignalSpy clicked(&table.view, &ResultTableView::cell_clicked);
    QSignalSpy double_clicked(&table.view, &ResultTableView::cell_double_clicked);
    QSignalSpy current(&table.view, &ResultTableView::current_cell_changed);

    const QPoint cell = table.view.visualRect(table.model.index(1, 2)).center();
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0], (QVariantList{1, 2}));
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current[0].mid(0, 2), (QVariantList{1, 2}));
    EXPECT_EQ(table.view.current_row(), 1);

    // A double click as the user makes it: a click, then the double click on the same cell.
    const QPoint other = table.view.visualRect(table.model.index(0, 1)).center();
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, other);
    QTest::mouseDClick(table.view.viewport(), Qt::LeftButton, {}, other);
    ASSERT_EQ(double_clicked.count(), 1);
    EXPECT_EQ(double_clicked[0], (QVariantList{0, 1}));
    // The new row and column come first, then the previous ones: from (1, 2) to (0, 1).
    EXPECT_EQ(current.last(), (QVariantList{0, 1, 1, 2}));
}
