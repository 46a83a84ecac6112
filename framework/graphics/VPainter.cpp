// The painter's life: construction, attaching to and detaching from a
// device context (saving and restoring what it changes there), nested use,
// reset and the empty virtual slots of the kinds that buffer, print or
// record.
#include "framework/graphics/VPainter.h"

#include "framework/graphics/VFontBuffer.h"
#include "framework/util/LookTable.h"
#include "platform/native/NativeDCText.h"

#include <algorithm>

namespace {

// The painter number of the last construction.
int32_t gPainterSerial = 0;

// The pattern rows that differ from any pattern set later: the word
// 0x12345678 twice, in the machine's order.
constexpr uint8_t kPatternSentinel[8] = {0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};

// Deletes the objects that free lets go and drops them from the list.
template <typename Object, typename Free, typename Delete>
void FreeObjects(std::vector<Object*>& objects, Free&& free, Delete&& destroy)
{
    // The predicate runs once for each element, so an object is destroyed once and its pointer
    // leaves the list in the same pass.
    std::erase_if(objects, [&](Object* object) {
        if (!free(object))
            return false;
        destroy(object);
        return true;
    });
}

} // namespace

VPainter::VPainter(NativeDCRef dc, bool prepare)
    : fSerial(++gPainterSerial)
{
    // The look and the prepare flag must be in place before AttachDC, which reads the flag and
    // sets its default colours by index through the look.
    SelectLook(-1);
    fPrepareOnAttach = prepare ? 1 : 0;
    AttachDC(dc);
    // A prepared painter starts as if one use were open, so a later BeginUse only nests and does
    // not attach again.
    fUseCount = (dc != nullptr && prepare) ? 1 : 0;
}

VPainter::VPainter()
    : fSerial(++gPainterSerial)
{
    SelectLook(-1);
    fPrepareOnAttach = 1;
}

VPainter::~VPainter()
{
    fFontBuffer.reset();
    // Detach must come before the deletions below: it selects the DC's own pen and brush back, so
    // the cached ones are no longer selected when they are deleted. For a prepared DC it has also
    // deleted the font and set fFont to null.
    Detach(true);
    NativeFontDelete(fFont);
    fFont = nullptr;
    ClearClipStack();
    NativeBrushDelete(fFrameBrush);
    NativeBrushDelete(fBackBrush);
    NativeBrushDelete(fFillBrush);
    NativePenDelete(fPen);
    // Forced, because no stack will be popped again and even objects still held there must go.
    FreeRetiredObjects(true);
}

// --- the virtual slots ---

void VPainter::BeginOffscreen(VFrame* frame) {}
void VPainter::FlushOffscreen(const VRegion* region, bool keep) {}
void VPainter::FlushOffscreenRect(const VShape* rect, bool keep) {}
void VPainter::FlushOffscreenAll(bool keep) {}
void VPainter::AbortOffscreen() {}

bool VPainter::IsRecordingPicture() const
{
    return false;
}

int32_t VPainter::IsPrinter() const
{
    return 0;
}

int32_t VPainter::GetBufferWidth() const
{
    return 0;
}

int32_t VPainter::GetBufferHeight() const
{
    return 0;
}

void VPainter::Reset()
{
    // The object, brush and pen stacks are emptied before FreeRetiredObjects at the end, which
    // then finds no holder left and can delete the retired objects without force.
    fObjectStack.Clear();
    fBrushStack.Clear();
    fPenStack.Clear();
    fSpareByteStack.Clear();
    fOriginStack.Clear();
    ClearClipStack();
    NativeDCDelete(fPixelMapDC);
    fPixelMapDC = nullptr;
    fSpareRealStack.Clear();
    fPenLocationStack.Clear();
    fScaleStack.Clear();
    ResetTransform();
    FreeRetiredObjects(false);
}

