// Fuzz target: the quick report document reader. The input is a whole
// .kqr file (either byte order of the current layout, or one of the two old
// layouts), read into a document over a small structure of two tables; a
// document that reads is written again and read back.
#include "fuzz/FuzzSupport.h"

#include "report/CQR_Document.h"
#include "report/tests/ReportTestStructure.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static ReportTestStructure structure;
    const std::vector<uint8_t> bytes(data, data + size);
    CQR_Document document(nullptr, 1);
    if (document.ReadFromBytes(bytes) == 0) {
        std::vector<uint8_t> again;
        if (document.WriteToBytes(&again, /*bigEndian=*/(size & 1) != 0) == 0) {
            CQR_Document back(nullptr, 1);
            (void)back.ReadFromBytes(again);   // only a crash or a leak counts
        }
    }
    return 0;
}
