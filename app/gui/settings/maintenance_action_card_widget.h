#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace vq {

class ContextHelpButton;
class FlowLayout;

// One card of the maintenance tab: a title with its help button and a summary on the left, the
// card's action buttons on the right. Its look is its own and the same in both themes.
class MaintenanceActionCardWidget : public QFrame {
    Q_OBJECT

public:
    explicit MaintenanceActionCardWidget(QWidget* parent = nullptr);

    void set_text(const QString& title, const QString& summary, const QString& help_title,
                  const QString& help_message);
    // The button calls `callback` when clicked; its text and tooltip are the caller's to set.
    QPushButton* add_action_button(std::function<void()> callback, int minimum_width = 132,
                                   int maximum_width = 240);
    void set_actions_enabled(bool enabled);

    const QList<QPushButton*>& buttons() const { return buttons_; }
    QLabel* title_label() const { return title_; }
    QLabel* summary_label() const { return summary_; }
    ContextHelpButton* help_button() const { return help_; }

private:
    QLabel* title_;
    QLabel* summary_;
    ContextHelpButton* help_;
    FlowLayout* button_row_;
    QList<QPushButton*> buttons_;
};

} // namespace vq
