#ifndef NMCHECKEDENUM_H
#define NMCHECKEDENUM_H

#include <climits>

#include <QMetaEnum>
#include <QString>
#include <QStringList>

#include "NMMfwException.h"

/*! True when \a value is one of the enumerators of \a TEnum, an enumeration declared with Q_ENUM. */
template <typename TEnum>
bool NMIsEnumerator(long long value)
{
    return value >= INT_MIN && value <= INT_MAX &&
           QMetaEnum::fromType<TEnum>().valueToKey(static_cast<int>(value)) != nullptr;
}

/*! \a value as an enumerator of \a TEnum; a value that names none is refused with an
 *  NMMfwException (NMModelComponent_InvalidParameter) that names \a property and lists the
 *  enumerators. Integers become enumerations only through here, so that no enum variable ever
 *  holds a value outside its enumeration. */
template <typename TEnum>
TEnum NMCheckedEnum(long long value, const QString& property)
{
    if (!NMIsEnumerator<TEnum>(value))
    {
        const QMetaEnum meta = QMetaEnum::fromType<TEnum>();
        QStringList names;
        for (int k = 0; k < meta.keyCount(); ++k)
        {
            names << QStringLiteral("%1 (%2)").arg(QLatin1String(meta.key(k))).arg(meta.value(k));
        }
        NMMfwException e(NMMfwException::NMModelComponent_InvalidParameter);
        e.setDescription(QStringLiteral("Invalid value %1 for '%2'; allowed are %3!")
                             .arg(value)
                             .arg(property, names.join(QStringLiteral(", ")))
                             .toStdString());
        throw e;
    }
    return static_cast<TEnum>(value);
}

#endif
