#pragma once

#include <QLayout>
#include <QList>

namespace vq {

// A layout that keeps its items in one list in the order they were added and owns them, and
// whose height follows its width; the layouts built on it only place the items.
class ItemListLayout : public QLayout {
public:
    explicit ItemListLayout(QWidget* parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

protected:
    // The items that take part in the layout, in order (hidden widgets do not).
    QList<QLayoutItem*> shown_items() const;
    // Places the items within `rect` (only works the rows out unless `apply`) and returns the
    // height they take, margins included.
    virtual int lay_out(const QRect& rect, bool apply) const = 0;

private:
    QList<QLayoutItem*> items_;
};

} // namespace vq
