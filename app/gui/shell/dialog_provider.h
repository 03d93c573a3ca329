#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

// Message boxes go through one provider so that tests answer them in advance and never open a
// real modal dialog.
namespace vq {

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual void show_warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_critical(QWidget* parent, const QString& title, const QString& text) = 0;
    // A Yes/No question whose default answer is No; true only for Yes.
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    // A one-line text input prefilled with `initial`; none when cancelled.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title,
                                            const QString& label, const QString& initial) = 0;
};

// The message boxes of Qt; their texts are shown as plain text, since error messages carry
// paths and names from outside.
class QtDialogProvider : public DialogProvider {
public:
    void show_warning(QWidget* parent, const QString& title, const QString& text) override;
    void show_critical(QWidget* parent, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial) override;
};

// A box of the Qt provider, not yet shown.
std::unique_ptr<QMessageBox> make_message_box(QMessageBox::Icon icon, QWidget* parent,
                                              const QString& title, const QString& text);

DialogProvider& dialog_provider();
// Installs a provider of the test's own; nullptr goes back to the Qt one.
void set_dialog_provider_for_tests(std::unique_ptr<DialogProvider> provider);

} // namespace vq
