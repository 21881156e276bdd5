#ifndef QTGROUPBOXPROPERTYBROWSER_H
#define QTGROUPBOXPROPERTYBROWSER_H

#include <memory>

#include "QtAbstractPropertyBrowser.h"

class QtGroupBoxPropertyBrowserPrivate;

/*! \brief Lays properties out as a form: one grid row per property with its name and a
 *  permanently open editor; a property with sub-properties becomes a titled group box headed
 *  by its own editor.
 *
 *  A property whose manager has no factory in this browser shows its value text in a label.
 *  When a group loses its last sub-property the row turns plain again once control returns
 *  to the event loop.
 */
class QtGroupBoxPropertyBrowser : public QtAbstractPropertyBrowser
{
    Q_OBJECT
public:
    explicit QtGroupBoxPropertyBrowser(QWidget* parent = nullptr);
    ~QtGroupBoxPropertyBrowser() override;

    //! Return or Enter in an editor takes the focus from it, so an editor that commits on
    //! focus loss commits; the editor still receives the key.
    bool eventFilter(QObject* object, QEvent* event) override;

protected:
    void itemInserted(QtBrowserItem* item, QtBrowserItem* afterItem) override;
    void itemRemoved(QtBrowserItem* item) override;
    void itemChanged(QtBrowserItem* item) override;

private slots:
    void slotUpdate();
    void slotEditorDestroyed();

private:
    friend class QtGroupBoxPropertyBrowserPrivate;
    std::unique_ptr<QtGroupBoxPropertyBrowserPrivate> d_ptr;

    Q_DISABLE_COPY(QtGroupBoxPropertyBrowser)
};

#endif // QTGROUPBOXPROPERTYBROWSER_H
