// Fuzz target: the converter-file ('UCVT') loader. The input is a converter
// file in the converter folder; a converter is made for the script its
// header names, as the international managers make theirs (the file found,
// mapped and checked, else the table resources), and then converts text
// both ways through every table it took: a damaged file must be refused or
// read only inside its tables.
#include "fuzz/FuzzSupport.h"

#include "framework/core/IntlCoders.h"
#include "framework/core/UcvtFormat.h"
#include "framework/core/VIntlConverterData.h"

#include <cstring>
#include <filesystem>

namespace {

// Decodes source through the table, then encodes the result back.
void RoundTrip(const VIntlConverterData& converter, const VIntlTable& toUnicode,
    const VIntlTable& fromUnicode, const uint8_t* source, size_t size)
{
    if (toUnicode.data == nullptr || fromUnicode.data == nullptr)
        return;
    uint16_t units[257];
    const uint8_t* s = source;
    const uint8_t* end = source + size;
    uint16_t* d = units;
    const uint16_t* limit = units + 256;
    VIntlDecoder decode = converter.Decoder();
    while (s < end && decode(toUnicode, &s, end, &d, limit)) {
    }
    *d = 0;
    uint8_t bytes[512];
    const uint16_t* u = units;
    uint8_t* b = bytes;
    VIntlEncoder encode = converter.Encoder();
    while (*u != 0 && encode(fromUnicode, &u, &b, bytes + sizeof bytes)) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static const std::string folder = FuzzScratchPath("converters/");
    static bool folderSet = false;
    if (!folderSet) {
        std::filesystem::create_directories(folder);
        SetConverterFolder(folder.c_str());
        folderSet = true;
    }
    if (!FuzzWriteFile(folder + "win_fuzz.uni", data, size))
        return 0;
    int32_t converterId = size >= size_t(kUcvtHeaderSize)
        ? int32_t(UcvtRead32(data + kUcvtConverterIdOffset))
        : 0;
    VIntlConverterData* converter = new VIntlConverterData(converterId);
    (void)converter->GetKind();   // only a crash or a leak counts
    VConverterDescriptor descriptor;
    converter->GetDescriptor(&descriptor);

    // Text to convert: the bytes after the header, a few hundred at most.
    const uint8_t* text = data;
    size_t textSize = size < 256 ? size : 256;
    RoundTrip(*converter, converter->MacToUnicodeTable(), converter->UnicodeToMacTable(), text, textSize);
    RoundTrip(*converter, converter->WinToUnicodeTable(), converter->UnicodeToWinTable(), text, textSize);
    for (size_t i = 0; i < textSize; ++i) {
        (void)converter->IsLeadByte(text + i, (i & 1) != 0);   // only a crash or a leak counts
        if (i + 1 < textSize)
            (void)converter->ByteKindAt(text, int32_t(i), (i & 1) != 0);   // only a crash or a leak counts
    }
    converter->Release();
    return 0;
}
