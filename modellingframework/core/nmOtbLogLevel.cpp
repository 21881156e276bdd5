#include "nmOtbLogLevel.h"

#include <QtGlobal>

#include "otbLogger.h"

void NMShowOnlyOtbWarnings()
{
    if (qEnvironmentVariableIsEmpty("OTB_LOGGER_LEVEL"))
    {
        otb::Logger::Instance()->SetPriorityLevel(itk::LoggerBase::WARNING);
    }
}
