/*
 * Shows warnings, errors, questions and text prompts as modal Qt dialogs behind one replaceable
 * provider. Callers fetch it through dialog_provider, and the message boxes of the Qt provider all
 * come from make_message_box. A single slot owns the provider, so replacing it destroys the old
 * one and ends the life of references fetched earlier.
 */
#include "app/gui/shell/dialog_provider.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace vq {

namespace {

// Created on first use and returned by reference, so that the test setter can assign to it.
std::unique_ptr<DialogProvider>& provider_slot() {
    static std::unique_ptr<DialogProvider> provider = std::make_unique<QtDialogProvider>();
    return provider;
}

void show_message_box(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                      const QString& text) {
    // The temporary owner lives until the end of this statement, so the box outlasts its exec.
    make_message_box(icon, parent, title, text)->exec();
}

} // namespace

std::unique_ptr<QMessageBox> make_message_box(QMessageBox::Icon icon, QWidget* parent,
                                              const QString& title, const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::Ok, parent);
    // With the default format, Qt would treat a text that looks like HTML as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void QtDialogProvider::show_warning(QWidget* parent, const QString& title, const QString& text) {
    show_message_box(QMessageBox::Warning, parent, title, text);
}

void QtDialogProvider::show_critical(QWidget* parent, const QString& title, const QString& text) {
    show_message_box(QMessageBox::Critical, parent, title, text);
}

bool QtDialogProvider::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    auto box = make_message_box(QMessageBox::Question, parent, title, text);
    // Replaces the Ok button that make_message_box sets.
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogProvider::get_text(QWidget* parent, const QString& title,
                                                  const QString& label, const QString& initial) {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &accepted);
    // An accepted empty text is still a value; only cancelling gives none.
    return accepted ? std::optional(text) : std::nullopt;
}

DialogProvider& dialog_provider() {
    return *provider_slot();
}

void set_dialog_provider_for_tests(std::unique_ptr<DialogProvider> provider) {
    // A null argument becomes a new Qt provider, so the slot stays filled and dialog_provider can
    // dereference it unchecked.
    provider_slot() = provider ? std::move(provider) : std::make_unique<QtDialogProvider>();
}

} // namespace vq
