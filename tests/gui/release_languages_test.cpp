#include "app/core/json_text.h"
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/shell/main_window.h"
#include "app/shell/language_service.h"
#include "support/core/test_environment.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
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
