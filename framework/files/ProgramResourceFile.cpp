/*
 * Opens the program's resource file, resolving its path anew each time, so a changed override
 * affects only later opens.
 */
#include "framework/files/ProgramResourceFile.h"

#include "framework/files/StructureResourceConversion.h"
#include "platform/native/NativeProcess.h"
#include "platform/toolbox/TbResources.h"

namespace {

std::string gProgramResourceFile;   // empty: the file beside the program

} // namespace

std::string ProgramResourceFilePath()
{
    if (!gProgramResourceFile.empty())
        return gProgramResourceFile;
    // The name is appended without a separator, so the folder must already end in one.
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
    // Attached before the number is returned, so the caller's first read already goes through the
    // converter.
    if (refNum != -1)
        TbSetResFileCallback(refNum, ConvertShellResourceFile);
    return refNum;
}
