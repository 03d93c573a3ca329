#pragma once

#include "app/gui/shell/dialog_provider.h"

#include <QString>
#include <memory>
#include <vector>

namespace vq::test {

struct ShownMessage {
    QString kind; // "warning" or "critical"
    QString title;
    QString text;
};

// Records every message box instead of showing it, for the life of the scope.
class DialogRecorder {
public:
    DialogRecorder() { set_dialog_provider_for_tests(std::make_unique<Provider>(shown)); }
    ~DialogRecorder() { set_dialog_provider_for_tests(nullptr); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    std::vector<ShownMessage> shown;

private:
    class Provider : public DialogProvider {
    public:
        explicit Provider(std::vector<ShownMessage>& shown) : shown_(shown) {}
        void show_warning(QWidget*, const QString& title, const QString& text) override {
            shown_.push_back({QStringLiteral("warning"), title, text});
        }
        void show_critical(QWidget*, const QString& title, const QString& text) override {
            shown_.push_back({QStringLiteral("critical"), title, text});
        }

    private:
        std::vector<ShownMessage>& shown_;
    };
};

} // namespace vq::test
