#pragma once

#include <QFrame>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vq {

struct NavigationButton {
    QString key;
    char32_t icon;
    QString label;
    QString tooltip;
};

struct NavigationSection {
    QString title;
    std::vector<NavigationButton> buttons;
};

// The sidebar of the main window: sections of page buttons and, at the bottom, special buttons.
// The active page's button carries the dynamic property active=true, which the themes style.
class NavigationSidebar : public QFrame {
    Q_OBJECT

public:
    explicit NavigationSidebar(std::function<void(const QString&)> on_page_selected,
                               QWidget* parent = nullptr);

    // Replaces every item of the sidebar; the active key, when remembered, is marked again.
    void set_sections(const std::vector<NavigationSection>& sections,
                      const std::vector<NavigationButton>& bottom_buttons);
    void set_active_page(const QString& page_key);
    // What a click does: mark the page, then tell the window.
    void select_page(const QString& page_key);

    const std::optional<QString>& active_page_key() const { return active_page_key_; }
    const QStringList& page_order() const { return page_order_; }
    QPushButton* button(const QString& page_key) const { return buttons_by_key_.value(page_key); }

protected:
    // The buttons' sizes are known once the window's style sheet reaches them.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clear_items();
    void fit_buttons();
    void add_button(const NavigationButton& spec, bool special);

    // Room for the scroll bar, when the buttons are taller than the sidebar.
    int scroll_bar_room() const;
    void apply_width();

    std::function<void(const QString&)> on_page_selected_;
    // The buttons scroll in a window too short for all of them.
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* layout_;
    int widest_button_ = 0;
    std::optional<QString> active_page_key_;
    QStringList page_order_;
    QHash<QString, QPushButton*> buttons_by_key_;
    QHash<QString, NavigationButton> specs_by_key_;
};

// The text of a sidebar button, after its icon: a blank and the label with every "&" doubled, so
// no character becomes a keyboard mnemonic.
QString navigation_button_text(const QString& label);

// The side of a sidebar button's icon: the glyph in its own colours within a light rim.
inline constexpr int NAVIGATION_ICON_SIZE = 18;

} // namespace vq
