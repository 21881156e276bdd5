#ifndef QTABSTRACTEDITORFACTORYBASE_H
#define QTABSTRACTEDITORFACTORYBASE_H

#include <QObject>

class QWidget;
class QtProperty;
class QtAbstractPropertyManager;

/*! \brief The face of every editor factory to the browsers: an editor for a property, the end
 *  of its service for a manager, and the notice that a served manager is gone.
 */
class QtAbstractEditorFactoryBase : public QObject
{
    Q_OBJECT
public:
    virtual QWidget* createEditor(QtProperty* property, QWidget* parent) = 0;

protected:
    explicit QtAbstractEditorFactoryBase(QObject* parent = nullptr) : QObject(parent) {}

    //! Ends the service for \a manager; called by the browsers' factory registry when the last
    //! browser unbinds this factory from it.
    virtual void breakConnection(QtAbstractPropertyManager* manager) = 0;

protected slots:
    virtual void managerDestroyed(QObject* manager) = 0;

private:
    friend class QtAbstractPropertyBrowser;
    // an editor record writes back the value of the editor that sent the signal
    template <class Editor>
    friend class EditorFactoryPrivate;
};

#endif // QTABSTRACTEDITORFACTORYBASE_H
