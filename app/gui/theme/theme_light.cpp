#include "app/gui/theme/theme.h"

namespace vq {

// Lighter than the dark sheet on purpose: scroll bars, check indicators, focus frames and pressed
// states keep Qt's own look.
const char LIGHT_STYLESHEET[] = R"(
QMainWindow {
    background-color: #f4f7fb;
}
QWidget {
    background-color: #f4f7fb;
    color: #162033;
    font-size: 13px;
}
QLabel {
    background: transparent;
}
QToolTip {
    background-color: #ffffff;
    color: #162033;
    border: 1px solid #2f73b7;
    padding: 8px;
    font-size: 13px;
}

QTabWidget::pane {
    background-color: #ffffff;
    border: 1px solid #c9d8e7;
    border-radius: 8px;
    top: -1px;
}
QTabBar::tab {
    background-color: #ffffff;
    color: #32445a;
    border: 1px solid #c9d8e7;
    border-top-left-radius: 6px;
    border-top-right-radius: 6px;
    padding: 8px 16px;
    margin-right: 3px;
    font-weight: 700;
}
QTabBar::tab:hover {
    background-color: #e4f1ff;
    color: #102033;
}
QTabBar::tab:selected {
    background-color: #ffffff;
    color: #102033;
    border-bottom: 1px solid #ffffff;
}

QListWidget {
    background-color: #ffffff;
    alternate-background-color: #eef5fb;
    color: #102033;
    border: 1px solid #aac7e6;
    border-radius: 10px;
    padding: 8px;
    font-size: 15px;
}
QListWidget::item {
    padding: 12px;
    border-radius: 6px;
}
QListWidget::item:hover {
    background-color: #eef5fb;
}
QListWidget::item:selected {
    background-color: #d8eafc;
    color: #102033;
}

QMenu {
    background-color: #ffffff;
    color: #102033;
    border: 1px solid #2f73b7;
    border-radius: 8px;
    padding: 6px;
}
QMenu::item {
    background: transparent;
    padding: 8px 24px;
    border-radius: 5px;
}
QMenu::item:selected {
    background-color: #d8eafc;
    color: #102033;
}

QPushButton, QToolButton {
    background-color: #2f73b7;
    color: #ffffff;
    border: none;
    border-radius: 6px;
    padding: 8px 14px;
    font-weight: 700;
}
QPushButton:hover, QToolButton:hover {
    background-color: #1f5f9e;
}
QPushButton:disabled, QToolButton:disabled,
QPushButton:disabled:hover, QToolButton:disabled:hover,
QPushButton:disabled:pressed, QToolButton:disabled:pressed {
    background-color: #e4ebf3;
    color: #50657a;
    border: 1px solid #b4c6d8;
}

QLineEdit, QComboBox, QSpinBox {
    background-color: #ffffff;
    color: #102033;
    border: 1px solid #aac7e6;
    border-radius: 6px;
    padding: 8px;
}
QPlainTextEdit, QTextEdit {
    background-color: #ffffff;
    color: #162033;
    border: 1px solid #aac7e6;
    border-radius: 6px;
    padding: 8px;
    selection-background-color: #2f73b7;
    selection-color: #ffffff;
}
/* The bordered choice and number field leave their buttons to the sheet: without these rules Qt
   draws its own button frames clipped into the rounded border. */
QComboBox::drop-down {
    width: 28px;
    border: none;
}
QSpinBox::up-button, QSpinBox::down-button {
    width: 28px;
    border: none;
}
QComboBox::down-arrow {
    image: url(:/theme_images/arrow-down-light.png);
}
QComboBox::down-arrow:disabled {
    image: url(:/theme_images/arrow-down-light-disabled.png);
}
QSpinBox::up-arrow {
    image: url(:/theme_images/arrow-up-light.png);
}
QSpinBox::down-arrow {
    image: url(:/theme_images/arrow-down-light.png);
}
/* "off": the value is at that end of its range. */
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off {
    image: url(:/theme_images/arrow-up-light-disabled.png);
}
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off {
    image: url(:/theme_images/arrow-down-light-disabled.png);
}
QComboBox QAbstractItemView {
    background-color: #ffffff;
    color: #102033;
    border: 1px solid #2f73b7;
    selection-background-color: #d8eafc;
    selection-color: #102033;
}
QCheckBox {
    color: #102033;
    spacing: 8px;
}

QTableView {
    background-color: #ffffff;
    alternate-background-color: #eef5fb;
    gridline-color: #aac7e6;
    border: 1px solid #aac7e6;
}
QHeaderView::section {
    background-color: #d8eafc;
    color: #102033;
    padding: 8px;
    font-weight: 700;
    border: none;
}
QProgressBar {
    background-color: #eef5fb;
    color: #102033;
    border: 1px solid #aac7e6;
    border-radius: 6px;
    text-align: center;
}
QProgressBar::chunk {
    background-color: #2f73b7;
    border-radius: 5px;
}

QLabel#PageTitle {
    color: #102033;
    font-size: 26px;
    font-weight: 800;
    padding-top: 8px;
    padding-bottom: 8px;
}
QLabel#MetricTitle {
    color: #145ea8;
    font-size: 14px;
    font-weight: 700;
}
QLabel#MetricSubtitle {
    color: #4f6175;
    font-size: 12px;
}

