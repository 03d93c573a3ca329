// Pictures of the maintenance tab in both themes after a schema check that finds three missing
// indexes, while the health check program runs and after it, for looking at the cards, the
// reports and the statuses under a real display:
//   xvfb-run -s "-screen 0 1600x1100x24" build/dev/tools/maintenance_tab_screenshots build/dev out
#include "app/core/json_text.h"
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/settings/maintenance_widget.h"
#include "app/gui/settings/settings_maintenance_widget.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/shell/vorlaquinte_application.h"
#include "app/shell/settings_store.h"
#include "screenshot_support.h"

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>

namespace {

using vq::tools::let_the_window_settle;
using vq::tools::save_picture;

// A picture while the health check program runs (every button disabled) and one of its report.
bool take_check_program(QApplication& application, vq::MainWindow& window,
                        vq::MaintenanceWidget& tab, const QString& prefix) {
    tab.action_button(vq::MaintenanceAction::HealthCheck)->click();
    // Painted at once: the program may end before any event is processed.
    bool ok = save_picture(window.grab(), prefix + "-running.png");
    while (tab.is_running())
        let_the_window_settle(application, 50);
    let_the_window_settle(application);
    return save_picture(window.grab(), prefix + "-health-check.png") && ok;
}

bool take(QApplication& application, const vq::Json& settings, const QString& prefix) {
    vq::save_settings(settings);
    vq::MainWindow window(vq::window_pages());
    window.resize(1500, 1080);
    window.show();
    window.select_page_by_key(QStringLiteral("settings"));
    auto* page = window.findChild<vq::SettingsMaintenanceWidget*>();
    if (!page)
        return false;
    page->findChild<QTabWidget*>()->setCurrentIndex(1);
    vq::MaintenanceWidget& tab = *page->maintenance();
    tab.action_button(vq::MaintenanceAction::SchemaCheck)->click();
    while (tab.is_running())
        let_the_window_settle(application, 50);
    let_the_window_settle(application);
    const bool ok = save_picture(window.grab(), prefix + ".png");
    return take_check_program(application, window, tab, prefix) && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <output folder>\n", argv[0]);
        return 2;
    }
    const vq::tools::ScreenshotDataRoot data_root(QString::fromLocal8Bit(argv[1]));
    int qt_argc = 1;
    vq::VorlaquinteApplication application(qt_argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    QDir().mkpath(data_root.path() + "/source");
    QDir().mkpath(data_root.path() + "/organized");
    vq::database_manager().initialize_database();
    vq::database_manager().connection().exec_script(
        QStringLiteral("DROP INDEX ix_playback_queue_items_file_path;"
                       "DROP INDEX ix_playback_queue_items_file_path_active;"
                       "DROP INDEX ix_playback_queue_items_status_position;"));
    bool ok = true;
    for (const char* theme : {"dark", "light"}) {
        const vq::Json settings = {
            {"theme", theme},
            {"midi_source_root", (data_root.path() + "/source").toStdString()},
            {"organized_library_output_root", (data_root.path() + "/organized").toStdString()},
            {"setup_completed", true}};
        ok = take(application, settings, out + "/maintenance-" + theme) && ok;
    }
    return ok ? 0 : 1;
}
