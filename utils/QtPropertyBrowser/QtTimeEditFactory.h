#ifndef QTTIMEEDITFACTORY_H
#define QTTIMEEDITFACTORY_H

#include <QTimeEdit>

#include "QtTimePropertyManager.h"
#include "QtValueEditorFactory.h"

/*! \brief Time editors for the properties of a time manager.
 */
class QtTimeEditFactory : public QtValueEditorFactory<QtTimePropertyManager, QTimeEdit, QTime>
{
    Q_OBJECT
public:
    explicit QtTimeEditFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtTimeEditFactory)
};

#endif // QTTIMEEDITFACTORY_H