void VPainter::ResetTransform()
{
    fOriginX = 0;
    fOriginY = 0;
    fScalingOn = 0;
    fScaleX = 1.0;
    fScaleY = 1.0;
    fDeviceScalingOn = 0;
    fFactorX = 1.0;
    fFactorY = 1.0;
    fReferenceRatioX = 1.0;
    fReferenceRatioY = 1.0;
    fAdvanceRemainder = 0.0f;
    fPenXExtra = 0.0;
    fTextAngle = 0.0f;
    fSpareByte = 0;
    MarkAllDirty();
}

// --- device context ---

void VPainter::AttachDC(NativeDCRef dc)
{
    // The old DC must get its state back first, since the fSaved fields are overwritten below when
    // the new one is prepared.
    Detach(true);
    if (dc == nullptr)
        return;
    fCurrentDC = dc;
    fBaseDC = dc;
    std::copy(kPatternSentinel, kPatternSentinel + 8, fLinePattern);
    std::copy(kPatternSentinel, kPatternSentinel + 8, fFillPattern);
    ResetTransform();
    fPenX = 0.0;
    fPenY = 0.0;
    fPenShape = 0;
    fTransferMode = 0;
    fTextMode = 0;
    fPenColor = kColorUnset;
    fFillColor = kColorUnset;
    fBackColor = kColorUnset;
    fTextColor = kColorUnset;
    fCopyBackColor = 0xFFFFFF;
    fCopyForeColor = 0;
    fStyle = 0;
    fFontSize = -1.0;
    fPenDotted = 0;
    fFontIsTrueType = 0;
    fFontSizeAbsolute = 0;
    fGdiMode = kGdiModeNone;
    CacheSystemPalette(dc);
    // Without the flag nothing is selected into the DC and fDCPrepared stays 0, so a later Detach
    // has nothing to restore.
    if (fPrepareOnAttach == 0)
        return;
    // Each of these calls answers the value it replaces, which is what gets saved. The text and
    // back colours and the viewport origin are read separately, before the setters below can
    // change them.
    fSavedTextAlign = NativeDCSetTextAlign(dc, kNativeTextAlignBaseline | kNativeTextAlignUpdateCP);
    fSavedBrush = NativeDCSelectBrush(dc, NativeStockBrush(NativeStockBrushKind::kBlack));
    fSavedPen = NativeDCSelectPen(dc, NativeStockPen(NativeStockPenKind::kBlack));
    fSavedFont = NativeDCSelectFont(dc, NativeStockFont(NativeStockFontKind::kSystem));
    fSavedTextColor = NativeDCGetTextColor(dc);
    fSavedBackColor = NativeDCGetBackColor(dc);
    NativeDCGetViewportOrigin(dc, &fSavedViewportX, &fSavedViewportY);
    fDCPrepared = 1;
    SetBackColorIndex(0);
    SetFillColorIndex(10);
    SetLineColorIndex(10);
    SetTextColorIndex(10);
    SetFillPattern(kPatternSolid);
    SetLinePattern(kPatternSolid);
    SetLineSize(1.0);
    SetTransferMode(kTransferCopy);
    UseStandardFont(5);
    SetTextMode(kTextTransparent);
}

void VPainter::Detach(bool clear)
{
    // The base DC is used, not the current one, because the state was saved from it; the two
    // differ while a buffer is in use.
    if (fDCPrepared != 0 && fPrepareOnAttach != 0 && fBaseDC != nullptr) {
        NativeDCRef dc = fBaseDC;
        NativeDCSetTextAlign(dc, fSavedTextAlign);
        NativeDCSetViewportOrigin(dc, fSavedViewportX, fSavedViewportY, nullptr, nullptr);
        NativeDCSelectBrush(dc, fSavedBrush);
        NativeDCSelectPen(dc, fSavedPen);
        // The DC's own font goes back; the painter's font (still selected
        // until now) is deleted.
        NativeDCSelectFont(dc, fSavedFont);
        NativeFontDelete(fFont);
        fFont = nullptr;
        fSavedFont = nullptr;
        NativeDCSetTextColor(dc, fSavedTextColor);
        NativeDCSetBackColor(dc, fSavedBackColor);
        fSavedBrush = nullptr;
        fSavedPen = nullptr;
        // Makes a second Detach skip the restoring, as when the destructor runs after EndUse.
        fDCPrepared = 0;
    }
    ReleaseReferenceDevice();
    NativeDCDelete(fPixelMapDC);
    fPixelMapDC = nullptr;
    if (clear) {
        fCurrentDC = nullptr;
        fBaseDC = nullptr;
    }
}

