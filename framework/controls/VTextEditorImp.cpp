/*
 * Supplies the parts of a text editor that need no knowledge of its engine, by calling the virtual
 * methods a derived editor implements. Text passes through InsertText and CopyText as Mac Roman
 * bytes, with strings converted on the way in and out. Loading from a resource inserts the text
 * first, then applies style runs and, for styled-text records, the selection. Style helpers turn
 * names, indexes and colour parts into the plain SetFont, SetTextColor and similar calls.
 */
#include "framework/controls/VTextEditorImp.h"

#include "framework/controls/StyledTextRecords.h"
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/VCommand.h"
#include "framework/ui/VLookHandler.h"

#include "framework/files/VResourceFile.h"

#include "framework/core/VString.h"
#include "framework/core/VText.h"
#include "framework/util/StandardColors.h"

#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <string>

namespace {

// A resource of the source, locked for the time of a read.
class LockedResource {
public:
    // The source must not be null; LoadFromResource checks it before making one of these. The
    // bytes stay valid while the object lives, so they have to be used within its scope.
    LockedResource(VResourceSource* source, uint32_t type, int16_t id) : fSource(source)
    {
        fHandle = source->GetResource(type, id, nullptr);
        if (fHandle != nullptr) {
            fBytes = static_cast<const uint8_t*>(source->LockResource(fHandle));
            fSize = fBytes != nullptr ? source->GetResourceSize(fHandle) : 0;
        }
    }
    ~LockedResource()
    {
        // A handle that was found is released even if locking it gave no bytes.
        if (fHandle == nullptr)
            return;
        fSource->UnlockResource(fHandle);
        fSource->ReleaseResource(fHandle);
    }
    // A copy would unlock and release the same handle a second time.
    LockedResource(const LockedResource&) = delete;
    LockedResource& operator=(const LockedResource&) = delete;
    bool Exists() const { return fBytes != nullptr; }
    const uint8_t* Bytes() const { return fBytes; }
    size_t Size() const { return fSize; }

private:
    VResourceSource* fSource;
    Handle fHandle = nullptr;
    const uint8_t* fBytes = nullptr;
    size_t fSize = 0;
};

uint32_t PackColour(uint8_t red, uint8_t green, uint8_t blue)
{
    // Red goes into the low byte: red 255, green 128, blue 0 gives 0x000080FF.
    return uint32_t(blue) << 16 | uint32_t(green) << 8 | red;
}

} // namespace

VTextEditorImp::VTextEditorImp(VView* parent, const VShape* bounds, bool verticalBar, bool horizontalBar)
    : VViewScroller(parent, bounds, verticalBar, horizontalBar, false)
{
}

VTextEditorImp::~VTextEditorImp() = default;

void VTextEditorImp::SetModified(bool modified)
{
    // The flag is stored before the message goes out, so a parent that asks IsModified gets true.
    // Setting true again sends the message again.
    fModified = modified;
    if (modified && fChangeMessage != 0 && GetParent() != nullptr)
        GetParent()->SendMessage(this, fChangeMessage, 0);
}

bool VTextEditorImp::SetTextFromString(const VString& text, bool replaceAll)
{
    const std::string mac = MacTextOfTextEditUnits(TextEditUnitsOf(text));
    return InsertText(mac.data(), int32_t(mac.size()), replaceAll);
}

void VTextEditorImp::GetText(VString& out, bool all) const
{
    // The handle from CopyText belongs to this method, so its bytes are copied into a string
    // before it is disposed of. A null handle makes the result an empty string.
    Handle bytes = CopyText(all);
    if (bytes == nullptr) {
        TextEditStringFromUnits(std::u16string(), out);
        return;
    }
    const std::string mac(*bytes, size_t(TbGetHandleSize(bytes)));
    TbDisposeHandle(bytes);
    TextEditStringFromUnits(TextEditUnitsOfMacText(mac), out);
}

void VTextEditorImp::SetBackColorRGB(uint8_t red, uint8_t green, uint8_t blue)
{
    SetBackColor(PackColour(red, green, blue));
}

void VTextEditorImp::SetTextColorRGB(uint8_t red, uint8_t green, uint8_t blue)
{
    SetTextColor(PackColour(red, green, blue));
}

void VTextEditorImp::ApplyStandardFont(int16_t kind)
{
    VText name;
    int16_t size = 8;
    uint8_t bold = 0;
    uint8_t italic = 0;
    VLookHandler* look = GetEffectiveLookHandler();
    // The fallback sets the size and both flags again, in case GetFont stored some of them before
    // it failed.
    if (look == nullptr || !look->GetFont(nullptr, kind, &name, &size, &bold, &italic)) {
        TextEditStringFromUnits(u"MS Sans Serif", name);
        size = 8;
        bold = 0;
        italic = 0;
    }
    // SetPlain comes first so that the bold and italic set below it stand.
    SetPlain();
    SetFontByName(name);
    SetSize(size);
    SetBold(bold != 0);
    SetItalic(italic != 0);
}

