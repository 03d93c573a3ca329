#include "app/core/json_text.h"
#include "app/core/placeholder_text.h"
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/dashboard/dashboard_artist_ticker_widget.h"
#include "app/gui/dashboard/dashboard_widget.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/shell/page_entry.h"
#include "app/shell/language_service.h"
#include "support/core/test_environment.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace vq;

namespace {

Json texts_of(const QString& code) {
    return read_json_file(program_language_folder() + QStringLiteral("/") + code + ".json");
}

QSet<QString> values_of(const Json& texts) {
    QSet<QString> values;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        values.insert(json_string(it.value()));
    return values;
}

QStringList page_titles(const MainWindow& window) {
    QStringList titles;
    for (const QLabel* label : window.findChildren<QLabel*>(QStringLiteral("PageTitle")))
        titles << label->text();
    return titles;
}

// Whether `widget` shows once the page it belongs to (or the window) is shown: nothing between
// them is hidden on purpose (a loading overlay at rest, an empty box).
bool shows_with_its_page(const QWidget* widget, const MainWindow& window) {
    const auto& pages = window.all_pages();
    for (const QWidget* step = widget; step && step != &window; step = step->parentWidget()) {
        if (std::find(pages.begin(), pages.end(), step) != pages.end())
            return true;
        if (step->isHidden())
            return false;
    }
    return true;
}

// Every text the window shows or would show when its page comes into view: labels, buttons,
// group and tab titles, placeholders, table headers and the painted artist line.
QStringList shown_texts(const MainWindow& window) {
    QStringList texts;
    const auto shown = [&window](const auto* widget) {
        return shows_with_its_page(widget, window);
    };
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (shown(label))
            texts << label->text();
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (shown(button))
            texts << button->text();
    for (const QGroupBox* box : window.findChildren<QGroupBox*>())
        if (shown(box))
            texts << box->title();
    for (const QTabBar* bar : window.findChildren<QTabBar*>())
        for (int i = 0; shown(bar) && i < bar->count(); ++i)
            texts << bar->tabText(i);
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>())
        if (shown(edit))
            texts << edit->placeholderText();
    for (const QTableView* table : window.findChildren<QTableView*>())
        if (const QAbstractItemModel* model = table->model(); model && shown(table))
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->headerData(column, Qt::Horizontal).toString();
    for (const DashboardArtistTickerWidget* ticker :
         window.findChildren<DashboardArtistTickerWidget*>())
        texts << ticker->full_text().section(QStringLiteral("  "), 0, 0);
    texts.removeAll(QString());
    return texts;
}

// A text with placeholders as a pattern of the whole text, or none where its fixed words are too
// few to tell it from other texts.
std::optional<QRegularExpression> pattern_of(const QString& text) {
    static const QRegularExpression PLACEHOLDER(QStringLiteral("\\{[a-z_]+\\}"));
    const QStringList fixed = text.split(PLACEHOLDER);
    if (fixed.size() < 2 || fixed.join(QString()).trimmed().size() < 6)
        return std::nullopt;
    QStringList escaped;
    for (const QString& part : fixed)
        escaped << QRegularExpression::escape(part);
    return QRegularExpression(QStringLiteral("^") + escaped.join(QStringLiteral(".*")) +
                                  QStringLiteral("$"),
                              QRegularExpression::DotMatchesEverythingOption);
}

// Texts of the window that are English texts whose words differ in `code`: texts that did not
// follow the change to that language.
QStringList english_leftovers(const MainWindow& window, const Json& english, const QString& code) {
    const Json other = texts_of(code);
    const QSet<QString> other_values = values_of(other);
    QSet<QString> english_only;
    std::vector<QRegularExpression> english_patterns;
    for (auto it = english.begin(); it != english.end(); ++it) {
        const QString text = json_string(it.value());
        const auto translated = other.find(it.key());
        if (translated == other.end() || json_string(*translated) == text ||
            other_values.contains(text))
            continue;
        if (const auto pattern = pattern_of(text))
            english_patterns.push_back(*pattern);
        else
            english_only.insert(text);
    }
    QStringList leftovers;
    for (const QString& text : shown_texts(window)) {
        if (other_values.contains(text))
            continue;
        if (english_only.contains(text) ||
            std::any_of(
                english_patterns.begin(), english_patterns.end(),
                [&](const QRegularExpression& pattern) { return pattern.match(text).hasMatch(); }))
            leftovers << text;
    }
    return leftovers;
}

} // namespace

// The real pages, shown and filled, switched to each release language without a restart: every
// page title is a text of that language, no English text stays behind anywhere (the dashboard's
// figures and status line included), and switching back gives the English titles again.
TEST(ReleaseLanguages, EveryPageFollowsALanguageChangeAtOnce) {
    vq::test::TestEnvironment env(true);
    database_manager().initialize_database();
    MainWindow window(window_pages());
    window.show();
    auto* dashboard = window.findChild<DashboardWidget*>();
    QSignalSpy refreshed(dashboard, &DashboardWidget::refresh_finished);
    ASSERT_TRUE(refreshed.wait(5000));
    for (QStringView key : PAGE_KEYS) {
        window.select_page_by_key(key.toString());
        QTest::qWait(80);
    }
    const QStringList english = page_titles(window);
    ASSERT_GE(english.size(), 10);
    const Json english_texts = texts_of(QStringLiteral("en"));
    for (const char* code : {"de", "fr", "es", "nl"}) {
        SCOPED_TRACE(code);
        language_service().set_language(QString::fromLatin1(code));
        window.retranslate_ui();
        const QSet<QString> texts = values_of(texts_of(QString::fromLatin1(code)));
        const QStringList titles = page_titles(window);
        ASSERT_EQ(titles.size(), english.size());
        int changed = 0;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            EXPECT_TRUE(texts.contains(titles[i])) << titles[i].toStdString();
            changed += titles[i] != english[i];
        }
        EXPECT_GT(changed, english.size() / 2);
        EXPECT_EQ(english_leftovers(window, english_texts, QString::fromLatin1(code)),
                  QStringList());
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
