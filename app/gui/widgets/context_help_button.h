#pragma once

#include <QPushButton>
#include <QString>

namespace vq {

// The small round "?" button beside a field; its tooltip explains the field. Pages construct it
// with empty texts and fill them in retranslate_ui, so the help follows the interface language.
class ContextHelpButton : public QPushButton {
    Q_OBJECT

public:
    explicit ContextHelpButton(const QString& title = {}, const QString& message = {},
                               QWidget* parent = nullptr);

    const QString& help_title() const { return help_title_; }
    const QString& help_message() const { return help_message_; }
    // Replaces both texts and rebuilds the tooltip at once.
    void set_help_text(const QString& title, const QString& message);

private:
    QString help_title_;
    QString help_message_;
};

} // namespace vq
