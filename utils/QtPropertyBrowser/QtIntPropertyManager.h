#ifndef QTINTPROPERTYMANAGER_H
#define QTINTPROPERTYMANAGER_H

#include "QtIntegerPropertyManagerBase.h"

/*! \brief Holds integer properties: a value bounded into a range (-2147483647 to 2147483647 for
 *  a new property) and a single step for editors.
 */
class QtIntPropertyManager : public QtIntegerPropertyManagerBase
{
    Q_OBJECT
public:
    explicit QtIntPropertyManager(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtIntPropertyManager)
};

#endif // QTINTPROPERTYMANAGER_H
