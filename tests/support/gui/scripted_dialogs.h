#pragma once

#include "app/gui/shell/file_dialog_provider.h"

#include <QString>
#include <deque>
#include <vector>

namespace vq::test {

// Answers the standard dialogs from a script given in advance and records what was asked. A
// dialog without an answer fails the test and counts as cancelled. Installed for its lifetime;
// the shared test main keeps one without answers installed, so no test opens a real dialog.
class ScriptedDialogs : public FileDialogProvider {
public:
    struct Request {
        QString kind; // "folder" or "file"
        QString title;
        QString start_folder;
        QString filter;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The answer to the next dialog; an empty text is a cancel.
    void answer(const QString& chosen) { answers_.push_back(chosen); }
    const std::vector<Request>& requests() const { return requests_; }

    QString get_existing_directory(QWidget* parent, const QString& title,
                                   const QString& start_folder) override;
    QString get_open_file_name(QWidget* parent, const QString& title, const QString& start_folder,
                               const QString& filter) override;

private:
    QString next_answer(Request request);

    std::deque<QString> answers_;
    std::vector<Request> requests_;
    FileDialogProvider* previous_;
};

} // namespace vq::test
