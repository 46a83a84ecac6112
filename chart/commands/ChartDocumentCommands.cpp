#include "chart/commands/ChartDocumentCommands.h"

#include "chart/module/ChartArea.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"

#include "platform/toolbox/TbFiles.h"

#include <cstring>
#include <string>
#include <vector>

namespace plotwell {

namespace {

std::string NameOf(void** args, int index)
{
    const auto* name = args != nullptr ? static_cast<const unsigned char*>(args[index]) : nullptr;
    if (name == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

} // namespace

int16_t CmdOpenDocument(ChartArea* area, int32_t*, void** args)
{
    const std::string path = NameOf(args, 1);
    if (path.empty())
        return kChartErrCancelled;
    TbNativeInfo info{};
    if (TbNativeGetInfo(path.c_str(), &info) != 0 || info.isFolder)
        return kTbFileNotFoundErr;
    const int16_t err = OpenChartDocumentFile(*area, path);
    if (err != 0)
        return err == kDocErrNotChartData ? kChartErrNotChartFile : err;
    DrawAreaPage(*area);
    return 0;
}

int16_t CmdSaveDocument(ChartArea* area, int32_t*, void** args)
{
    const std::string path = NameOf(args, 1);
    if (path.empty())
        return kChartErrCancelled;
    const std::string type = NameOf(args, 2);
    if (type.size() == 4 && type != "CTDC")
        return kChartErrNotChartFile;   // the picture export is not offered
    return SaveChartDocumentFile(*area, path);
}

} // namespace plotwell
