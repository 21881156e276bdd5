#ifndef NMMAINWINUNITS_H
#define NMMAINWINUNITS_H

#include <functional>

#include <QCoreApplication>
#include <QString>

#include "NMLogger.h"

/*! What the units the main window owns (table connections, table objects, tree analysis, user
 *  tools) share with it: the log they write to and the window's name in their texts. */
namespace nmmainwin
{
/*! Takes a unit's messages into the window's log. */
using LogFunction = std::function<void(NMLogger::LogEventType, const QString&)>;

/*! The window's class name: the units' failure lines begin with it, and their texts keep it as
 *  their translation context. */
constexpr char kClassName[] = "ORVANEMainWin";

inline QString className()
{
    return QString::fromLatin1(kClassName);
}

/*! \a text translated in the window's context (a Q_OBJECT class's own tr() would take its own
 *  class's context). */
inline QString tr(const char* text)
{
    return QCoreApplication::translate(kClassName, text);
}
} // namespace nmmainwin

#endif
