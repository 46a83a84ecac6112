/*
 * Finds and opens the program's resource file: a path that was set wins over the file in the
 * program's folder, and an empty path means there is none to open.
 */
#include "framework/intl/ProgramResourceFile.h"

#include "framework/files/ByteOrderConversion.h"
#include "platform/native/NativeProcess.h"
#include "platform/toolbox/TbResources.h"

#include <limits>

namespace {

std::string gProgramResourceFile;   // empty: the file beside the program

// The toolbox layer's converter signature over the framework's converter.
bool ConvertFrameworkResource(int32_t direction, uint32_t type, uint32_t size, void* data)
{
    // The framework's converter takes a signed size; a larger one would turn negative in the cast
    // below.
    if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return false;
    return SwapFrameworkResource(static_cast<int16_t>(direction != 0 ? 1 : 0), type,
        static_cast<int32_t>(size), data);
}

} // namespace

std::string ProgramResourceFilePath()
{
    if (!gProgramResourceFile.empty())
        return gProgramResourceFile;
    const std::string programFolder = NativeProgramFolder();
    return programFolder.empty() ? std::string() : programFolder + kProgramResourceFileName;
}

void SetProgramResourceFile(const char* path)
{
    gProgramResourceFile = path != nullptr ? path : "";
}

int16_t OpenProgramResourceFile()
{
    const std::string path = ProgramResourceFilePath();
    if (path.empty())
        return -1;
    const int16_t refNum = TbOpenResFile(path.c_str());
    // The converter is attached right after opening, before the caller has the reference number to
    // read resources with.
    if (refNum != -1)
        TbSetResFileCallback(refNum, ConvertFrameworkResource);
    return refNum;
}
