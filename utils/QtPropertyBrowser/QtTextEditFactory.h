#ifndef QTTEXTEDITFACTORY_H
#define QTTEXTEDITFACTORY_H

#include "QtAbstractEditorFactory.h"
#include "QtStringListPropertyManager.h"

/*! \brief Serves string-list properties without an in-place editor: each time a browser asks
 *  for an editor, the factory asks for the application's auxiliary editor instead, with the
 *  property's current list.
 *
 *  A tree browser asks when the user starts editing the row, a group-box browser when it builds
 *  the row.
 */
class QtTextEditFactory : public QtAbstractEditorFactory<QtStringListPropertyManager>
{
    Q_OBJECT
public:
    explicit QtTextEditFactory(QObject* parent = nullptr);

signals:
    void signalCallAuxEditor(QtProperty* property, const QStringList& value);

protected:
    // no editors, so nothing to keep up to date
    void connectPropertyManager(QtStringListPropertyManager*) override {}
    QWidget* createEditor(QtStringListPropertyManager* manager, QtProperty* property, QWidget* parent) override;
    void disconnectPropertyManager(QtStringListPropertyManager*) override {}

private:
    Q_DISABLE_COPY(QtTextEditFactory)
};

#endif // QTTEXTEDITFACTORY_H
