/*
 * Carries data between the toolbox scrap and the clipboard of a display frame. Installing a frame
 * hooks four routines into the scrap; reads and writes pass through one callback, which hands them
 * to the routine for that direction. Text is converted between the scrap's Mac Roman or UTF-16
 * with CR line ends and the clipboard's UTF-8 with LF. Other types travel as unchanged bytes under
 * a format name, with a length in front except for rich text. The installed frame and a flag for
 * Unicode text are the shared state.
 */
#include "platform/display/ClipboardExchange.h"

#include "platform/display/DisplayFrame.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbNativeText.h"
#include "platform/toolbox/TbScrap.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kTypeText = FourCC("TEXT");
constexpr uint32_t kTypeUnicodeText = FourCC("utxt");
constexpr uint32_t kTypePicture = FourCC("PICT");
// The trailing space belongs to the type, which has four characters.
constexpr uint32_t kTypeRichText = FourCC("RTF ");
constexpr char kCR = '\r';
constexpr char kLF = '\n';
// Text is converted in pieces of this many bytes.
constexpr int32_t kTextPiece = 16384;

// Borrowed, not owned: it must stay valid until another frame or null is installed. Null means
// that there is no clipboard to exchange with.
DisplayFrame* sFrame = nullptr;
// 'utxt' was written since the last clear: 'TEXT' then leaves the text.
bool sUnicodeWritten = false;

// --- UTF-8 and UTF-16 ---

void AppendUtf8(uint32_t code, std::string* out)
{
    // The callers pass no surrogates and nothing above U+10FFFF, so four bytes are enough. For
    // example, U+00E9 becomes C3 A9.
    if (code < 0x80) {
        out->push_back(char(code));
    } else if (code < 0x800) {
        out->push_back(char(0xC0 | (code >> 6)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(char(0xE0 | (code >> 12)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (code >> 18)));
        out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    }
}

// The next code point of UTF-8 text at *at (moved past it); U+FFFD for a
// malformed, overlong or surrogate sequence, which takes one byte.
uint32_t NextUtf8(const std::string& text, size_t* at)
{
    // The caller makes sure that *at lies inside the text. Every path moves it by at least one
    // byte, so the loops that call this come to an end.
    const uint8_t lead = uint8_t(text[*at]);
    int32_t extra = 0;
    uint32_t code = 0;
    // The smallest code point that needs this many bytes; a lower result is an overlong form. C0
    // 80 decodes to 0, below 0x80, and is refused.
    uint32_t least = 0;
    if (lead < 0x80) {
        ++*at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
        ++*at;
        return 0xFFFD;
    }
    // The text ends before the sequence does.
    if (*at + size_t(extra) >= text.size()) {
        ++*at;
        return 0xFFFD;
    }
    for (int32_t i = 1; i <= extra; ++i) {
        const uint8_t next = uint8_t(text[*at + size_t(i)]);
        // Only the lead byte is used up, so the byte that broke the sequence is looked at again as
        // a possible start.
        if ((next & 0xC0) != 0x80) {
            ++*at;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++*at;
        return 0xFFFD;
    }
    *at += size_t(extra) + 1;
    return code;
}

// CR LF and lone LF become CR.
std::string WithMacLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The CR is dropped, and the LF after it becomes the single CR on the next round.
        if (text[i] == kCR && i + 1 < text.size() && text[i + 1] == kLF)
            continue;
        out.push_back(text[i] == kLF ? kCR : text[i]);
    }
    return out;
}

// CR LF stays one LF; a lone CR becomes LF.
std::string WithNativeLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The CR is dropped here and the LF after it is copied, so the pair does not become two
        // line ends.
        if (text[i] == kCR && i + 1 < text.size() && text[i + 1] == kLF)
            continue;
        out.push_back(text[i] == kCR ? kLF : text[i]);
    }
    return out;
}

// The length is in the machine's own byte order and does not count itself: 3 bytes of data make a
// block of 7. UnwrapClipboardBlock is the reverse. The size must not be negative, which the
// callers check.
std::vector<uint8_t> LengthPrefixed(const void* data, int32_t size)
{
    std::vector<uint8_t> block(sizeof(uint32_t) + size_t(size));
    const uint32_t length = uint32_t(size);
    std::memcpy(block.data(), &length, sizeof length);
    if (size > 0)
        std::memcpy(block.data() + sizeof length, data, size_t(size));
    return block;
}

