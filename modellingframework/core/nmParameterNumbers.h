#ifndef NMPARAMETERNUMBERS_H
#define NMPARAMETERNUMBERS_H

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include <QString>
#include <QStringList>

/** The numbers of a step's parameter list (one per dimension, say), one per entry: decimal whole
 *  numbers for an integral \a T, finite numbers otherwise, none below 0 when \a nonNegative. An
 *  empty list gives no numbers; any other list must hold \a count entries. False when the list
 *  breaks a rule, so that the caller refuses the value with its own message.
 *
 *  if (!NMParameterNumbers(value.toStringList(), numDims, true, sizes)) throw ...; */
template <class T>
bool NMParameterNumbers(const QStringList& texts, std::size_t count, bool nonNegative, std::vector<T>& values)
{
    static_assert(std::is_same<T, long>::value || std::is_same<T, double>::value, "whole numbers or reals");
    values.clear();
    if (!texts.isEmpty() && static_cast<std::size_t>(texts.size()) != count)
    {
        return false;
    }
    for (const QString& text : texts)
    {
        bool ok = false;
        T value = 0;
        if constexpr (std::is_integral<T>::value)
        {
            value = text.toLong(&ok, 10);
        }
        else
        {
            // "nan" and "inf" convert, yet no region or grid is made of them
            value = text.toDouble(&ok);
            ok = ok && std::isfinite(value);
        }
        if (!ok || (nonNegative && value < 0))
        {
            return false;
        }
        values.push_back(value);
    }
    return true;
}

#endif
