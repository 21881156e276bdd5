#ifndef NMENUMERATEDVALUE_H
#define NMENUMERATEDVALUE_H

#include <QString>
#include <QStringList>

#include "NMMfwException.h"

/*! The refusal of a choice: "Invalid value '<value>' for '<property>'! It is one of: <choices>." */
inline QString NMEnumeratedRefusal(const QString& property, const QString& value, const QString& choices)
{
    return QStringLiteral("Invalid value '%1' for '%2'! It is one of: %3.").arg(value, property, choices);
}

/*! Throws NMProcess_InvalidParameter from \a source, naming the allowed values, unless \a value
 *  is one of \a allowed: a misspelt choice would otherwise run with the filter's default. */
inline void NMCheckEnumerated(const QString& source, const QString& property, const QString& value,
                              const QStringList& allowed)
{
    if (allowed.contains(value))
    {
        return;
    }
    NMMfwException e(NMMfwException::NMProcess_InvalidParameter);
    e.setSource(source.toStdString());
    e.setDescription(NMEnumeratedRefusal(property, value, allowed.join(QStringLiteral(", "))).toStdString());
    throw e;
}

#endif
