#ifndef QTABSTRACTPROPERTYBROWSER_H
#define QTABSTRACTPROPERTYBROWSER_H

#include <memory>

#include <QWidget>

#include "QtAbstractEditorFactory.h"
#include "QtBrowserItem.h"

class QtAbstractPropertyManager;
class QtAbstractPropertyBrowserPrivate;

/*! \brief Shows an ordered list of top-level properties with their sub-properties as browser
 *  items, keeps the items in step with the managers' signals, and makes value editors through
 *  the factory bound to each manager.
 *
 *  A concrete browser builds, drops and refreshes the widgets of an item in itemInserted,
 *  itemRemoved and itemChanged. The binding of factories to managers is kept per browser in a
 *  registry shared by all browsers of the process; it forgets browsers, managers and factories
 *  when they are destroyed.
 */
class QtAbstractPropertyBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit QtAbstractPropertyBrowser(QWidget* parent = nullptr);
    ~QtAbstractPropertyBrowser() override;

    QList<QtProperty*> properties() const;
    QList<QtBrowserItem*> items(QtProperty* property) const;
    QtBrowserItem* topLevelItem(QtProperty* property) const;
    QList<QtBrowserItem*> topLevelItems() const;
    //! Removes every top-level property, from the last to the first.
    void clear();

    template <class PropertyManager>
    void setFactoryForManager(PropertyManager* manager, QtAbstractEditorFactory<PropertyManager>* factory)
    {
        if (addFactory(manager, factory))
        {
            factory->addPropertyManager(manager);
        }
    }
    void unsetFactoryForManager(QtAbstractPropertyManager* manager);

    QtBrowserItem* currentItem() const;
    void setCurrentItem(QtBrowserItem* item);

signals:
    void currentItemChanged(QtBrowserItem* item);

public slots:
    QtBrowserItem* addProperty(QtProperty* property);
    QtBrowserItem* insertProperty(QtProperty* property, QtProperty* afterProperty);
    void removeProperty(QtProperty* property);

protected:
    virtual void itemInserted(QtBrowserItem* item, QtBrowserItem* afterItem) = 0;
    virtual void itemRemoved(QtBrowserItem* item) = 0;
    virtual void itemChanged(QtBrowserItem* item) = 0;
    //! The editor of the factory bound to the property's manager in this browser, or null.
    virtual QWidget* createEditor(QtProperty* property, QWidget* parent);

private slots:
    void slotPropertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after);
    void slotPropertyRemoved(QtProperty* property, QtProperty* parent);
    void slotPropertyDestroyed(QtProperty* property);
    void slotPropertyDataChanged(QtProperty* property);

private:
    //! Binds \a factory to \a manager for this browser; true when the factory must start
    //! serving the manager.
    bool addFactory(QtAbstractPropertyManager* manager, QtAbstractEditorFactoryBase* factory);

    friend class QtAbstractPropertyBrowserPrivate;
    std::unique_ptr<QtAbstractPropertyBrowserPrivate> d_ptr;

    Q_DISABLE_COPY(QtAbstractPropertyBrowser)
};

#endif // QTABSTRACTPROPERTYBROWSER_H
