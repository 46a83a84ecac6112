// The one area event record and the in-plug-in-call flag.
#include "framework/core/AreaEventRecord.h"

AreaEventRecord gAreaEvent;

namespace {
bool sInCall = false;
}

bool InPluginAreaCall()
{
    return sInCall;
}

StPluginAreaCall::StPluginAreaCall() : fOuter(sInCall)
{
    sInCall = true;
}

StPluginAreaCall::~StPluginAreaCall()
{
    sInCall = fOuter;
}