void VPainter::BeginUse(NativeDCRef dc)
{
    if (fUseCount == 0 && !IsBuffering()) {
        // Chosen before AttachDC, whose Detach(true) sets fCurrentDC to null.
        NativeDCRef target = dc != nullptr ? dc : fCurrentDC;
        fPrepareOnAttach = 1;
        // The negated origin: drawing starts at the device origin, and
        // EndUse's pop brings the origin back exactly.
        if (fOriginStack.Push(-fOriginX)) {
            if (fOriginStack.Push(-fOriginY)) {
                // AttachDC also zeroes the origin, but not for a null target, so it is done here
                // to match the pushed pair. An origin of (30, 12) leaves -30 and -12 on the stack.
                fOriginX = 0;
                fOriginY = 0;
            } else {
                // Takes the lone x value off again, so that the stack holds whole pairs.
                fOriginStack.Pop();
            }
        }
        AttachDC(target);
    }
    // Counted for nested and buffered calls too, so each BeginUse needs its EndUse. Two nested
    // uses count 1, 2, 1, 0: the first attaches and the last detaches.
    ++fUseCount;
}

void VPainter::EndUse()
{
    if (fUseCount <= 0)
        return;
    if (--fUseCount == 0 && !IsBuffering()) {
        // Detach restores the DC only while fPrepareOnAttach is set, so the flag is cleared last.
        // Passing false keeps the DC pointers, which lets a later BeginUse(nullptr) attach the
        // same DC.
        Detach(false);
        PopOrigin();
        fPrepareOnAttach = 0;
    }
}

void VPainter::MarkAllDirty()
{
    fPenDirty = 1;
    fBrushDirty = 1;
    fBackBrushDirty = 1;
    fFontDirty = kFontDirtyAll;
}

void VPainter::ClearClipStack()
{
    // The stack owns its regions, so each one is deleted as it is popped; merely clearing the
    // stack would leak them.
    while (!fClipStack.IsEmpty())
        NativeRegionDelete(fClipStack.PopHandle<NativeRegion>());
}

// --- cached objects that a stack may still hold ---

bool VPainter::StacksHold(const void* handle) const
{
    // The stacks keep handles as 64-bit integers, so the pointer is converted the same way before
    // comparing. The clip stack is left out, as it holds regions and not pens or brushes.
    const int64_t value = int64_t(reinterpret_cast<intptr_t>(handle));
    for (const VHandleStack* stack : {&fObjectStack, &fBrushStack, &fPenStack}) {
        for (int32_t depth = 0; depth < stack->GetCount(); ++depth) {
            if (stack->Peek(depth) == value)
                return true;
        }
    }
    return false;
}

void VPainter::DisposePen(NativePenRef pen)
{
    // A held pen may yet be selected back by the End call that pops it, so it is parked until
    // FreeRetiredObjects finds it unheld.
    if (pen != nullptr && StacksHold(pen))
        fRetiredPens.push_back(pen);
    else
        NativePenDelete(pen);
}

void VPainter::DisposeBrush(NativeBrushRef brush)
{
    if (brush != nullptr && StacksHold(brush))
        fRetiredBrushes.push_back(brush);
    else
        NativeBrushDelete(brush);
}

void VPainter::FreeRetiredObjects(bool force)
{
    // Evaluated for each retired object, so those still on a stack stay listed for a later call.
    auto unheld = [&](const void* handle) { return force || !StacksHold(handle); };
    if (fRetiredPens.empty() && fRetiredBrushes.empty())
        return;
    FreeObjects(fRetiredPens, unheld, NativePenDelete);
    FreeObjects(fRetiredBrushes, unheld, NativeBrushDelete);
}
