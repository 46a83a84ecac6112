/*
 * Answers the design events a host sends for a report area on a form by drawing a placeholder,
 * showing a properties message or releasing a data block. The entry function at the end builds a
 * plug-in from the event record for each of the four codes it forwards, lets it handle the event
 * and closes it, so results survive only in that record. On first need the plug-in creates a
 * document manager, which looks for the area's field in the table. The state this gives selects
 * the label's text and colour.
 */
#include "report/editor/QuickReportDesign.h"

#include "language/commands/CommandDialogs.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/Tokenizer.h"

#include "framework/core/VStr.h"
#include "framework/graphics/AppResourceFile.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VLookHandler.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kFieldTypePicture = 3;
constexpr int16_t kFieldTypeBlob = 30;
constexpr int16_t kBoundTextColour = 10;
constexpr int16_t kUnboundTextColour = 11;

std::string PascalText(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The name of a field of the table, empty when none.
std::string FieldNameOf(int16_t table, int16_t field)
{
    Handle definition = StructureTableDefinition(table);
    unsigned char name[256] = {};
    if (definition == nullptr || !CurrentTokenizerDelegate().FieldName(definition, field, false, name))
        return {};
    return PascalText(name);
}

// Reverses the four bytes, so 0x01020304 becomes 0x04030201. The work is done unsigned because a
// right shift of a negative value would drag the sign bit in.
int32_t Swapped(int32_t value)
{
    const auto u = uint32_t(value);
    return int32_t((u >> 24) | ((u >> 8) & 0xFF00) | ((u << 8) & 0xFF0000) | (u << 24));
}

} // namespace

// --- the document manager ---

void VKQ_PlugInDocMgr::Bind(int16_t table, const std::string& name, bool interprocess)
{
    // The old binding is cleared first, so every early return below leaves no field and State()
    // cannot report a stale one.
    fTable = table;
    fField = 0;
    fBound = false;
    if (table <= 0 || interprocess || table > StructureTableCount() || (!AcceptsBlobField() && !AcceptsPictureField()))
        return;
    Handle definition = StructureTableDefinition(table);
    if (definition == nullptr)
        return;
    const std::string wanted = name + "_";
    // Counting down from the last field makes the highest-numbered one win when several share the
    // name.
    for (int16_t field = StructureFieldCount(definition); field >= 1; --field) {
        if (FieldNameOf(table, field) == wanted) {
            fField = field;
            break;
        }
    }
    if (fField == 0)
        return;
    // A field of the wrong type stays recorded in fField with fBound false; State() needs that to
    // tell a wrong type from a missing field.
    const int16_t type = StructureFieldType(definition, fField);
    fBound = (type == kFieldTypePicture && AcceptsPictureField()) || (type == kFieldTypeBlob && AcceptsBlobField());
}

int16_t VKQ_PlugInDocMgr::State() const
{
    const bool pictures = AcceptsPictureField();
    const bool blobs = AcceptsBlobField();
    if (!pictures && !blobs)
        return 0;
    if (fField != 0 && fBound)
        return 1;
    // The offset says what the manager takes: 0 both kinds, 1 pictures only, 2 BLOBs only. For
    // CQR_BuilderDPDM, which takes only BLOBs, a field of another type gives 2 + 2 = 4 and no
    // field gives 5 + 2 = 7.
    const int16_t kinds = pictures && blobs ? 0 : pictures ? 1 : 2;
    return int16_t((fField != 0 ? 2 : 5) + kinds);
}

// --- the design plug-in ---

VKQ_DesignPlugIn::VKQ_DesignPlugIn(int16_t iconId, const QuickReportDesignRecord& record)
    : VFrame(nullptr, nullptr)
    , fIconId(iconId)
    , fAreaWidth(record.right - record.left)
    , fAreaHeight(record.bottom - record.top)
    , fAreaLeft(record.left)
    , fAreaTop(record.top)
    , fInterprocess(record.interprocess != 0)
    , fTable(record.table)
{
    // The cut to 31 bytes comes before the prefix is removed, so a name starting with "<>" keeps
    // at most 29. The prefix must go because the field lookup uses the bare name and
    // GetDesignLabel adds "<>" back from fInterprocess.
    std::string name = PascalText(record.name).substr(0, 31);
    if (name.rfind("<>", 0) == 0)
        name.erase(0, 2);
    fName = name;
    VFrame::Resize(fAreaWidth, fAreaHeight, 0);
}

VKQ_DesignPlugIn::~VKQ_DesignPlugIn() = default;

void VKQ_DesignPlugIn::MoveTo(int32_t x, int32_t y, int16_t redraw)
{
    if (x == fAreaLeft && y == fAreaTop)
        return;
    fAreaLeft = x;
    fAreaTop = y;
    fOffsetX = 0;
    fOffsetY = 0;
    VFrame::MoveTo(x, y, redraw);
}

