#ifndef NMPARAMETERNUMBERS_H
#define NMPARAMETERNUMBERS_H

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include <QString>
#include <QStringList>

/** The number one parameter text holds: a decimal whole number in \a T's range for an integral
 *  \a T, a finite number otherwise; false when the text holds none. */
template <class T>
bool NMParameterNumber(const QString& text, T& value)
{
    static_assert(std::is_same<T, int>::value || std::is_same<T, long>::value || std::is_same<T, long long>::value
                      || std::is_same<T, double>::value,
                  "whole numbers or reals");
    bool ok = false;
    if constexpr (std::is_same<T, int>::value)
    {
        value = text.toInt(&ok, 10);
    }
    else if constexpr (std::is_same<T, long>::value)
    {
        value = text.toLong(&ok, 10);
    }
    else if constexpr (std::is_same<T, long long>::value)
    {
        value = text.toLongLong(&ok, 10);
    }
    else
    {
        // "nan" and "inf" convert, yet no region or grid is made of them
        value = text.toDouble(&ok);
        ok = ok && std::isfinite(value);
    }
    return ok;
}

/** The numbers of a step's parameter list, one per entry (NMParameterNumber), none below 0
 *  when \a nonNegative; false at the first entry that breaks a rule. */
template <class T>
bool NMParameterNumbers(const QStringList& texts, bool nonNegative, std::vector<T>& values)
{
    values.clear();
    for (const QString& text : texts)
    {
        T value = 0;
        if (!NMParameterNumber(text, value) || (nonNegative && value < 0))
        {
            return false;
        }
        values.push_back(value);
    }
    return true;
}

/** The same for a list of one number per dimension, say: an empty list gives no numbers; any
 *  other list must hold \a count entries. False when the list breaks a rule, so that the caller
 *  refuses the value with its own message.
 *
 *  if (!NMParameterNumbers(value.toStringList(), numDims, true, sizes)) throw ...; */
template <class T>
bool NMParameterNumbers(const QStringList& texts, std::size_t count, bool nonNegative, std::vector<T>& values)
{
    if (!texts.isEmpty() && static_cast<std::size_t>(texts.size()) != count)
    {
        values.clear();
        return false;
    }
    return NMParameterNumbers(texts, nonNegative, values);
}

#endif
