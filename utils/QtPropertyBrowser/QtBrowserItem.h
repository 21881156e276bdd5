#ifndef QTBROWSERITEM_H
#define QTBROWSERITEM_H

#include <memory>

#include <QList>

class QtProperty;
class QtAbstractPropertyBrowser;
class QtBrowserItemPrivate;

/*! \brief One place at which a browser shows a property: the property, the item of the parent
 *  place and the items of the sub-properties shown there.
 *
 *  Items are created and deleted by their browser alone; deleting an item leaves its
 *  children, which the browser always removes first.
 */
class QtBrowserItem
{
public:
    QtProperty* property() const;
    QtBrowserItem* parent() const;
    QList<QtBrowserItem*> children() const;
    QtAbstractPropertyBrowser* browser() const;

private:
    QtBrowserItem(QtAbstractPropertyBrowser* browser, QtProperty* property, QtBrowserItem* parent);
    ~QtBrowserItem();

    //! Puts \a child after \a after among the children; first when \a after is no child.
    void addChild(QtBrowserItem* child, QtBrowserItem* after);
    void removeChild(QtBrowserItem* child);

    friend class QtAbstractPropertyBrowserPrivate;
    std::unique_ptr<QtBrowserItemPrivate> d_ptr;

    Q_DISABLE_COPY(QtBrowserItem)
};

#endif // QTBROWSERITEM_H
