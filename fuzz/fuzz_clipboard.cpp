// Fuzz target: what another program leaves on the clipboard, read through
// the scrap in every type the program asks for. The first byte chooses
// what the outside holds: 0 its text (UTF-8, any bytes), 1 a "Mac-PICT"
// block, 2 a "MAC " block of the type 'KQrw', 3 "Rich Text Format"; the
// rest is the content. Every read must stay within what was given: texts
// convert back to the same scrap text, length-prefixed blocks give at most
// their bytes less the prefix, and the clipboard object's text reader takes
// whatever 'utxt' or 'TEXT' came out.
#include "fuzz/FuzzSupport.h"

#include "platform/display/ClipboardExchange.h"
#include "platform/display/HeadlessFrame.h"

#include "framework/core/VClipScrap.h"
#include "framework/core/VText.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadType(uint32_t type, bool* present)
{
    OwnedHandle h(TbNewHandle(0));
    const int32_t size = TbGetScrap(h.Get(), type);
    *present = size >= 0;
    if (size < 0)
        return {};
    if (TbGetScrap(nullptr, type) != size)
        std::abort();   // measuring and reading disagree
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*h.Get()), reinterpret_cast<uint8_t*>(*h.Get()) + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static std::unique_ptr<HeadlessFrame> frame = [] {
        auto made = HeadlessFrame::Open(32, 32);
        made->Install();
        return made;
    }();
    static VClipScrap scrap;
    gClipScrap = &scrap;

    FuzzReader in(data, size);
    const uint8_t what = in.U8() % 4;
    size_t got = 0;
    const uint8_t* bytes = in.Bytes(in.Remaining() > 65536 ? 65536 : in.Remaining(), &got);
    const std::vector<uint8_t> content(bytes, bytes + got);

    frame->TakeClipboardFromOutside(what == 0 ? std::string(content.begin(), content.end()) : std::string());
    if (what == 1)
        (void)frame->PutClipboardData("Mac-PICT", content);   // only a crash or a leak counts
    else if (what == 2)
        (void)frame->PutClipboardData("MAC KQrw", content);   // only a crash or a leak counts
    else if (what == 3)
        (void)frame->PutClipboardData("Rich Text Format", content);   // only a crash or a leak counts

    for (const uint32_t type : {FourCC("TEXT"), FourCC("utxt")}) {
        bool present = false;
        const std::vector<uint8_t> text = ReadType(type, &present);
        if (!present)
            continue;
        if (type == FourCC("utxt") && text.size() % 2 != 0)
            std::abort();
        // The scrap text goes out and comes back unchanged.
        std::string outside;
        std::vector<uint8_t> back;
        if (!ScrapTextToClipboardText(type, text.data(), int32_t(text.size()), &outside)
            || !ClipboardTextToScrapText(type, outside, &back) || back != text)
            std::abort();
    }
    for (const uint32_t type : {FourCC("PICT"), FourCC("KQrw"), FourCC("RTF ")}) {
        bool present = false;
        const std::vector<uint8_t> block = ReadType(type, &present);
        if (present && block.size() > content.size())
            std::abort();
    }
    VText text;
    (void)scrap.GetTextInto(text);   // only a crash or a leak counts
    return 0;
}
