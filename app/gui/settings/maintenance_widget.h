#pragma once

#include "app/core/json_text.h"
#include "app/gui/settings/maintenance_actions.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <stop_token>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QThread;

namespace vq {

class DatabaseManager;
class MaintenanceActionCardWidget;
class StatusBannerWidget;

// The eight actions of the maintenance tab, in the order of their buttons.
enum class MaintenanceAction {
    SchemaCheck,
    SchemaRepair,
    HealthCheck,
    LanguageValidation,
    NamePreview,
    RenamePlan,
    RenamePlanExport,
    ArchivePreview,
};

// The maintenance tab of the settings page: four cards of actions, one report pane and a status
// line. An action runs on a worker thread; while it runs every button is disabled.
class MaintenanceWidget : public QWidget {
    Q_OBJECT

public:
    MaintenanceWidget(const Json& settings, DatabaseManager& database, QWidget* parent = nullptr);
    // Stops a running check program and waits for the action's thread, a child of the tab.
    ~MaintenanceWidget() override;

    void update_settings(const Json& settings) { settings_ = settings; }
    const Json& settings() const { return settings_; }
    void retranslate_ui();

    // From the start of an action until its thread has ended.
    bool is_running() const { return running_; }
    QPushButton* action_button(MaintenanceAction action) const;
    const std::array<MaintenanceActionCardWidget*, 4>& cards() const { return cards_; }

    // Replaces the two check programs' runs, so that a test can give them a short time-out.
    void set_check_program_runners_for_tests(CheckProgramRunner health_check,
                                             CheckProgramRunner language_validation);

private:
    void run_action(MaintenanceAction action);
    // The trimmed setting; when it is empty, shows the warning of `warning_key` and gives false.
    bool read_required_setting(const char* key, const char* warning_key, QString& value);
    void start(MaintenanceAction action, MaintenanceActionWorker::Job job);
    void show_outcome(const MaintenanceOutcome& outcome);
    void show_status(MaintenanceOutcome::Kind kind, const QString& message);
    void set_buttons_enabled(bool enabled);

    Json settings_;
    DatabaseManager& database_;
    CheckProgramRunner run_health_check_ = run_project_health_check;
    CheckProgramRunner run_language_validation_ = run_language_validation;
    QLabel* title_;
    QLabel* description_;
    std::array<MaintenanceActionCardWidget*, 4> cards_{};
    std::array<QPushButton*, 8> buttons_{};
    QPlainTextEdit* report_;
    StatusBannerWidget* status_;
    bool running_ = false;
    QPointer<QThread> thread_;
    std::stop_source running_stop_;
};

} // namespace vq