// Must not be called from the constructor: NewDocMgr is virtual, and there the base version would
// run instead of the derived one. Binding happens once, on creation.
VKQ_PlugInDocMgr& VKQ_DesignPlugIn::AttachDocMgr()
{
    if (!fDocMgr) {
        fDocMgr = NewDocMgr();
        fDocMgr->Bind(fTable, fName, fInterprocess);
    }
    return *fDocMgr;
}

std::string VKQ_DesignPlugIn::GetDesignLabel(int16_t state)
{
    std::string label = (fInterprocess ? "<>" : "") + fName;
    if (state == 0)
        return label;
    unsigned char item[256] = {};
    TbGetIndString(item, kDesignLabels, state);
    std::string text = PascalText(item);
    // States 1 to 4 have a field, so its real name is shown; from 5 on there is none, and the name
    // it would need is built, such as "Sales_" for an area "Sales".
    const std::string field = state <= 4 ? FieldNameOf(AttachDocMgr().Table(), AttachDocMgr().Field()) : fName + "_";
    // The search resumes behind the inserted text, so a "$" inside the field's name is not
    // replaced again and the loop ends.
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + field.size()))
        text.replace(at, 1, field);
    return label + ": " + fTypeText + text;
}

void VKQ_DesignPlugIn::SetStoredDocument(Handle document, int32_t size)
{
    if (document != nullptr)
        UseStoredDocument(document, size);
}

void VKQ_DesignPlugIn::EditProperties(QuickReportDesignRecord& record)
{
    // The destructor of this local writes the outcome into the record, so record.data is final
    // only once this method has returned. HandleDesignEvent reads it after that.
    VKQ_PlugInProperties properties(*this, record);
    properties.Show();
}

void VKQ_DesignPlugIn::DrawContent(VPainter& painter)
{
    VKQ_PlugInDocMgr& manager = AttachDocMgr();
    const int16_t state = manager.State();
    VStr<255> label;
    const std::string text = GetDesignLabel(state);
    label.FromChars(text.data(), 0, int32_t(std::min<size_t>(text.size(), 255)), kCharSetMacRoman);
    const VRect whole(fOffsetX, fOffsetY, fAreaWidth, fAreaHeight);
    DrawLookElement(painter, kLookElementEditFrame, 0, &whole, nullptr);
    const int32_t x = fOffsetX + 3;
    const int32_t y = fOffsetY + 3;
    const int32_t width = fAreaWidth - 6;
    const int32_t height = fAreaHeight - 6;
    // With a margin of 3 on each side, an area 6 or less wide or high shows only its frame.
    if (width <= 0 || height <= 0)
        return;
    VIcon icon(&painter, AppResourceFile(), fIconId);
    int32_t iconWidth = 0;
    if (icon.Width() > 0) {
        icon.SetPosition(x, y);
        (void)painter.DrawPixelMap(icon, 0);   // an icon without bitmaps leaves its place empty
        iconWidth = icon.Width() + 3;
    }
    painter.UseStandardFont(0);
    painter.SetTextColorIndex(state <= 1 ? kBoundTextColour : kUnboundTextColour);
    painter.SetTextMode(kTextTransparent);
    if (width > iconWidth)
        painter.DrawTextInBox(label, 0, 0, x + iconWidth, y, width - iconWidth, height, /*truncate=*/true);
}

void VKQ_DesignPlugIn::DrawPlaceholder(VPainter& painter, int32_t originX, int32_t originY)
{
    painter.PushOrigin(originX, originY);
    painter.SelectLook(GetEffectiveLookKind());
    DrawContent(painter);
    painter.PopOrigin();
}

void VKQ_DesignPlugIn::HandleDesignEvent(QuickReportDesignRecord& record)
{
    switch (record.code) {
    case kDesignEventDraw: {
        VKQ_PlugInDocMgr& manager = AttachDocMgr();
        if (manager.HasDocuments() && record.storedDocument != nullptr && record.storedSize != 0)
            UseStoredDocument(record.storedDocument, record.storedSize);
        if (record.painter != nullptr)
            DrawPlaceholder(*record.painter, fAreaLeft, fAreaTop);
        record.answer = kDesignAnswerDrawn;
        break;
    }
    case kDesignEventProperties:
    case kDesignEventPropertiesToo:
        // Cleared first, so a manager without documents answers 0.
        record.resultFlag = 0;
        if (AttachDocMgr().HasDocuments()) {
            EditProperties(record);
            record.resultFlag = record.data != nullptr && record.dataSize > 0 ? kDesignPropertiesResult : int16_t(0);
        }
        break;
    case kDesignEventRelease:
    case kDesignEventReleaseToo: {
        VKQ_PlugInDocMgr& manager = AttachDocMgr();
        int32_t first = 0;
        // Four bytes are needed to hold the signature. A block that starts with another value is
        // not the manager's and stays in the record untouched.
        if (manager.HasDocuments() && record.data != nullptr && record.dataSize >= 4) {
            std::memcpy(&first, record.data, sizeof first);
            if (first == manager.GetDataSignature()) {
                TbDisposePtr(static_cast<Ptr>(record.data));
                record.data = nullptr;
                record.dataSize = 0;
            }
        }
        break;
    }
    case kDesignEventQuery:
    case kDesignEventQueryToo:
        // Both query codes arrive here, but only 603 gets an answer; 608 leaves the record as it
        // was.
        if (AttachDocMgr().HasDocuments() && record.code == kDesignEventQuery)
            record.answer = kDesignEventQuery;
        break;
    case kDesignEventPlaced:
        if (AttachDocMgr().HasDocuments() && record.storedDocument != nullptr && record.storedSize != 0)
            SetStoredDocument(record.storedDocument, record.storedSize);
        else
            SetStoredDocument(nullptr, 0);
        break;
    case kDesignEventClose:
        ReleaseDocument();
        Close();
        break;
    case kDesignEventDrawInRect:
        AttachDocMgr();
        // The record's rectangle replaces the one taken at construction, and it must do so before
        // drawing, since DrawContent works from these members.
        fAreaWidth = record.right - record.left;
        fAreaHeight = record.bottom - record.top;
        MoveTo(record.left, record.top, 0);
        VFrame::Resize(fAreaWidth, fAreaHeight, 0);
        if (record.painter != nullptr)
            DrawPlaceholder(*record.painter, fAreaLeft, fAreaTop);
        record.answer = kDesignAnswerDrawn;
        break;
    default:
        break;
    }
}

