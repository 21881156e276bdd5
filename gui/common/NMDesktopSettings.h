#ifndef NMDESKTOPSETTINGS_H
#define NMDESKTOPSETTINGS_H

#include <QSettings>

/*! \brief The desktop program's settings store; every operation opens its own. */
class NMDesktopSettings : public QSettings
{
public:
    NMDesktopSettings() : QSettings(QStringLiteral("ORVANE"), QStringLiteral("GUI")) { setIniCodec("UTF-8"); }
};

#endif
