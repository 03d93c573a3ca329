#pragma once

#include "app/playback/platform_capability_service.h"

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

namespace vq {

// The play, pause and stop symbol buttons that pages put beside their tables. Each button calls
// the page's callback; the page decides what to play. Pause is offered only where the platform
// can pause a running playback.
class PlaybackControlsWidget : public QWidget {
    Q_OBJECT

public:
    using Callback = std::function<void()>;

    PlaybackControlsWidget(Callback play_callback, Callback pause_callback, Callback stop_callback,
                           QString play_text_key, QString play_tooltip_key, QString pause_text_key,
                           QString pause_tooltip_key, QString stop_text_key,
                           QString stop_tooltip_key, QWidget* parent = nullptr);

    // Accessible names and tooltips from the interface texts; symbols and look again. Leaves
    // every button's enabled state as it is.
    void retranslate_ui();
    // Play and stop follow `enabled`; pause also needs a platform that can pause.
    void set_playback_enabled(bool enabled);

    QPushButton* play_button;
    QPushButton* pause_button;
    QPushButton* stop_button;

private:
    QPushButton* make_button(const QString& role, const Callback& callback);
    void apply_look(QPushButton* button, const QString& symbol);

    Callback play_callback_;
    Callback pause_callback_;
    Callback stop_callback_;
    QString play_text_key_;
    QString play_tooltip_key_;
    QString pause_text_key_;
    QString pause_tooltip_key_;
    QString stop_text_key_;
    QString stop_tooltip_key_;
    PlatformCapabilities capabilities_;
};

} // namespace vq