void VTextEditorImp::SetFontByName(const VString& name)
{
    const std::string mac = MacTextOfTextEditUnits(TextEditUnitsOf(name));
    // A Pascal string: the length byte, then the characters. The name is cut to 255 bytes, the
    // most the length byte can tell and the buffer can hold.
    unsigned char pascal[256] = {};
    pascal[0] = uint8_t(std::min<size_t>(mac.size(), 255));
    std::memcpy(pascal + 1, mac.data(), pascal[0]);
    // The system font is what gets set if the lookup stores no number.
    int16_t number = kTbSystemFontNumber;
    TbGetFontNumber(pascal, &number);
    SetFont(number);
}

void VTextEditorImp::SetBackColorIndex(int16_t index)
{
    const int32_t colour = GetStandardColor(index);
    // An index without a standard colour leaves the present colour alone.
    if (colour != kNoStandardColor)
        SetBackColor(uint32_t(colour));
}

void VTextEditorImp::SetTextColorIndex(int16_t index)
{
    const int32_t colour = GetStandardColor(index);
    if (colour != kNoStandardColor)
        SetTextColor(uint32_t(colour));
}

void VTextEditorImp::UpdateStyleCommands()
{
    VText name;
    GetFontName(name);
    SetCommandText(kTextEditorFontCommand, name, 1);
    uint8_t face = 0;
    GetFace(face);
    const struct {
        int32_t number;
        uint8_t bit;
    } faces[] = {{kTextEditorBoldCommand, kStyleFaceBold}, {kTextEditorItalicCommand, kStyleFaceItalic},
        {kTextEditorUnderlineCommand, kStyleFaceUnderline}};
    for (const auto& f : faces)
        SetCommandLongValue(f.number, (face & f.bit) != 0 ? 1 : 0, 1);
    int16_t size = 0;
    GetSize(size);
    // The size is published as an offset from the base: 12 points becomes 612.
    SetCommandLongValue(kTextEditorSizeCommand, size + kTextEditorSizeCommandBase, 1);
    uint32_t colour = 0;
    GetTextColor(colour);
    SetCommandLongValue(kTextEditorColourCommand, int32_t(colour), 1);
}

void VTextEditorImp::MoveCaretToEdge(bool toEnd)
{
    // The large offset stands for the end of the text, as in SelectAll, and relies on the derived
    // editor's SetSelection to cut it to the text's length.
    const int32_t at = toEnd ? 0x7FFFFFFF : 0;
    SetSelection(at, at);
}

void VTextEditorImp::PushSelection()
{
    int32_t start = 0;
    int32_t end = 0;
    GetSelection(start, end);
    // The two stacks grow and shrink together, so that their last elements always belong to the
    // same selection.
    fStartStack.push_back(start);
    fEndStack.push_back(end);
}

void VTextEditorImp::PopSelection()
{
    if (fStartStack.empty())
        return;   // nothing pushed: the selection stays
    const int32_t end = fEndStack.back();
    const int32_t start = fStartStack.back();
    fEndStack.pop_back();
    fStartStack.pop_back();
    SetSelection(start, end);
}

bool VTextEditorImp::ApplyStyleRuns(const uint8_t*, int32_t, bool)
{
    // An editor that does not override this takes no styles. LoadFromResource ignores the answer,
    // so its text still counts as loaded.
    return false;
}

bool VTextEditorImp::LoadFromResource(VResourceSource* source, uint32_t type, int16_t id, bool replaceAll)
{
    bool loaded = false;
    if (source != nullptr && IsStyledTextRecordType(type)) {
        LockedResource record(source, type, id);
        StyledTextRecord read;
        // Any read result but kText leaves loaded false and ends in the empty insertion below.
        if (record.Exists() &&
            ReadStyledTextRecord(record.Bytes(), record.Size(), &read) == StyledRecordRead::kText) {
            const std::string mac = MacTextOfTextEditUnits(read.text);
            loaded = InsertText(mac.data(), int32_t(mac.size()), replaceAll);
            std::string scrap;
            // The order matters: runs and selection are offsets into the text, so the text has to
            // be in place before them.
            if (loaded && !read.runs.empty() && WriteStyleScrap(read.runs, &scrap))
                ApplyStyleRuns(reinterpret_cast<const uint8_t*>(scrap.data()), int32_t(scrap.size()), replaceAll);
            if (loaded && read.hasSelection)
                SetSelection(read.selStart, read.selEnd);
        }
    } else if (source != nullptr && (type == kStyleResourceType || type == kTextResourceType)) {
        // For 'styl' the id names a pair: the 'TEXT' resource of that id and the 'styl' of the
        // same id. If the 'styl' is absent the text stays without its styles and the load still
        // succeeds.
        LockedResource text(source, kTextResourceType, id);
        if (text.Exists()) {
            loaded = InsertText(reinterpret_cast<const char*>(text.Bytes()), int32_t(text.Size()), replaceAll);
            if (loaded && type == kStyleResourceType) {
                LockedResource styles(source, kStyleResourceType, id);
                if (styles.Exists())
                    ApplyStyleRuns(styles.Bytes(), int32_t(styles.Size()), replaceAll);
            }
        }
    }
    // A failed load still inserts an empty text, so that with replaceAll the former text does not
    // remain as if it were the one asked for.
    if (!loaded)
        InsertText(nullptr, 0, replaceAll);
    return loaded;
}
