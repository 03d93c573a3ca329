#pragma once

#include "app/library/organized_library_genre_options.h"

#include <QDialog>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

// Chooses one genre filter option: a search line narrows the list, a double click or OK takes
// the current item.
namespace vq {

class GenreFilterDialog : public QDialog {
    Q_OBJECT

public:
    GenreFilterDialog(std::vector<GenreFilterOption> options, QString current_value,
                      QWidget* parent = nullptr);

    // The value of the current item, or none.
    std::optional<QString> chosen_value() const;
    QLineEdit* search_edit() const { return search_; }
    QListWidget* list() const { return list_; }

private:
    void fill_list();

    std::vector<GenreFilterOption> options_;
    QString current_value_;
    QLineEdit* search_;
    QListWidget* list_;
};

// Opens the dialog modally; the chosen value on OK with a current item, else none.
using GenreChooser = std::function<std::optional<QString>(
    QWidget* parent, const std::vector<GenreFilterOption>& options, const QString& current_value)>;
std::optional<QString> choose_genre_filter(QWidget* parent,
                                           const std::vector<GenreFilterOption>& options,
                                           const QString& current_value);

} // namespace vq