// --- the properties ---

VKQ_PlugInProperties::VKQ_PlugInProperties(VKQ_DesignPlugIn& plugIn, QuickReportDesignRecord& record)
    : fPlugIn(plugIn), fRecord(record)
{
    const VKQ_PlugInDocMgr& manager = plugIn.AttachDocMgr();
    fSignature = manager.GetDataSignature();
    fVersion = manager.GetDataVersion();
}

VKQ_PlugInProperties::~VKQ_PlugInProperties()
{
    fRecord.data = nullptr;
    fRecord.dataSize = 0;
    // The result is copied from a handle into a pointer block, the form the release event frees
    // with TbDisposePtr. An empty result or a failed allocation leaves null and 0 in the record,
    // and the handle is disposed either way.
    if (fResult != nullptr) {
        const int32_t size = TbGetHandleSize(fResult);
        Ptr block = size > 0 ? TbNewPtr(size) : nullptr;
        if (block != nullptr) {
            std::memcpy(block, *fResult, size_t(size));
            fRecord.data = block;
            fRecord.dataSize = size;
        }
        TbDisposeHandle(fResult);
    }
}

void VKQ_PlugInProperties::Show()
{
    static const unsigned char kName[] = "\x0CNoProperties";
    Handle text = TbGetNamedResource(FourCC("STR "), kName);
    std::string message;
    if (text != nullptr && *text != nullptr && TbGetHandleSize(text) > 0) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(*text);
        // The length byte is capped by the bytes present: a resource of 10 bytes claiming 20
        // characters gives 9.
        message.assign(reinterpret_cast<const char*>(bytes + 1),
            std::min<size_t>(bytes[0], size_t(TbGetHandleSize(text) - 1)));
    }
    CurrentCommandDialogs().ShowAlert(message, std::string());
}

// Takes ownership of the handle: a different earlier result is disposed, while passing the same
// one again keeps it.
void VKQ_PlugInProperties::SetResult(Handle result)
{
    if (fResult != nullptr && fResult != result)
        TbDisposeHandle(fResult);
    fResult = result;
}

Handle VKQ_PlugInProperties::GetStoredData()
{
    if (fResult != nullptr)
        return fResult;
    if (fRecord.data == nullptr || fRecord.dataSize < 8)
        return nullptr;
    int32_t words[2] = {};
    std::memcpy(words, fRecord.data, sizeof words);
    // Data written in the other byte order is recognised by swapping both words: a version 3 then
    // reads as 0x03000000 and swaps back to 3. The bytes themselves are copied unswapped, so a
    // caller has to handle the order.
    const bool ours = (words[0] == fSignature && words[1] <= fVersion)
        || (Swapped(words[0]) == fSignature && Swapped(words[1]) <= fVersion);
    if (!ours)
        return nullptr;
    Handle copy = TbNewHandle(fRecord.dataSize);
    if (copy == nullptr)
        return nullptr;
    std::memcpy(*copy, fRecord.data, size_t(fRecord.dataSize));
    // The copy becomes the result, so the caller must not dispose it, and the destructor writes it
    // back to the record even if nothing was changed.
    SetResult(copy);
    return fResult;
}

// --- the package's design events ---

void QuickReportPackageDesignEvent(QuickReportDesignRecord& record)
{
    switch (record.code) {
    case kDesignEventDraw:
    case kDesignEventProperties:
    case kDesignEventRelease:
    case kDesignEventQuery: {
        const int16_t resourceFile = TbCurResFile();
        {
            // The inner block destroys the plug-in before the current resource file is restored,
            // so anything its destructor does cannot alter that file afterwards.
            CQR_BuilderDP plugIn(record);
            plugIn.HandleDesignEvent(record);
            plugIn.Close();
        }
        TbUseResFile(resourceFile);
        break;
    }
    default:
        break;
    }
}
