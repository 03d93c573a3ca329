#include "app/core/json_text.h"
#include "app/core/placeholder_text.h"
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/shell/main_window.h"
#include "app/shell/language_service.h"
#include "support/core/test_environment.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace vq;

namespace {

QSet<QString> texts_of(const QString& code) {
    QSet<QString> texts;
    const Json data =
        read_json_file(program_language_folder() + QStringLiteral("/") + code + ".json");
    for (auto it = data.begin(); it != data.end(); ++it)
        texts.insert(json_string(it.value()));
    return texts;
}

QStringList page_titles(const MainWindow& window) {
    QStringList titles;
    for (const QLabel* label : window.findChildren<QLabel*>(QStringLiteral("PageTitle")))
        titles << label->text();
    return titles;
}

} // namespace

// The real pages, switched to each release language without a restart: every page title is a
// text of that language, and switching back gives the English titles again.
TEST(ReleaseLanguages, EveryPageFollowsALanguageChangeAtOnce) {
    vq::test::TestEnvironment env(true);
    database_manager().initialize_database();
    MainWindow window(window_pages());
    const QStringList english = page_titles(window);
    ASSERT_GE(english.size(), 10);
    for (const char* code : {"de", "fr", "es", "nl"}) {
        SCOPED_TRACE(code);
        language_service().set_language(QString::fromLatin1(code));
        window.retranslate_ui();
        const QSet<QString> texts = texts_of(QString::fromLatin1(code));
        const QStringList titles = page_titles(window);
        ASSERT_EQ(titles.size(), english.size());
        int changed = 0;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            EXPECT_TRUE(texts.contains(titles[i])) << titles[i].toStdString();
            changed += titles[i] != english[i];
        }
        EXPECT_GT(changed, english.size() / 2);
    }
    language_service().set_language(QStringLiteral("en"));
    window.retranslate_ui();
    EXPECT_EQ(page_titles(window), english);
}

// A language chosen in the settings also reaches Qt's own texts: a confirmation asks with the
// language's Yes and No, and English gives them back.
TEST(ReleaseLanguages, QtsOwnDialogButtonsFollowTheLanguage) {
    vq::test::TestEnvironment env(true);
    database_manager().initialize_database();
    MainWindow window(window_pages());
    const auto yes_text = [] {
        QMessageBox box(QMessageBox::Question, {}, {}, QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text();
    };
    const QString english = yes_text();
    Json settings = window.settings();
    settings["language"] = "de";
    window.on_settings_changed(settings);
    EXPECT_EQ(yes_text(), QStringLiteral("&Ja"));
    settings["language"] = "en";
    window.on_settings_changed(settings);
    EXPECT_EQ(yes_text(), english);
}

// Every text of every release language, with each of its numbers 1, names things in the
// singular: no plural noun follows a 1, directly or after one word ("1 verified sources").
TEST(ReleaseLanguages, ACountOfOneTakesTheSingular) {
    const std::pair<const char*, const char*> plurals[] = {
        {"en", "files|entries|rows|disks|images|copies|approvals|sources|corrections|candidates|"
               "removals|additions|actions|bytes|issues|records|items"},
        {"de", "Dateien|Einträge|Zeilen|Disketten|Disketten-Images|Kopien|Freigaben|Quellen|"
               "Korrekturen|Kandidaten|Bytes|Favoriten|Quelldateien|Archivdateien|Korbeinträge"},
        {"fr", "fichiers|entrées|lignes|disquettes|images|copies|validations|sources|"
               "corrections|candidats|octets|suppressions|ajouts|actions"},
        {"es", "archivos|entradas|filas|discos|imágenes|copias|aprobaciones|orígenes|"
               "correcciones|candidatos|eliminaciones|adiciones|acciones"},
        {"nl", "bestanden|items|rijen|diskettes|kopieën|goedkeuringen|bronnen|correcties|"
               "kandidaten|verwijderingen|toevoegingen|kopieeracties|favorieten"},
    };
    vq::test::TestEnvironment env;
    for (const auto& [code, nouns] : plurals) {
        SCOPED_TRACE(code);
        const QRegularExpression plural_after_one(
            QStringLiteral(R"((^|[^\d,.])1 ([\p{L}-]+ )?(%1)(?=[\s.,;:)!?…]|$))")
                .arg(QString::fromUtf8(nouns)),
            QRegularExpression::UseUnicodePropertiesOption);
        const Json data = read_json_file(program_language_folder() + QStringLiteral("/") +
                                         QLatin1String(code) + ".json");
        int checked = 0;
        for (auto it = data.begin(); it != data.end(); ++it) {
            const QString text = json_string(it.value());
            QVariantMap ones;
            for (const QString& name : extract_placeholders(text))
                ones.insert(name, 1);
            if (ones.isEmpty() || ones.contains(INVALID_FORMAT_MARKER.toString()))
                continue;
            const QString filled = fill_placeholders(text, ones);
            EXPECT_FALSE(plural_after_one.match(filled).hasMatch())
                << it.key() << ": " << filled.toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}
