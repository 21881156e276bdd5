/*
 * Makes loggers that write HTML and belong to a given owner.
 */
#include "NMGuiLog.h"

#include "NMLogger.h"

NMLogger* NMCreateGuiLogger(QObject* owner)
{
    auto* logger = new NMLogger(owner);
    logger->setHtmlMode(true);
    return logger;
}
