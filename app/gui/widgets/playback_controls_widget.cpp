/*
 * Builds a row of three symbol buttons that forward their clicks to the callbacks given at
 * construction. The constructor stores the callbacks, text keys and platform capabilities, then
 * creates the buttons, and only then applies texts and enabled states, since both steps use the
 * buttons and the capabilities. Pause depends on the platform: where a process cannot be paused,
 * its button stays disabled and its tooltip carries a different text.
 */
#include "app/gui/widgets/playback_controls_widget.h"

#include "app/core/guard.h"
#include "app/shell/language_service.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>

namespace vq {

namespace {
const QString PLAY_SYMBOL = QStringLiteral("\u25B6");  // ▶
const QString PAUSE_SYMBOL = QStringLiteral("\u2161"); // Ⅱ, Roman numeral two
const QString STOP_SYMBOL = QStringLiteral("\u25A0");  // ■
} // namespace

PlaybackControlsWidget::PlaybackControlsWidget(Callback play_callback, Callback pause_callback,
                                               Callback stop_callback, QString play_text_key,
                                               QString play_tooltip_key, QString pause_text_key,
                                               QString pause_tooltip_key, QString stop_text_key,
                                               QString stop_tooltip_key, QWidget* parent)
    : QWidget(parent), play_callback_(std::move(play_callback)),
      pause_callback_(std::move(pause_callback)), stop_callback_(std::move(stop_callback)),
      play_text_key_(std::move(play_text_key)), play_tooltip_key_(std::move(play_tooltip_key)),
      pause_text_key_(std::move(pause_text_key)), pause_tooltip_key_(std::move(pause_tooltip_key)),
      stop_text_key_(std::move(stop_text_key)), stop_tooltip_key_(std::move(stop_tooltip_key)),
      capabilities_(get_platform_capabilities()) {
    play_button = make_button(QStringLiteral("play"), play_callback_);
    pause_button = make_button(QStringLiteral("pause"), pause_callback_);
    stop_button = make_button(QStringLiteral("stop"), stop_callback_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QPushButton* button : {play_button, pause_button, stop_button})
        layout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    retranslate_ui();
    set_playback_enabled(true);
}

// `callback` must be one of the widget's own members, as the constructor passes: the connected
// lambda keeps referring to it after this method returns and does not copy it. An empty callback
// makes the click do nothing.
QPushButton* PlaybackControlsWidget::make_button(const QString& role, const Callback& callback) {
    auto* button = new QPushButton(this);
    // The three buttons later share one object name; this property tells them apart.
    button->setProperty("playbackRole", role);
    connect(button, &QPushButton::clicked, this, [&callback] {
        guarded("playback control", [&callback] {
            if (callback)
                callback();
        });
    });
    return button;
}

void PlaybackControlsWidget::apply_look(QPushButton* button, const QString& symbol) {
    // The `#PlaybackControlButton` rules of the theme sheet find the buttons by this name.
    button->setObjectName(QStringLiteral("PlaybackControlButton"));
    button->setText(symbol);
    button->setIcon(QIcon());
    button->setIconSize(QSize(0, 0));
    QFont font = button->font();
    font.setBold(true);
    font.setPointSize(18);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With the fixed policy a button takes its preferred size within these bounds: a preferred
    // width of 60 becomes 48, one of 30 becomes 44.
    button->setMinimumSize(44, 38);
    button->setMaximumSize(48, 42);
}

void PlaybackControlsWidget::retranslate_ui() {
    apply_look(play_button, PLAY_SYMBOL);
    apply_look(pause_button, PAUSE_SYMBOL);
    apply_look(stop_button, STOP_SYMBOL);
    // The button shows only a symbol, so the translated text is given to assistive tools as its
    // accessible name.
    play_button->setAccessibleName(t(play_text_key_));
    play_button->setToolTip(t(play_tooltip_key_));
    pause_button->setAccessibleName(t(pause_text_key_));
    pause_button->setToolTip(capabilities_.supports_process_pause_resume
                                 ? t(pause_tooltip_key_)
                                 : pause_unavailable_tooltip_for(capabilities_.platform_id));
    stop_button->setAccessibleName(t(stop_text_key_));
    stop_button->setToolTip(t(stop_tooltip_key_));
}

void PlaybackControlsWidget::set_playback_enabled(bool enabled) {
    play_button->setEnabled(enabled);
    stop_button->setEnabled(enabled);
    // Pause needs both conditions: enabling playback on a platform without pause support leaves
    // this button disabled while play and stop work.
    pause_button->setEnabled(enabled && capabilities_.supports_process_pause_resume);
}

} // namespace vq
