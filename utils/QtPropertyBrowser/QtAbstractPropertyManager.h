#ifndef QTABSTRACTPROPERTYMANAGER_H
#define QTABSTRACTPROPERTYMANAGER_H

#include <memory>

#include <QIcon>
#include <QObject>
#include <QSet>
#include <QStringList>

class QtProperty;
class QtAbstractPropertyManagerPrivate;

/*! \brief Creates, owns and deletes properties, answers for their value text, value icon and
 *  whether they carry a value, and announces every change of the property graph.
 *
 *  Browsers rely on the signals being delivered directly: every listener has reacted before
 *  the emitting operation goes on.
 */
class QtAbstractPropertyManager : public QObject
{
    Q_OBJECT
public:
    explicit QtAbstractPropertyManager(QObject* parent = nullptr);
    ~QtAbstractPropertyManager() override;

    QSet<QtProperty*> properties() const;
    //! The first held property whose id equals \a id, or null.
    QtProperty* qtProperty(const QString& id) const;
    //! Deletes every held property.
    void clear() const;

    QtProperty* addProperty(const QString& name = QString());

    virtual bool hasValue(const QtProperty* property) const;
    virtual QIcon valueIcon(const QtProperty* property) const;
    virtual QString valueText(const QtProperty* property) const;

signals:
    void propertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after);
    void propertyChanged(QtProperty* property);
    void propertyRemoved(QtProperty* property, QtProperty* parent);
    void propertyDestroyed(QtProperty* property);
    //! A request, raised by an editor, to open the larger auxiliary editor of \a property.
    void signalCallAuxEditor(QtProperty* property, const QStringList& value);

public slots:
    void slotCallAuxEditor(QtProperty* property, const QStringList& value);

protected:
    virtual void initializeProperty(QtProperty* property) = 0;
    virtual void uninitializeProperty(QtProperty* property);
    virtual QtProperty* createProperty();

private:
    friend class QtProperty;
    //! Called by a property's destructor while all its links are still in place.
    void propertyBeingDestroyed(QtProperty* property);

    std::unique_ptr<QtAbstractPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtAbstractPropertyManager)
};

#endif // QTABSTRACTPROPERTYMANAGER_H
