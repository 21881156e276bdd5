#include "QtBrowserItem.h"

class QtBrowserItemPrivate
{
public:
    QtBrowserItemPrivate(QtAbstractPropertyBrowser* browser, QtProperty* property, QtBrowserItem* parent)
        : m_browser(browser), m_property(property), m_parent(parent)
    {
    }

    QtAbstractPropertyBrowser* const m_browser;
    QtProperty* m_property;
    QtBrowserItem* m_parent;
    QtBrowserItem* q_ptr = nullptr;
    QList<QtBrowserItem*> m_children;
};

QtBrowserItem::QtBrowserItem(QtAbstractPropertyBrowser* browser, QtProperty* property, QtBrowserItem* parent)
    : d_ptr(std::make_unique<QtBrowserItemPrivate>(browser, property, parent))
{
    d_ptr->q_ptr = this;
}

QtBrowserItem::~QtBrowserItem() = default;

QtProperty* QtBrowserItem::property() const { return d_ptr->m_property; }
QtBrowserItem* QtBrowserItem::parent() const { return d_ptr->m_parent; }
QList<QtBrowserItem*> QtBrowserItem::children() const { return d_ptr->m_children; }
QtAbstractPropertyBrowser* QtBrowserItem::browser() const { return d_ptr->m_browser; }

void QtBrowserItem::addChild(QtBrowserItem* child, QtBrowserItem* after)
{
    d_ptr->m_children.insert(d_ptr->m_children.indexOf(after) + 1, child);
}

void QtBrowserItem::removeChild(QtBrowserItem* child) { d_ptr->m_children.removeAll(child); }
