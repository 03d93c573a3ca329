/*
 * Provides a three-state check box whose state changes are reduced to one yes-or-no signal, with
 * setters that let the program change the state silently.
 */
#include "app/gui/widgets/select_all_checkbox.h"

#include "app/core/guard.h"
#include "app/shell/language_service.h"

#include <QSignalBlocker>

namespace vq {

SelectAllCheckbox::SelectAllCheckbox(std::function<void(bool)> on_change, QWidget* parent)
    : QCheckBox(parent) {
    setTristate(true);
    // The partial state is reported as false, the same as unchecked.
    connect(this, &QCheckBox::stateChanged, this, guard("select-all state", [this](int state) {
                emit checked_changed(state == Qt::Checked);
            }));
    if (on_change)
        connect(this, &SelectAllCheckbox::checked_changed, this,
                guard("select-all change", std::move(on_change)));
}

void SelectAllCheckbox::retranslate_ui(const QString& text_key, const QString& tooltip_key) {
    setText(t(text_key));
    setToolTip(t(tooltip_key));
}

void SelectAllCheckbox::set_check_state_without_signal(Qt::CheckState state) {
    // Blocks signals only until the function returns; without it, showing a table's state here
    // would be taken for a request to tick or untick rows.
    const QSignalBlocker blocker(this);
    setCheckState(state);
}

void SelectAllCheckbox::set_checked_without_signal(bool checked) {
    set_check_state_without_signal(checked ? Qt::Checked : Qt::Unchecked);
}

// Replaces Qt's three-state cycle: a click on a partial box checks it.
void SelectAllCheckbox::nextCheckState() {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace vq
