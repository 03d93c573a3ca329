/*
 * Keeps the text key and its placeholder values as dynamic properties on the label itself, so
 * retranslate_labels() can find and rebuild such texts without a separate registry.
 */
#include "app/gui/widgets/translated_text.h"

#include "app/shell/language_service.h"

#include <QLabel>
#include <QPushButton>

namespace vq {

namespace {

constexpr const char* KEY_PROPERTY = "vq_text_key";
constexpr const char* VALUES_PROPERTY = "vq_text_values";

} // namespace

void set_translated_text(QLabel* label, const QString& key, const QVariantMap& values) {
    label->setProperty(KEY_PROPERTY, key);
    label->setProperty(VALUES_PROPERTY, values);
    label->setText(t(key, values));
}

void set_untranslated_text(QLabel* label, const QString& text) {
    // An invalid QVariant removes a dynamic property. Were the old key left in place, the next
    // language change would replace this text with the earlier interface text.
    label->setProperty(KEY_PROPERTY, QVariant());
    label->setProperty(VALUES_PROPERTY, QVariant());
    label->setText(text);
}

QStringList translated_texts(std::span<const char* const> keys) {
    QStringList texts;
    for (const char* key : keys)
        texts << t(QString::fromLatin1(key));
    return texts;
}

void set_button_texts(QPushButton* button, const QString& key) {
    button->setText(t(key));
    button->setToolTip(t(key + QStringLiteral(".tooltip")));
}

void retranslate_labels(QWidget* root) {
    // The search covers all levels below the root but not the root itself; labels without a stored
    // key are left alone.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const QString key = label->property(KEY_PROPERTY).toString();
        if (!key.isEmpty())
            label->setText(t(key, label->property(VALUES_PROPERTY).toMap()));
    }
}

} // namespace vq
