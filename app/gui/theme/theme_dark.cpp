#include "app/gui/theme/theme.h"

namespace vq {

// Class rules first, then object names; a later rule of the same weight wins.
const char DARK_STYLESHEET[] = R"(
QMainWindow {
    background-color: #1b1b1b;
}
QWidget {
    background-color: #1b1b1b;
    color: #f3f2f1;
    font-size: 13px;
}
QLabel {
    background: transparent;
}
QStatusBar {
    background-color: #252525;
    color: #f3f2f1;
    border-top: 1px solid #3a3a3a;
}
QStatusBar QLabel {
    color: #f3f2f1;
}
QToolTip {
    background-color: #2b2b2b;
    color: #f3f2f1;
    border: 1px solid #60cdff;
    padding: 8px;
    font-size: 13px;
}

QTabWidget::pane {
    background-color: #1b1b1b;
    border: 1px solid #3a3a3a;
    border-radius: 8px;
    top: -1px;
}
QTabBar {
    background: transparent;
}
QTabBar::tab {
    background-color: #2b2b2b;
    color: #d1d1d1;
    border: 1px solid #3a3a3a;
    border-bottom: none;
    border-top-left-radius: 6px;
    border-top-right-radius: 6px;
    padding: 8px 16px;
    margin-right: 3px;
    font-weight: 700;
}
QTabBar::tab:hover {
    background-color: #333333;
    color: #ffffff;
}
QTabBar::tab:selected {
    background-color: #f3f2f1;
    color: #111111;
}
QTabBar::tab:!selected {
    margin-top: 3px;
}
QTabBar::tab:disabled {
    background-color: #252525;
    color: #7d7d7d;
}

QScrollArea, QAbstractScrollArea {
    background-color: #1b1b1b;
    border: none;
}
QScrollBar:vertical {
    background-color: #202020;
    width: 14px;
    margin: 14px 0px 14px 0px;
    border: none;
}
QScrollBar:horizontal {
    background-color: #202020;
    height: 14px;
    margin: 0px 14px 0px 14px;
    border: none;
}
QScrollBar::handle:vertical {
    background-color: #444444;
    min-height: 28px;
    border-radius: 6px;
    margin: 2px;
}
QScrollBar::handle:horizontal {
    background-color: #444444;
    min-width: 28px;
    border-radius: 6px;
    margin: 2px;
}
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover {
    background-color: #0f6cbd;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    background-color: #252525;
    height: 14px;
    border: none;
    subcontrol-origin: margin;
}
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal {
    background-color: #252525;
    width: 14px;
    border: none;
    subcontrol-origin: margin;
}
QScrollBar::add-line:vertical {
    subcontrol-position: bottom;
}
QScrollBar::sub-line:vertical {
    subcontrol-position: top;
}
QScrollBar::add-line:horizontal {
    subcontrol-position: right;
}
QScrollBar::sub-line:horizontal {
    subcontrol-position: left;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
QScrollBar::up-arrow:vertical {
    image: url(:/theme_images/arrow-up-dark.png);
}
QScrollBar::down-arrow:vertical {
    image: url(:/theme_images/arrow-down-dark.png);
}
QScrollBar::left-arrow:horizontal {
    image: url(:/theme_images/arrow-left-dark.png);
}
QScrollBar::right-arrow:horizontal {
    image: url(:/theme_images/arrow-right-dark.png);
}

QListWidget {
    background-color: #202020;
    alternate-background-color: #252525;
    color: #f3f2f1;
    border: 1px solid #3a3a3a;
    border-radius: 10px;
    padding: 8px;
    font-size: 15px;
}
QListWidget::item {
    padding: 12px;
    border-radius: 6px;
}
QListWidget::item:hover {
    background-color: #333333;
}
QListWidget::item:selected {
    background-color: #0f6cbd;
    color: #ffffff;
}

QMenu {
    background-color: #2b2b2b;
    color: #f3f2f1;
    border: 1px solid #3a3a3a;
    border-radius: 8px;
    padding: 6px;
}
QMenu::item {
    background: transparent;
    padding: 8px 24px;
    border-radius: 5px;
}
QMenu::item:selected {
    background-color: #0f6cbd;
    color: #ffffff;
}

QPushButton, QToolButton {
    background-color: #0f6cbd;
    color: #ffffff;
    border: 1px solid #0f6cbd;
    border-radius: 6px;
    padding: 8px 14px;
    font-weight: 700;
}
QPushButton:hover, QToolButton:hover {
    background-color: #115ea3;
    border-color: #60cdff;
}
QPushButton:pressed, QToolButton:pressed {
    background-color: #0f548c;
    border-color: #8bdfff;
}
QPushButton:disabled, QToolButton:disabled,
QPushButton:disabled:hover, QToolButton:disabled:hover,
QPushButton:disabled:pressed, QToolButton:disabled:pressed {
    background-color: #3a4857;
    color: #d9e8f5;
    border-color: #607a94;
}

QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
    background-color: #202020;
    color: #f3f2f1;
    border: 1px solid #555555;
    border-radius: 6px;
    padding: 8px;
    selection-background-color: #0f6cbd;
    selection-color: #ffffff;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus {
    border-color: #60cdff;
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 28px;
    background-color: #2b2b2b;
    border-left: 1px solid #555555;
    border-top-right-radius: 6px;
    border-bottom-right-radius: 6px;
}
QComboBox::drop-down:hover {
    background-color: #333333;
}
QComboBox::down-arrow {
    image: url(:/theme_images/arrow-down-dark.png);
}
QComboBox::down-arrow:disabled {
    image: url(:/theme_images/arrow-down-dark-disabled.png);
}
QComboBox QAbstractItemView {
    background-color: #2b2b2b;
    color: #f3f2f1;
    border: 1px solid #60cdff;
    selection-background-color: #0f6cbd;
    selection-color: #ffffff;
}
QSpinBox::up-button, QSpinBox::down-button {
    subcontrol-origin: border;
    width: 28px;
    background-color: #2b2b2b;
    border-left: 1px solid #555555;
}
QSpinBox::up-button {
    subcontrol-position: top right;
    border-top-right-radius: 6px;
}
QSpinBox::down-button {
    subcontrol-position: bottom right;
    border-bottom-right-radius: 6px;
}
QSpinBox::up-button:hover, QSpinBox::down-button:hover {
    background-color: #333333;
}
QSpinBox::up-arrow {
    image: url(:/theme_images/arrow-up-dark.png);
}
QSpinBox::down-arrow {
    image: url(:/theme_images/arrow-down-dark.png);
}
/* "off": the value is at that end of its range. */
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off {
    image: url(:/theme_images/arrow-up-dark-disabled.png);
}
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off {
    image: url(:/theme_images/arrow-down-dark-disabled.png);
}

QCheckBox {
    background: transparent;
    color: #f3f2f1;
    spacing: 8px;
}
QCheckBox::indicator, QTableView::indicator {
    width: 14px;
    height: 14px;
    border: 1px solid #8bdfff;
    border-radius: 3px;
    background-color: #252525;
}
QCheckBox::indicator:hover, QTableView::indicator:hover {
    border-color: #60cdff;
}
QCheckBox::indicator:checked, QTableView::indicator:checked {
    background-color: #0f6cbd;
    image: url(:/theme_images/check-tick-dark.png);
}
QCheckBox::indicator:indeterminate, QTableView::indicator:indeterminate {
    background-color: #115ea3;
    image: url(:/theme_images/check-partial-dark.png);
}

QTableView {
    background-color: #202020;
    alternate-background-color: #252525;
    color: #f3f2f1;
    gridline-color: #3a3a3a;
    border: 1px solid #3a3a3a;
    selection-background-color: #0f6cbd;
    selection-color: #ffffff;
}
QHeaderView {
    background-color: #333333;
}
QHeaderView::section {
    background-color: #333333;
    color: #ffffff;
    padding: 8px;
    font-weight: 700;
    border: none;
    border-right: 1px solid #3a3a3a;
}
QTableCornerButton::section {
    background-color: #333333;
    border: none;
}
QProgressBar {
    background-color: #202020;
    color: #ffffff;
    border: 1px solid #555555;
    border-radius: 6px;
    text-align: center;
}
QProgressBar::chunk {
    background-color: #0f6cbd;
    border-radius: 5px;
}

QLabel#PageTitle {
    color: #ffffff;
    font-size: 26px;
    font-weight: 800;
    padding-top: 8px;
    padding-bottom: 8px;
}
QLabel#MetricTitle {
    color: #8bdfff;
    font-size: 14px;
    font-weight: 700;
}
QLabel#MetricSubtitle {
    color: #c8c8c8;
    font-size: 12px;
}
QLabel#FirstRunSetupBanner {
    background-color: #10324f;
    color: #ffffff;
    border: 1px solid #60cdff;
    border-radius: 8px;
    padding: 10px 12px;
    font-weight: 700;
}
QLabel#SettingsInfoText {
    color: #c8c8c8;
    font-size: 12px;
}

