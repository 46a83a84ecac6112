/*
 * Remembers the current port, switches only if the given one differs, and restores
 * unconditionally.
 */
#include "framework/util/PortSaver.h"

PortSaver::PortSaver(GrafPtr port)
    : fSavedPort(TbGetPort())
{
    if (port != fSavedPort)
        TbSetPort(port);
}

PortSaver::~PortSaver()
{
    TbSetPort(fSavedPort);
}
