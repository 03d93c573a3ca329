#pragma once

#include "app/library/organized_library_file.h"

#include <QGroupBox>

class QLabel;

// The box above the Organized Library table that describes the selected file.
namespace vq {

class OrganizedFileDetailsWidget : public QGroupBox {
    Q_OBJECT

public:
    explicit OrganizedFileDetailsWidget(QWidget* parent = nullptr);

    void show_file(const OrganizedLibraryFile& record);
    void clear();
    // A shown description keeps its language until the next show_file or clear.
    void retranslate_ui();
    QString text() const;

private:
    QLabel* label_;
};

} // namespace vq
