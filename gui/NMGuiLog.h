#ifndef NMGUILOG_H
#define NMGUILOG_H

class NMLogger;
class QObject;

/*! A new logger in HTML mode, a Qt child of \a owner, for the messages of the desktop
 *  program's table classes. They reach the notifications widget once the main window provides
 *  one; until then (tests, benchmarks) they are formatted and go nowhere. */
NMLogger* NMCreateGuiLogger(QObject* owner);

#endif
