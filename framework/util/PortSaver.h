// Scoped switch of the current drawing port: the given port is current for
// the saver's life, and the port that was current before comes back at the
// end of the scope, whatever happened in between.
#pragma once

#include "platform/toolbox/TbPort.h"

class PortSaver {
public:
    explicit PortSaver(GrafPtr port);
    ~PortSaver();

    PortSaver(const PortSaver&) = delete;
    PortSaver& operator=(const PortSaver&) = delete;

    GrafPtr SavedPort() const { return fSavedPort; }

private:
    GrafPtr fSavedPort;
};
