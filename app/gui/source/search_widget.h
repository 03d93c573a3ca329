#pragma once

#include "app/gui/source/source_list_page.h"
#include "app/organizer/source_archive.h"

#include <functional>
#include <optional>

class QLineEdit;

namespace vq {

// The newest ARCHIVED record of exactly this source path.
using ArchivedSourceLookup =
    std::function<std::optional<ArchivedSourceAction>(const QString& source_path)>;

// Indexed source files whose name contains the searched text. It never loads by itself.
class SearchWidget : public SourceListPage {
    Q_OBJECT

public:
    SearchWidget(const Json& settings, DatabaseManager& database,
                 ArchivedSourceLookup find_archived_source, QWidget* parent = nullptr);

    void run_search();
    QLineEdit* search_field() const { return search_field_; }
    QPushButton* search_button() const { return search_button_; }

protected:
    void retranslate_controls() override;
    bool explain_unplayable_file(const QString& file_path) override;

private:
    ArchivedSourceLookup find_archived_source_;
    QLineEdit* search_field_;
    QPushButton* search_button_;
};

} // namespace vq
