/*
 * Offers the genre options in a searchable list and hands back the value of the row the user
 * settles on. Each edit of the search line runs fill_list, which rebuilds the rows from the
 * complete options_ rather than from the rows still shown, so successive searches do not narrow
 * one another. Every row carries its option's value beside the visible label, and chosen_value
 * reads that value from the current row once the dialog has closed.
 */
#include "app/gui/library/genre_filter_dialog.h"

#include "app/core/guard.h"
#include "app/shell/language_service.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vq {

GenreFilterDialog::GenreFilterDialog(std::vector<GenreFilterOption> options, QString current_value,
                                     QWidget* parent)
    : QDialog(parent), options_(std::move(options)), current_value_(std::move(current_value)),
      search_(new QLineEdit(this)), list_(new QListWidget(this)) {
    setWindowTitle(t(u"organized_library.filter.genre_dialog.title"_s));
    setMinimumWidth(460);
    auto* hint = new QLabel(t(u"organized_library.filter.genre_dialog.hint"_s), this);
    hint->setWordWrap(true);
    search_->setPlaceholderText(t(u"organized_library.filter.genre_dialog.search_placeholder"_s));
    list_->setMinimumHeight(260);
    list_->setMaximumHeight(320);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(search_);
    layout->addWidget(list_);
    layout->addWidget(buttons);

    connect(search_, &QLineEdit::textChanged, this,
            guard("genre dialog search", [this](const QString&) { fill_list(); }));
    connect(list_, &QListWidget::itemDoubleClicked, this,
            guard("genre dialog double click", [this](QListWidgetItem*) { accept(); }));
    connect(buttons, &QDialogButtonBox::accepted, this,
            guard("genre dialog ok", [this] { accept(); }));
    connect(buttons, &QDialogButtonBox::rejected, this,
            guard("genre dialog cancel", [this] { reject(); }));
    // The first fill is explicit because textChanged fires only once the search text changes.
    fill_list();
}

// Marks the row matching current_value_, which stays the value given at construction. If the user
// moves to another row and then types, the mark returns to the initial option when it is still
// listed, otherwise to the first row.
void GenreFilterDialog::fill_list() {
    list_->clear();
    for (const GenreFilterOption& option : filter_genre_options(options_, search_->text())) {
        // Passing list_ as parent appends the item and gives the list ownership, so the clear()
        // above deletes the earlier items.
        auto* item = new QListWidgetItem(option.label, list_);
        item->setData(Qt::UserRole, option.value);
        if (option.value == current_value_)
            list_->setCurrentItem(item);
    }
    // With no rows left there is no current item, and chosen_value then returns none even after
    // OK.
    if (!list_->currentItem() && list_->count() > 0)
        list_->setCurrentRow(0);
}

std::optional<QString> GenreFilterDialog::chosen_value() const {
    const QListWidgetItem* item = list_->currentItem();
    if (!item)
        return std::nullopt;
    return item->data(Qt::UserRole).toString();
}

std::optional<QString> choose_genre_filter(QWidget* parent,
                                           const std::vector<GenreFilterOption>& options,
                                           const QString& current_value) {
    GenreFilterDialog dialog(options, current_value, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen_value();
}

} // namespace vq
