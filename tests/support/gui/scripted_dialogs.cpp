#include "scripted_dialogs.h"

#include <gtest/gtest.h>

namespace vq::test {

ScriptedDialogs::ScriptedDialogs() : previous_(install_file_dialog_provider_for_tests(this)) {}

ScriptedDialogs::~ScriptedDialogs() {
    install_file_dialog_provider_for_tests(previous_);
}

QString ScriptedDialogs::get_existing_directory(QWidget*, const QString& title,
                                                const QString& start_folder) {
    return next_answer({QStringLiteral("folder"), title, start_folder, {}});
}

QString ScriptedDialogs::get_open_file_name(QWidget*, const QString& title,
                                            const QString& start_folder, const QString& filter) {
    return next_answer({QStringLiteral("file"), title, start_folder, filter});
}

QString ScriptedDialogs::next_answer(Request request) {
    requests_.push_back(std::move(request));
    if (answers_.empty()) {
        ADD_FAILURE() << "a " << requests_.back().kind.toStdString()
                      << " dialog was opened without an answer: "
                      << requests_.back().title.toStdString();
        return {};
    }
    QString chosen = answers_.front();
    answers_.pop_front();
    return chosen;
}

} // namespace vq::test
