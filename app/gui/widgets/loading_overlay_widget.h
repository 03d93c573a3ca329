#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace vq {

// A translucent cover over its parent with a centred message panel, shown while a page loads its
// rows. It follows the parent's size while it lives.
class LoadingOverlayWidget : public QWidget {
    Q_OBJECT

public:
    // `parent` is required: the overlay covers it.
    explicit LoadingOverlayWidget(QWidget* parent);

    void show_loading(const QString& message);
    void hide_loading();
    QString message() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cover_parent();

    QLabel* message_label_;
};

} // namespace vq
