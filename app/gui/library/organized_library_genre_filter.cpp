/*
 * Offers the genres found in the loaded records as filter choices and keeps the button's label in
 * step with genre_filter_value_. Cached genres are merged into the records when the dialog is
 * first opened, or by finish_scan when a genre filter is already active, and
 * genre_metadata_loaded_ marks that as done until the next scan.
 */
#include "app/gui/library/organized_library_widget.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/organized_library_genre_options.h"
#include "app/shell/language_service.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

// The genre filter of the Organized Library page: its choices, its button and the cached genres
// it reads on first use.
namespace vq {

std::vector<GenreFilterOption> OrganizedLibraryWidget::genre_options() const {
    return build_genre_filter_options(all_rows(), {t(u"organized_library.filter.genre_all"_s),
                                                   t(u"organized_library.filter.genre_with"_s),
                                                   t(u"organized_library.filter.genre_without"_s)});
}

void OrganizedLibraryWidget::update_genre_button_text() {
    const std::vector<GenreFilterOption> options = genre_options();
    for (const GenreFilterOption& option : options) {
        if (option.value == genre_filter_value_) {
            genre_button_->setText(option.label);
            return;
        }
    }
    // The filtered genre is no longer among the options, for instance after a rescan, so the
    // filter falls back to all. front() relies on the option list holding at least one entry, with
    // the one for all genres first.
    genre_filter_value_ = GENRE_FILTER_ALL;
    genre_button_->setText(options.front().label);
}

void OrganizedLibraryWidget::ensure_genre_metadata_loaded() {
    if (genre_metadata_loaded_)
        return;
    if (all_rows().empty()) {
        genre_metadata_loaded_ = true;
        return;
    }
    genre_button_->setEnabled(false);
    genre_button_->setText(t(u"organized_library.filter.genre.loading_cached"_s));
    status_banner_->set_status(t(u"organized_library.status.loading_cached_genres"_s));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the button, banner and cursor repaint before the read below blocks this thread. The
    // button is already disabled, so a click handled here can't start a second load.
    QCoreApplication::processEvents();
    // Runs on an exception too. The loaded flag is then still false, so the next opening of the
    // dialog tries again.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        genre_button_->setEnabled(true);
        update_genre_button_text();
        QCoreApplication::processEvents();
    });
    const QHash<QString, QStringList> genre_map =
        OrganizedLibraryCatalog(database_).get_organized_library_genre_map();
    std::vector<OrganizedLibraryFile> rows = all_rows();
    merge_cached_genres(rows, genre_map);
    // The shown rows are copies of the records, so they need the genres as well; merging in place
    // keeps their order and the table's indices valid.
    merge_cached_genres(current_rows_, genre_map);
    set_all_rows(std::move(rows));
    genre_metadata_loaded_ = true;
}

void OrganizedLibraryWidget::open_genre_filter_dialog() {
    ensure_genre_metadata_loaded();
    const std::optional<QString> chosen =
        genre_chooser_(this, genre_options(), genre_filter_value_);
    if (!chosen)
        return;
    genre_filter_value_ = *chosen;
    update_genre_button_text();
    apply_filters();
}

} // namespace vq
