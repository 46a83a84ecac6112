// Fuzz target: the settings a transfer through a data source keeps in its
// BLOB. Whatever the bytes, the reader answers without reading past them;
// settings it reads are written again in both byte orders, and each stream
// reads back as the same settings.
#include "importexport/odbc/ODBCSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    ODBC_IE_Settings settings;
    std::string problem;
    if (ReadODBCSettings(bytes, &settings, &problem) != ODBCSettingsRead::kRead) {
        if (problem.empty())
            std::abort();
        return 0;
    }
    for (uint8_t order : {kStreamLittleEndian, kStreamBigEndian}) {
        std::vector<uint8_t> written;
        if (!WriteODBCSettings(settings, &written, &problem, order))
            std::abort();
        ODBC_IE_Settings again;
        if (ReadODBCSettings(written, &again, &problem) != ODBCSettingsRead::kRead || !(again == settings))
            std::abort();
    }
    return 0;
}