QFrame#ModernSidebar {
    background-color: #eef3f8;
    border: 1px solid #c9d8e7;
    border-radius: 18px;
}
QLabel#SidebarSectionLabel {
    color: #1f6feb;
}
QFrame#SidebarSectionLine, QFrame#SidebarBottomSeparator {
    background-color: #1f6feb;
    border: none;
}
QPushButton#SidebarButton {
    background-color: #ffffff;
    color: #102033;
    border: 1px solid #bfd0e0;
    border-bottom: 2px solid #94aabd;
}
QPushButton#SidebarButton:hover {
    background-color: #e4f1ff;
    border-color: #2f73b7;
    border-bottom: 2px solid #7aa7d5;
}
QPushButton#SidebarButton:pressed {
    background-color: #d4e8fb;
    border-color: #2f73b7;
    border-top: 2px solid #7aa7d5;
    border-bottom: 1px solid #ffffff;
}
QPushButton#SidebarButton[active="true"] {
    background-color: #1f6feb;
    color: #ffffff;
    border-color: #145ea8;
    border-bottom: 2px solid #0b3d91;
}
QPushButton#SidebarButton[active="true"]:hover {
    background-color: #2c7df0;
}
QPushButton#SidebarButton[active="true"]:pressed {
    background-color: #174fa8;
}
QPushButton#SidebarButton:disabled {
    background-color: #e4ebf3;
    color: #50657a;
    border-color: #b4c6d8;
    border-bottom: 2px solid #9eb0c2;
}

QPushButton#PlaybackControlButton, QToolButton#PlaybackControlButton {
    background: transparent;
    color: #102033;
    border: 1px solid transparent;
    border-radius: 7px;
    padding: 2px;
    font-size: 20px;
    font-weight: 900;
}
QPushButton#PlaybackControlButton:hover, QToolButton#PlaybackControlButton:hover {
    background-color: #e4f1ff;
    border-color: #7aa7d5;
}
QPushButton#PlaybackControlButton:pressed, QToolButton#PlaybackControlButton:pressed {
    background-color: #d4e8fb;
    border-color: #2f73b7;
}
QPushButton#PlaybackControlButton:disabled, QToolButton#PlaybackControlButton:disabled {
    background: transparent;
    color: #50657a;
    border-color: transparent;
}

QWidget#DashboardContent {
    background-color: #f4f7fb;
}
QFrame#DashboardHero {
    background-color: #ffffff;
    border: 1px solid #2f73b7;
    border-radius: 18px;
    margin-bottom: 2px;
}
QWidget#DashboardHeroTextPanel, QWidget#DashboardHeroRightPanel {
    background: transparent;
}
QLabel#DashboardHeroEyebrow {
    color: #145ea8;
    font-size: 13px;
    font-weight: 800;
    letter-spacing: 1px;
    text-transform: uppercase;
}
QLabel#DashboardHeroTitle {
    color: #102033;
    font-size: 32px;
    font-weight: 950;
}
QLabel#DashboardHeroSubtitle {
    color: #4f6175;
    font-size: 15px;
    line-height: 1.4;
}
QLabel#DashboardHeroLogo {
    background: transparent;
}
QLabel#DashboardSectionTitle {
    color: #102033;
    font-size: 20px;
    font-weight: 900;
    padding-top: 8px;
    padding-bottom: 8px;
}
QFrame#DashboardActionCard {
    background-color: #ffffff;
    border: 1px solid #aac7e6;
    border-radius: 14px;
    padding: 4px;
}
QFrame#DashboardActionCard:hover {
    background-color: #f2f8ff;
    border-color: #2f73b7;
}
QLabel#DashboardActionIcon {
    font-size: 22px;
}
QLabel#DashboardActionTitle {
    color: #102033;
    font-size: 14px;
    font-weight: 900;
}
QLabel#DashboardActionSubtitle {
    color: #4f6175;
    font-size: 12px;
}
QPushButton#DashboardActionButton, QPushButton#DashboardRefreshButton {
    border-radius: 8px;
    padding: 7px 12px;
    font-weight: 800;
}
QPushButton#DashboardActionButton:disabled, QPushButton#DashboardRefreshButton:disabled {
    background-color: #e4ebf3;
    color: #50657a;
    border: 1px solid #b4c6d8;
}
QFrame#DashboardCockpitCard {
    background-color: #ffffff;
    border: 1px solid #2f73b7;
    border-radius: 14px;
    padding: 4px;
}
QLabel#DashboardCockpitCardTitle {
    color: #145ea8;
    font-size: 15px;
    font-weight: 950;
    padding-bottom: 1px;
}
QLabel#DashboardCockpitCardPrimary {
    color: #102033;
    font-size: 20px;
    font-weight: 950;
}
QLabel#DashboardCockpitCardSubtitle {
    color: #4f6175;
    font-size: 12px;
}
QWidget#DashboardCockpitCardDetails {
    background: transparent;
}
QLabel#DashboardCardDetailLabel {
    color: #4f6175;
    font-size: 12px;
    font-weight: 750;
}
QLabel#DashboardCardDetailValue {
    color: #102033;
    font-size: 12px;
    font-weight: 900;
}
QProgressBar#DashboardCockpitProgress {
    background-color: #eef5fb;
    color: #102033;
    border: 1px solid #aac7e6;
    border-radius: 6px;
    max-height: 12px;
    min-height: 12px;
    text-align: center;
}
QProgressBar#DashboardCockpitProgress::chunk {
    background-color: #2f73b7;
    border-radius: 5px;
}
QWidget#DashboardArtistTicker {
    background-color: #eef5fb;
    color: #145ea8;
    border: 1px solid #2f73b7;
    border-radius: 10px;
    font-size: 13px;
    font-weight: 850;
}
)";

} // namespace vq