// Hands the bytes to the scrap's handle: the size, or the resize's error.
int32_t DeliverBytes(const std::vector<uint8_t>& bytes, Handle handle)
{
    const int32_t size = int32_t(bytes.size());
    // Without a handle the caller only wants to know the size.
    if (handle == nullptr)
        return size;
    TbSetHandleSize(handle, size);
    if (const OSErr err = TbMemError(); err != kTbNoErr)
        return err;
    // The handle is dereferenced only after the resize, which may have moved its memory.
    if (size > 0)
        std::memcpy(*handle, bytes.data(), size_t(size));
    return size;
}

// --- the scrap's exchange routines ---

void ExchangeClear(void*)
{
    // A clear starts a new set of scrap types, so plain text may be written again.
    sUnicodeWritten = false;
    if (sFrame != nullptr)
        sFrame->ClearClipboard();
}

bool ExchangeWrite(uint32_t type, const void* data, int32_t size, void*)
{
    return ClipboardCallback(kClipboardWrite, ScrapTypeToFormat(type), type, data, nullptr, &size) != 0;
}

int32_t ExchangeRead(uint32_t type, Handle destination, void*)
{
    // Starts as the error, so a read that sets nothing counts as no data.
    int32_t size = kTbNoScrapTypeErr;
    (void)ClipboardCallback(kClipboardRead, ScrapTypeToFormat(type), type, nullptr, destination, &size);   // the size says it
    return size;
}

uint32_t ExchangeOutsideChanges(void*)
{
    return sFrame != nullptr ? sFrame->ClipboardOutsideChanges() : 0;
}

} // namespace

void InstallClipboardExchange(DisplayFrame* frame)
{
    // The hooks carry no frame of their own, so the routines find it through this variable.
    sFrame = frame;
    // The flag describes what was written to the former frame and says nothing about the new one.
    sUnicodeWritten = false;
    if (frame == nullptr) {
        // Empty hooks detach the scrap from the clipboard.
        TbSetScrapExchangeHooks(TbScrapExchangeHooks{});
        return;
    }
    TbScrapExchangeHooks hooks;
    hooks.clear = ExchangeClear;
    hooks.write = ExchangeWrite;
    hooks.read = ExchangeRead;
    hooks.outsideChanges = ExchangeOutsideChanges;
    TbSetScrapExchangeHooks(hooks);
}

// The type selects the data for reading and writing; the format matters only for the change
// notice. The size goes in for a write and comes out for a read. A read returns 0 whether or not
// it found data, so its caller must look at the size.
int32_t ClipboardCallback(int16_t operation, const std::string& format, uint32_t type, const void* data,
    Handle handle, int32_t* size)
{
    switch (operation) {
    case kClipboardRead:
        if (size != nullptr)
            *size = sFrame != nullptr ? ReadClipboardToScrap(*sFrame, type, handle) : kTbNoScrapTypeErr;
        return 0;
    case kClipboardWrite:
        return sFrame != nullptr && size != nullptr && WriteScrapToClipboard(*sFrame, *size, type, data) ? 1 : 0;
    case kClipboardChanged:
        return ClipboardChanged(format) ? 1 : 0;
    default:
        return 0;
    }
}

bool ClipboardChanged(const std::string& format)
{
    // The count is what the scrap's readers see move.
    (void)TbInfoScrap();
    return FormatToScrapType(format) != 0;
}

// Gives 0 for a format that has no scrap type. Other types are spelled out after a prefix: "MAC
// snd " gives 'snd ', or 0x736E6420. The empty name gives 'TEXT', so 'utxt' does not survive the
// way to a name and back.
uint32_t FormatToScrapType(const std::string& format)
{
    if (format.empty())
        return kTypeText;
    if (format == "Mac-PICT")
        return kTypePicture;
    if (format == "Rich Text Format")
        return kTypeRichText;
    constexpr size_t kPrefix = 4;
    // Exactly four characters must follow the prefix, as a type has four bytes.
    if (format.size() != kPrefix + 4 || format.compare(0, kPrefix, "MAC ") != 0)
        return 0;
    uint32_t type = 0;
    // The cast to an unsigned byte keeps characters above 0x7F from spreading their sign into the
    // upper bits.
    for (size_t i = kPrefix; i < format.size(); ++i)
        type = (type << 8) | uint8_t(format[i]);
    return type;
}

