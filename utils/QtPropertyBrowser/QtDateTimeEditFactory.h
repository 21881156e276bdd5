#ifndef QTDATETIMEEDITFACTORY_H
#define QTDATETIMEEDITFACTORY_H

#include <QDateTimeEdit>

#include "QtDateTimePropertyManager.h"
#include "QtValueEditorFactory.h"

/*! \brief Date-and-time editors for the properties of a date-time manager.
 */
class QtDateTimeEditFactory : public QtValueEditorFactory<QtDateTimePropertyManager, QDateTimeEdit, QDateTime>
{
    Q_OBJECT
public:
    explicit QtDateTimeEditFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtDateTimeEditFactory)
};

#endif // QTDATETIMEEDITFACTORY_H