QFrame#ModernSidebar {
    background-color: #252525;
    border: 1px solid #3a3a3a;
    border-radius: 18px;
}
QLabel#SidebarSectionLabel {
    color: #60cdff;
}
QFrame#SidebarSectionLine, QFrame#SidebarBottomSeparator {
    background-color: #60cdff;
    border: none;
}
QPushButton#SidebarButton {
    background-color: #2b2b2b;
    color: #f3f2f1;
    border: 1px solid #3a3a3a;
    border-bottom: 2px solid #171717;
}
QPushButton#SidebarButton:hover {
    background-color: #333333;
    border-color: #60cdff;
    border-bottom: 2px solid #0f6cbd;
}
QPushButton#SidebarButton:pressed {
    background-color: #202020;
    border-color: #444444;
    border-top: 2px solid #111111;
    border-bottom: 1px solid #60cdff;
}
QPushButton#SidebarButton[active="true"] {
    background-color: #0f6cbd;
    color: #ffffff;
    border-color: #60cdff;
    border-bottom: 2px solid #093f70;
}
QPushButton#SidebarButton[active="true"]:hover {
    background-color: #115ea3;
    border-color: #8bdfff;
    border-bottom: 2px solid #093f70;
}
QPushButton#SidebarButton[active="true"]:pressed {
    background-color: #0f548c;
    border-color: #8bdfff;
    border-bottom: 2px solid #093f70;
}
QPushButton#SidebarButton:disabled {
    background-color: #2f3d4a;
    color: #cfe0ef;
    border-color: #607a94;
    border-bottom: 2px solid #1f2a34;
}

