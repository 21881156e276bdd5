#ifndef QTUINTPROPERTYMANAGER_H
#define QTUINTPROPERTYMANAGER_H

#include "QtIntegerPropertyManagerBase.h"

/*! \brief Holds unsigned-integer properties through the signed interface of the integer
 *  manager: a new property gets the range 0 to 2147483647, the top of that interface.
 */
class QtUIntPropertyManager : public QtIntegerPropertyManagerBase
{
    Q_OBJECT
public:
    explicit QtUIntPropertyManager(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtUIntPropertyManager)
};

#endif // QTUINTPROPERTYMANAGER_H
