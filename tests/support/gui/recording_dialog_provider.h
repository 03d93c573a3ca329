#pragma once

#include "app/gui/shell/dialog_provider.h"

#include <QString>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace vq::test {

struct ShownMessage {
    QString kind; // "warning", "critical", "question" or "text"
    QString title;
    QString text;
};

// Records every message box instead of showing it, for the life of the scope. Questions and text
// inputs take the answers given in advance, in order; one without an answer fails the test and
// counts as No or cancelled.
class DialogRecorder {
public:
    DialogRecorder() {
        set_dialog_provider_for_tests(
            std::make_unique<Provider>(shown, yes_no_answers, text_answers));
    }
    ~DialogRecorder() { set_dialog_provider_for_tests(nullptr); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    std::vector<ShownMessage> shown;
    std::deque<bool> yes_no_answers;
    // None answers by cancelling.
    std::deque<std::optional<QString>> text_answers;

private:
    class Provider : public DialogProvider {
    public:
        Provider(std::vector<ShownMessage>& shown, std::deque<bool>& yes_no,
                 std::deque<std::optional<QString>>& texts)
            : shown_(shown), yes_no_(yes_no), texts_(texts) {}
        void show_warning(QWidget*, const QString& title, const QString& text) override {
            shown_.push_back({QStringLiteral("warning"), title, text});
        }
        void show_critical(QWidget*, const QString& title, const QString& text) override {
            shown_.push_back({QStringLiteral("critical"), title, text});
        }
        bool ask_yes_no(QWidget*, const QString& title, const QString& text) override {
            shown_.push_back({QStringLiteral("question"), title, text});
            if (yes_no_.empty()) {
                ADD_FAILURE() << "unanswered question: " << text.toStdString();
                return false;
            }
            const bool answer = yes_no_.front();
            yes_no_.pop_front();
            return answer;
        }
        std::optional<QString> get_text(QWidget*, const QString& title, const QString& label,
                                        const QString&) override {
            shown_.push_back({QStringLiteral("text"), title, label});
            if (texts_.empty()) {
                ADD_FAILURE() << "unanswered text input: " << label.toStdString();
                return std::nullopt;
            }
            // The answer is taken apart and built again: copying the optional itself trips
            // GCC 12's maybe-uninitialized false positive in optimized builds.
            const bool cancelled = !texts_.front().has_value();
            const QString answer = texts_.front().value_or(QString());
            texts_.pop_front();
            if (cancelled)
                return std::nullopt;
            return answer;
        }

    private:
        std::vector<ShownMessage>& shown_;
        std::deque<bool>& yes_no_;
        std::deque<std::optional<QString>>& texts_;
    };
};

} // namespace vq::test
