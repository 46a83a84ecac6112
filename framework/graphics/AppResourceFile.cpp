/*
 * Holds one borrowed pointer that overrides the framework's resource file; while it is null, each
 * call asks the framework afresh.
 */
#include "framework/graphics/AppResourceFile.h"

#include "framework/core/VEngineServices.h"
#include "framework/files/VMacResFile.h"

namespace {

VResourceFile* sAppResourceFile = nullptr;

} // namespace

VResourceFile* AppResourceFile()
{
    return sAppResourceFile != nullptr ? sAppResourceFile : FrameworkResourceFile();
}

void SetAppResourceFile(VResourceFile* file)
{
    sAppResourceFile = file;
}