std::string ScrapTypeToFormat(uint32_t type)
{
    // Both text types share the clipboard's one text, which has the empty name.
    if (type == kTypeText || type == kTypeUnicodeText)
        return std::string();
    if (type == kTypePicture)
        return "Mac-PICT";
    if (type == kTypeRichText)
        return "Rich Text Format";
    std::string name = "MAC ";
    // The highest byte comes first, which is the order FormatToScrapType reads.
    for (int shift = 24; shift >= 0; shift -= 8)
        name.push_back(char(uint8_t(type >> shift)));
    return name;
}

// Returns false for bad arguments, for a type that is not text and when memory runs out; *out
// changes only on success.
bool ScrapTextToClipboardText(uint32_t type, const uint8_t* data, int32_t size, std::string* out)
{
    if (size < 0 || (data == nullptr && size > 0) || out == nullptr)
        return false;
    std::string text;
    try {
        if (type == kTypeText) {
            // Mac Roman is one byte a character: the pieces never cut one.
            std::vector<uint8_t> piece(size_t(kTextPiece) * 3);
            // A Mac Roman character takes up to three bytes in UTF-8, hence a buffer of three
            // times the piece.
            for (int32_t at = 0; at < size; at += kTextPiece) {
                const int32_t count = size - at < kTextPiece ? size - at : kTextPiece;
                const int32_t written =
                    TbTextMacToNative(data + at, count, piece.data(), int32_t(piece.size()));
                text.append(reinterpret_cast<const char*>(piece.data()), size_t(written));
            }
        } else if (type == kTypeUnicodeText) {
            // UTF-16 units have two bytes, so an odd size cannot be whole text.
            if (size % 2 != 0)
                return false;
            for (int32_t at = 0; at < size; at += 2) {
                uint16_t unit = 0;
                // Copied because the data need not be aligned for 16-bit access; the units are in
                // the machine's byte order.
                std::memcpy(&unit, data + at, sizeof unit);
                uint32_t code = unit;
                // A high surrogate counts only if a whole second unit follows inside the data.
                if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < size) {
                    uint16_t low = 0;
                    std::memcpy(&low, data + at + 2, sizeof low);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
                        code = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
                        // Together with the loop's own step this passes all four bytes of the
                        // pair.
                        at += 2;
                    }
                }
                if (code >= 0xD800 && code <= 0xDFFF)
                    code = 0xFFFD;   // a lone surrogate
                AppendUtf8(code, &text);
            }
        } else {
            return false;
        }
        *out = WithNativeLineEnds(text);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary failure, so the exception does not reach the
        // scrap that called the hook.
        return false;
    }
    return true;
}

