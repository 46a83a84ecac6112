/*
 * Saves, switches and restores the current port, so guards nest.
 */
#include "process/StPortSetter.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

StPortSetter::StPortSetter(GrafPtr port)
    : fSavedPort(TbGetPort())
    , fDeviceContext(nullptr)
{
    // The initializer has already saved the old port.
    TbSetPort(port);
    fDeviceContext = port != nullptr ? TbGetPortDC(port) : nullptr;
}

StPortSetter::~StPortSetter()
{
    TbSetPort(fSavedPort);
}
