#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <span>

class QLabel;
class QPushButton;
class QWidget;

namespace vq {

// Shows the interface text of `key` in `label` and remembers the key and its placeholders, so
// that `retranslate_labels` can show it again in another language.
void set_translated_text(QLabel* label, const QString& key, const QVariantMap& values = {});
// Shows a text that is not an interface text (a file's value, a service's message); it stays as
// it is when the language changes.
void set_untranslated_text(QLabel* label, const QString& text);
// The interface texts of `keys`, in their order.
QStringList translated_texts(std::span<const char* const> keys);
// Shows the interface text of `key` on `button`, and that of `key` + ".tooltip" as its tooltip.
void set_button_texts(QPushButton* button, const QString& key);
// Sets every label below `root` that shows an interface text again in the present language.
void retranslate_labels(QWidget* root);

} // namespace vq
