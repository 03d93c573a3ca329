/*
 * Switches the program's own language first, then makes Qt's translator follow the language the
 * service reports as selected.
 */
#include "app/gui/shell/interface_language.h"

#include "app/shell/language_service.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace vq {

void select_interface_language(const QString& code) {
    language_service().set_language(code);
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // The application owns the translator; the pointer turns null when it is deleted.
    static QPointer<QTranslator> qt_texts;
    if (!qt_texts)
        qt_texts = new QTranslator(application);
    // Removed before the load, so that selecting English leaves no Qt translation installed.
    QCoreApplication::removeTranslator(qt_texts);
    // The selected language, which is English when the chosen one could not be loaded.
    const QString selected = language_service().language_code();
    if (selected != QLatin1String("en") &&
        qt_texts->load(QStringLiteral("qtbase_") + selected,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt_texts);
}

} // namespace vq
