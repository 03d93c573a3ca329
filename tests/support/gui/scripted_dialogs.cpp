/*
 * Stands in for the file and text dialogs: each call is recorded as a request and answered at once
 * from a queue. All kinds of dialog share that queue, so answers must be queued in the order in
 * which the dialogs will open. An empty answer plays the part of a cancelled dialog. A dialog with
 * no answer left fails the test and also returns as cancelled, so nothing waits for a user.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

namespace vq::test {

ScriptedDialogs::ScriptedDialogs() : previous_(install_file_dialog_provider_for_tests(this)) {}

// Putting the previous provider back lets scopes nest, such as a test's own script inside one that
// lasts for the whole run; they must end in reverse order.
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

QStringList ScriptedDialogs::get_open_file_names(QWidget*, const QString& title,
                                                 const QString& start_folder,
                                                 const QString& filter) {
    return next_answers({QStringLiteral("files"), title, start_folder, filter});
}

QString ScriptedDialogs::get_save_file_name(QWidget*, const QString& title,
                                            const QString& proposed_path, const QString& filter) {
    return next_answer({QStringLiteral("save"), title, proposed_path, filter});
}

std::optional<QString> ScriptedDialogs::get_text(QWidget*, const QString& title,
                                                 const QString& label, const QString& proposed) {
    // The request has no field of its own for the label, so it is kept in the place of the filter.
    // Accepting an empty text cannot be scripted, since that counts as cancelled.
    QString text = next_answer({QStringLiteral("text"), title, proposed, label});
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QStringList ScriptedDialogs::next_answers(Request request) {
    // Recorded before the queue is checked, so an unanswered dialog also shows up among the
    // requests. `request` is moved from here, which is why the message reads requests_.back().
    requests_.push_back(std::move(request));
    if (answers_.empty()) {
        ADD_FAILURE() << "a " << requests_.back().kind.toStdString()
                      << " dialog was opened without an answer: "
                      << requests_.back().title.toStdString();
        return {};
    }
    QStringList chosen = answers_.front();
    answers_.pop_front();
    return chosen;
}

QString ScriptedDialogs::next_answer(Request request) {
    const QStringList chosen = next_answers(std::move(request));
    // Only the first path of an answer is used; further ones are dropped with it.
    return chosen.isEmpty() ? QString() : chosen.front();
}

} // namespace vq::test
