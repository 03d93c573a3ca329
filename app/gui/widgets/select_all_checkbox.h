#pragma once

#include <QCheckBox>
#include <QString>
#include <functional>

namespace vq {

// The select-all box above a table with tick boxes. It shows three states, but a click only
// toggles between checked and unchecked: the partial state is set by the program alone.
class SelectAllCheckbox : public QCheckBox {
    Q_OBJECT

public:
    // `on_change`, when given, is connected to checked_changed.
    explicit SelectAllCheckbox(std::function<void(bool)> on_change = {}, QWidget* parent = nullptr);

    void retranslate_ui(
        const QString& text_key = QStringLiteral("table_actions.select_all_visible_checkbox"),
        const QString& tooltip_key =
            QStringLiteral("table_actions.select_all_visible_checkbox.tooltip"));
    // Set without any signal, Qt's or checked_changed.
    void set_check_state_without_signal(Qt::CheckState state);
    void set_checked_without_signal(bool checked);

signals:
    // After every state change that is not blocked: true exactly for the checked state.
    void checked_changed(bool checked);

protected:
    void nextCheckState() override;
};

} // namespace vq