QPushButton#PlaybackControlButton, QToolButton#PlaybackControlButton {
    background: transparent;
    color: #f3f2f1;
    border: 1px solid transparent;
    border-radius: 7px;
    padding: 2px;
    font-size: 20px;
    font-weight: 900;
}
QPushButton#PlaybackControlButton:hover, QToolButton#PlaybackControlButton:hover {
    background-color: #2f3d4a;
    border-color: #607a94;
}
QPushButton#PlaybackControlButton:pressed, QToolButton#PlaybackControlButton:pressed {
    background-color: #20303d;
    border-color: #8bdfff;
}
QPushButton#PlaybackControlButton:disabled, QToolButton#PlaybackControlButton:disabled {
    background: transparent;
    color: #9fb4c8;
    border-color: transparent;
}

QWidget#DashboardContent {
    background-color: #1b1b1b;
}
QFrame#DashboardHero {
    background-color: #252525;
    border: 1px solid #3a3a3a;
    border-radius: 18px;
    margin-bottom: 2px;
}
QWidget#DashboardHeroTextPanel, QWidget#DashboardHeroRightPanel {
    background: transparent;
}
QLabel#DashboardHeroEyebrow {
    color: #8bdfff;
    font-size: 13px;
    font-weight: 800;
    letter-spacing: 1px;
    text-transform: uppercase;
}
QLabel#DashboardHeroTitle {
    color: #ffffff;
    font-size: 32px;
    font-weight: 950;
}
QLabel#DashboardHeroSubtitle {
    color: #d1d1d1;
    font-size: 15px;
    line-height: 1.4;
}
QLabel#DashboardHeroLogo {
    background: transparent;
}
QLabel#DashboardSectionTitle {
    color: #ffffff;
    font-size: 20px;
    font-weight: 900;
    padding-top: 8px;
    padding-bottom: 8px;
}
QFrame#DashboardActionCard {
    background-color: #252525;
    border: 1px solid #3a3a3a;
    border-radius: 14px;
    padding: 4px;
}
QFrame#DashboardActionCard:hover {
    background-color: #2b2b2b;
    border-color: #60cdff;
}
QLabel#DashboardActionIcon {
    font-size: 22px;
}
QLabel#DashboardActionTitle {
    color: #ffffff;
    font-size: 14px;
    font-weight: 900;
}
QLabel#DashboardActionSubtitle {
    color: #c8c8c8;
    font-size: 12px;
}
QPushButton#DashboardActionButton, QPushButton#DashboardRefreshButton {
    border-radius: 8px;
    padding: 7px 12px;
    font-weight: 800;
}
QPushButton#DashboardActionButton:hover, QPushButton#DashboardRefreshButton:hover {
    background-color: #115ea3;
    border-color: #60cdff;
}
QPushButton#DashboardActionButton:disabled, QPushButton#DashboardRefreshButton:disabled {
    background-color: #3a4857;
    color: #d9e8f5;
    border-color: #607a94;
}
QFrame#DashboardCockpitCard {
    background-color: #252525;
    border: 1px solid #3a3a3a;
    border-radius: 14px;
    padding: 4px;
}
QLabel#DashboardCockpitCardTitle {
    color: #8bdfff;
    font-size: 15px;
    font-weight: 950;
    padding-bottom: 4px;
}
QLabel#DashboardCockpitCardPrimary {
    color: #ffffff;
    font-weight: 900;
}
QLabel#DashboardCockpitCardSubtitle {
    color: #c8c8c8;
}
QWidget#DashboardCockpitCardDetails {
    background: transparent;
}
QLabel#DashboardCardDetailLabel {
    color: #c8c8c8;
}
QLabel#DashboardCardDetailValue {
    color: #ffffff;
    font-weight: 900;
}
QProgressBar#DashboardCockpitProgress {
    background-color: #202020;
    color: #ffffff;
    border: 1px solid #555555;
    border-radius: 6px;
    max-height: 12px;
    min-height: 12px;
    text-align: center;
}
QProgressBar#DashboardCockpitProgress::chunk {
    background-color: #0f6cbd;
    border-radius: 5px;
}
QWidget#DashboardArtistTicker {
    background-color: #202020;
    color: #8bdfff;
    border: 1px solid #60cdff;
    border-radius: 10px;
    font-size: 13px;
    font-weight: 850;
}
)";

} // namespace vq