// The reverse of ScrapTextToClipboardText, with the same rule that *out changes only on success.
// The line ends are changed while the text is still UTF-8, where CR and LF bytes never occur
// inside a longer character.
bool ClipboardTextToScrapText(uint32_t type, const std::string& text, std::vector<uint8_t>* out)
{
    if (out == nullptr)
        return false;
    try {
        // Malformed sequences become U+FFFD first, so both scrap texts
        // replace the same characters.
        std::string clean;
        clean.reserve(text.size());
        for (size_t at = 0; at < text.size();)
            AppendUtf8(NextUtf8(text, &at), &clean);
        const std::string mac = WithMacLineEnds(clean);
        std::vector<uint8_t> bytes;
        if (type == kTypeText) {
            // A piece ends on a character's first byte, so none is cut.
            size_t at = 0;
            std::vector<uint8_t> piece(size_t(kTextPiece) + 4);
            while (at < mac.size()) {
                size_t end = at + size_t(kTextPiece) < mac.size() ? at + size_t(kTextPiece) : mac.size();
                // Steps back while the piece would end in front of a continuation byte. The text
                // was cleaned above, so this takes at most three steps.
                while (end < mac.size() && end > at && (uint8_t(mac[end]) & 0xC0) == 0x80)
                    --end;
                // Makes sure that each round moves on by at least one byte.
                if (end == at)
                    end = at + 1;
                const int32_t written = TbTextNativeToMac(reinterpret_cast<const uint8_t*>(mac.data() + at),
                    int32_t(end - at), piece.data(), int32_t(piece.size()));
                bytes.insert(bytes.end(), piece.begin(), piece.begin() + written);
                at = end;
            }
        } else if (type == kTypeUnicodeText) {
            for (size_t at = 0; at < mac.size();) {
                const uint32_t code = NextUtf8(mac, &at);
                uint16_t units[2];
                int32_t count = 1;
                if (code >= 0x10000) {
                    // The reverse of the pairing above: U+1F600 less 0x10000 is 0xF600, whose
                    // upper bits give D83D and whose lower ten give DE00.
                    units[0] = uint16_t(0xD800 + ((code - 0x10000) >> 10));
                    units[1] = uint16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
                    count = 2;
                } else {
                    units[0] = uint16_t(code);
                }
                const uint8_t* raw = reinterpret_cast<const uint8_t*>(units);
                // One unit adds two bytes and a pair adds four, in the machine's byte order.
                bytes.insert(bytes.end(), raw, raw + count * 2);
            }
        } else {
            return false;
        }
        *out = std::move(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Bytes beyond the stated length are dropped: a block of 16 bytes with the length 3 gives 3 bytes.
// A length of 0 is valid and gives empty data.
bool UnwrapClipboardBlock(const std::vector<uint8_t>& block, std::vector<uint8_t>* out)
{
    uint32_t length = 0;
    if (out == nullptr || block.size() < sizeof length)
        return false;
    std::memcpy(&length, block.data(), sizeof length);
    // The subtraction cannot wrap, as the size was checked above, while adding to a huge length
    // could.
    if (length > block.size() - sizeof length)
        return false;
    try {
        out->assign(block.begin() + sizeof length, block.begin() + sizeof length + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool PutMacPict(DisplayFrame& frame, const void* data, int32_t size)
{
    if (size < 0 || (data == nullptr && size > 0))
        return false;
    try {
        return frame.PutClipboardData(ScrapTypeToFormat(kTypePicture), LengthPrefixed(data, size));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool WriteScrapToClipboard(DisplayFrame& frame, int32_t size, uint32_t type, const void* data)
{
    if (size < 0 || (data == nullptr && size > 0))
        return false;
    if (type == kTypeText || type == kTypeUnicodeText) {
        // Plain text would replace the fuller Unicode text with its Mac Roman form. Skipping it
        // counts as success, so the scrap sees no error.
        if (type == kTypeText && sUnicodeWritten)
            return true;
        std::string text;
        if (!ScrapTextToClipboardText(type, static_cast<const uint8_t*>(data), size, &text))
            return false;
        if (!frame.SetClipboardText(text))
            return false;
        // Set only once the frame has taken the text; after a failed 'utxt' the 'TEXT' version can
        // still be written.
        if (type == kTypeUnicodeText)
            sUnicodeWritten = true;
        return true;
    }
    if (type == kTypePicture)
        return PutMacPict(frame, data, size);
    try {
        if (type == kTypeRichText) {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            // Rich text goes out as bare bytes, with no length in front, and ReadClipboardToScrap
            // takes it back the same way.
            return frame.PutClipboardData(ScrapTypeToFormat(type), std::vector<uint8_t>(bytes, bytes + size));
        }
        return frame.PutClipboardData(ScrapTypeToFormat(type), LengthPrefixed(data, size));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Returns the size of the data or a toolbox error. With a null handle the data is still fetched
// and converted, as the size is known only then.
int32_t ReadClipboardToScrap(DisplayFrame& frame, uint32_t type, Handle handle)
{
    std::vector<uint8_t> bytes;
    if (type == kTypeText || type == kTypeUnicodeText) {
        std::string text;
        // Empty text counts as no text at all, so the scrap does not get a type with nothing in
        // it.
        if (!frame.GetClipboardText(&text) || text.empty() || !ClipboardTextToScrapText(type, text, &bytes))
            return kTbNoScrapTypeErr;
        return DeliverBytes(bytes, handle);
    }
    std::vector<uint8_t> block;
    if (!frame.GetClipboardData(ScrapTypeToFormat(type), &block))
        return kTbNoScrapTypeErr;
    if (type == kTypeRichText)
        return DeliverBytes(block, handle);
    // A block too short for its own length is treated as if the type were absent.
    if (!UnwrapClipboardBlock(block, &bytes))
        return kTbNoScrapTypeErr;
    return DeliverBytes(bytes, handle);
}
