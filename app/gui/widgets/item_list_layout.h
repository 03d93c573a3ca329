#pragma once

#include <QLayout>
#include <QList>

namespace vq {

// A layout that keeps its items in one list in the order they were added and owns them; the
// layouts built on it only place them.
class ItemListLayout : public QLayout {
public:
    explicit ItemListLayout(QWidget* parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

protected:
    // The items that take part in the layout, in order (hidden widgets do not).
    QList<QLayoutItem*> shown_items() const;

private:
    QList<QLayoutItem*> items_;
};

} // namespace vq
