#pragma once

#include "app/gui/shell/file_dialog_provider.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace vq::test {

// Answers the standard dialogs from a script given in advance and records what was asked. A
// dialog without an answer fails the test and counts as cancelled. Installed for its lifetime;
// the shared test main keeps one without answers installed, so no test opens a real dialog.
class ScriptedDialogs : public FileDialogProvider {
public:
    struct Request {
        QString kind; // "folder", "file", "files", "save" or "text"
        QString title;
        QString start_folder;
        QString filter;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The answer to the next dialog; an empty text is a cancel (for a text input too).
    void answer(const QString& chosen) { answers_.push_back({chosen}); }
    // The answer to the next multi-file dialog; an empty list is a cancel.
    void answer_files(const QStringList& chosen) { answers_.push_back(chosen); }
    const std::vector<Request>& requests() const { return requests_; }

    QString get_existing_directory(QWidget* parent, const QString& title,
                                   const QString& start_folder) override;
    QString get_open_file_name(QWidget* parent, const QString& title, const QString& start_folder,
                               const QString& filter) override;
    QStringList get_open_file_names(QWidget* parent, const QString& title,
                                    const QString& start_folder, const QString& filter) override;
    QString get_save_file_name(QWidget* parent, const QString& title, const QString& proposed_path,
                               const QString& filter) override;
    // A request's start_folder is the proposed text, its filter the label.
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& proposed) override;

private:
    QStringList next_answers(Request request);
    QString next_answer(Request request);

    std::deque<QStringList> answers_;
    std::vector<Request> requests_;
    FileDialogProvider* previous_;
};

} // namespace vq::test
