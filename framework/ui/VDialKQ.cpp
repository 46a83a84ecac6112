// The framework's dialog class over the host entry point's dialog
// operations.
#include "framework/ui/VDialKQ.h"

#include "framework/core/HostParamBlock.h"
#include "framework/graphics/VPictData.h"
#include "framework/graphics/VPicture.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VCommandMgr.h"
#include "framework/ui/VFrame.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Host entry point selectors (the host takes their absolute values).
constexpr int16_t kHostNewVariables = -200;
constexpr int16_t kHostOpen = -201;
constexpr int16_t kHostClose = -202;
constexpr int16_t kHostRunPass = -203;
constexpr int16_t kHostEnable = -204;
constexpr int16_t kHostGetLong = -207;
constexpr int16_t kHostSetLong = -208;
constexpr int16_t kHostGetReal = -209;
constexpr int16_t kHostSetReal = -210;
constexpr int16_t kHostGetText = -211;
constexpr int16_t kHostSetText = -212;
constexpr int16_t kHostSetPicture = -213;
constexpr int16_t kHostGetArrayText = -218;
constexpr int16_t kHostGetArrayNumber = -219;
constexpr int16_t kHostObjectRect = -222;
constexpr int16_t kHostFillFromResource = -223;
constexpr int16_t kHostBeginUpdate = -226;
constexpr int16_t kHostEndUpdate = -227;
constexpr int16_t kHostMakeStringArray = -228;
constexpr int16_t kHostSetArrayText = -229;
constexpr int16_t kHostSetDate = -230;
constexpr int16_t kHostShowByVariable = -232;
constexpr int16_t kHostGotoPage = -233;
constexpr int16_t kHostGetPage = -234;
constexpr int16_t kHostMakeHList = -235;
constexpr int16_t kHostDisposeHList = -236;
constexpr int16_t kHostHListSelection = -238;
constexpr int16_t kHostMakeLongArray = -239;
constexpr int16_t kHostSetArrayNumber = -240;
constexpr int16_t kHostArraySize = -242;
constexpr int16_t kHostDeleteElements = -243;
constexpr int16_t kHostRedrawObject = -244;
constexpr int16_t kHostMakePictureArray = -245;
constexpr int16_t kHostSetEnterable = -251;
constexpr int16_t kHostSetBackPointer = -258;
constexpr int16_t kHostGetBackPointer = -259;
constexpr int16_t kHostGetWindow = -262;
constexpr int16_t kHostSelectHList = -263;
constexpr int16_t kHostSetLongText = -308;
constexpr int16_t kHostGetLongText = -309;
constexpr int16_t kHostMakeRealArray = -327;
constexpr int16_t kHostSetObjectText = -330;
constexpr int16_t kHostMakeTextArray = -331;
constexpr int16_t kHostSetArrayTextLong = -332;
constexpr int16_t kHostGetArrayTextLong = -333;
constexpr int16_t kHostShowByName = -337;
constexpr int16_t kHostSetTitle = -340;
constexpr int16_t kHostRegisterModeless = -358;
constexpr int16_t kHostCloseModeless = -359;
constexpr int16_t kHostCloseWindow = -363;
constexpr int16_t kHostDispatchEvent = -385;
constexpr int16_t kHostSetObjectRect = -393;
constexpr int16_t kHostResizable = -394;
constexpr int16_t kHostSizeLimits = -396;
constexpr int16_t kHostResize = -397;
constexpr int16_t kHostObjectPair = -406;
constexpr int16_t kHostRelabel = -408;
constexpr int16_t kHostTimer = -409;
constexpr int16_t kHostFocus = -416;
constexpr int16_t kHostSelectText = -428;
constexpr int16_t kHostFormName = -405;
// The sort of the dialog's arrays (positive: it takes entries after the
// block).
constexpr int16_t kHostSortArrays = 553;
constexpr int16_t kHostEnd = -425;
constexpr int16_t kHostIsEnabled = -447;
constexpr int16_t kHostEditedText = -515;
constexpr int16_t kHostFindArrayText = -516;
constexpr int16_t kHostMakeDateArray = -587;
constexpr int16_t kHostSetArrayDate = -588;
constexpr int16_t kHostMakeBooleanArray = -589;
constexpr int16_t kHostSetArrayBoolean = -590;
constexpr int16_t kHostGetArrayBoolean = -594;

// Form event kinds the call-back dispatches.
enum : uint8_t {
    // HandleModalEvent compares these with the low byte of the kind it is handed. A kind that is
    // not listed runs no handler but still ends in CommitVarChanges.
    kEventClick = 4,
    kEventCall = 10,
    kEventActivate = 11,
    kEventDeactivate = 12,
    kEventDoubleClick = 13,
    kEventExit = 14,
    kEventEnter = 15,
    kEventDrop = 16,
    kEventKeyBefore = 17,
    kEventMenu = 18,
    kEventDataChange = 20,
    kEventDragOver = 21,
    kEventKind25 = 25,
    kEventTimer = 27,
    kEventKeyAfter = 28,
    kEventResized = 29,
    kEventList = 31,
    kEventClick38 = 38,
};

constexpr uint16_t kModifierCommand = 0x0100;   // bit 8
constexpr uint16_t kModifierOption = 0x0800;    // bit 11
constexpr uint16_t kModifierControl = 0x1000;   // bit 12

// The longest text of a long-text variable.
constexpr size_t kLongTextMax = 32767;

// What the list keeps of each dialog, by value: a dialog whose process
// was disposed of without unwinding is dropped without being touched.
struct OpenDialog {
    // Not owned unless modeless is set. An entry may outlast its object when a process is disposed
    // of, so code that walks the list must not follow this pointer before it knows the dialog is
    // live.
    VDialKQ* dialog;
    // The number the host keeps as the context's back pointer. A stale number finds no entry,
    // where a stale address would be followed.
    int32_t serial;
    // Stays 0 when the host gave no variables. ForgetDialogsOfContexts never drops such an entry,
    // whatever contexts it is passed.
    int32_t context = 0;
    // While this is set, ForgetDialogsOfContexts deletes the object. OpenModeless sets it once the
    // dialog runs, and CloseModeless clears it before it deletes the dialog itself.
    bool modeless = false;   // opened modeless: made with new
};
// Holds each dialog from its constructor on, whether or not its form has been opened. The
// destructor and ForgetDialogsOfContexts take entries out.
std::vector<OpenDialog> sOpenDialogs;

DialogPopUpMenuDelegate sNullPopUpMenus;
// Never null: it points at the null delegate until another is set, so PopUpMenuDelegate can follow
// it without a test.
DialogPopUpMenuDelegate* sPopUpMenus = &sNullPopUpMenus;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kPopUpMenusSlotListed = (RegisterDelegateSlot("DialogPopUpMenuDelegate",
    [](const void*) { return sPopUpMenus != &sNullPopUpMenus; }, nullptr), true);

DialogPopUpMenuDelegate& PopUpMenuDelegate()
{
    return *sPopUpMenus;
}

DialogValueDelegate sNullValues;
// GetVarValue and GetPictureVar compare this with the null delegate's address to learn whether
// variable records can be read at all.
DialogValueDelegate* sValues = &sNullValues;
const bool kValuesSlotListed = (RegisterDelegateSlot("DialogValueDelegate",
    [](const void*) { return sValues != &sNullValues; }, nullptr), true);
// Starts at 1 so that a back pointer of 0, as in a zeroed block the host did not fill, matches no
// dialog.
int32_t sNextSerial = 1;

// Writes a length byte and then the text, with no terminating zero. The buffer needs max + 1
// bytes, and max must not exceed 255 or the length byte would wrap. With max 254, a text of 300
// bytes is stored as length 254 and its first 254 bytes.
void PutPascal(unsigned char* pascal, const std::string& text, size_t max)
{
    const size_t n = std::min(text.size(), max);
    pascal[0] = uint8_t(n);
    std::memcpy(pascal + 1, text.data(), n);
}

// Takes the length from the first byte, so zero bytes inside the text are kept.
std::string FromPascal(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// The zero-terminated name in the block's short text (shortened to 80).
void PutName(HostParamBlock& block, const char* name)
{
    // A null name counts as an empty one. The limit of two below the array's size keeps the
    // terminator written at index n inside the array.
    const size_t n = name != nullptr ? std::min<size_t>(std::strlen(name), sizeof block.shortText - 2) : 0;
    if (n > 0)
        std::memcpy(block.shortText, name, n);
    block.shortText[n] = 0;
}

std::string ShortTextOf(const HostParamBlock& block)
{
    const auto* text = reinterpret_cast<const char*>(block.shortText);
    // The search for the terminator is bounded by the array, so a text the host left without a
    // zero is not read past its end.
    return std::string(text, strnlen(text, sizeof block.shortText));
}

HostParamBlock NewBlock()
{
    HostParamBlock block;
    // Callers fill in only the fields their selector needs and rely on the rest being zero. That
    // includes error, which Call reads as success when it is 0.
    std::memset(&block, 0, sizeof block);
    return block;
}

// A new handle holding the bytes (null when memory is short).
Handle HandleWith(const std::string& bytes)
{
    // The caller owns the handle and disposes of it after the host call that copies it.
    Handle handle = TbNewHandle(int32_t(bytes.size()));
    if (handle != nullptr && !bytes.empty())
        std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

std::string BytesOf(Handle handle)
{
    // Both levels of the handle are tested, as the master pointer can be null while the handle is
    // not. A negative size is raised to 0, because the cast to size_t would turn it into a huge
    // length. The handle stays with the caller.
    if (handle == nullptr || *handle == nullptr)
        return std::string();
    return std::string(*handle, size_t(std::max(TbGetHandleSize(handle), int32_t(0))));
}

} // namespace

DialogPopUpMenuDelegate::~DialogPopUpMenuDelegate() = default;

int16_t DialogPopUpMenuDelegate::PopUpMenuAt(VMenu&, int32_t, int32_t, int16_t)
{
    // The same 0 that VDialKQ::PopUpMenuAt answers when there is no window to place the menu in.
    return 0;
}

void SetDialogPopUpMenuDelegate(DialogPopUpMenuDelegate& delegate)
{
    // Only the address is kept, so the delegate must live until another is set or
    // ResetDialogPopUpMenuDelegate is called.
    sPopUpMenus = &delegate;
}

void ResetDialogPopUpMenuDelegate()
{
    sPopUpMenus = &sNullPopUpMenus;
}

DialogValueDelegate::~DialogValueDelegate() = default;

void DialogValueDelegate::NewRecord(uint8_t*) {}

VValue* DialogValueDelegate::TakeValue(uint8_t*)
{
    // A delegate that does not override this makes GetVarValue answer null even when the host
    // filled the record.
    return nullptr;
}

Handle DialogValueDelegate::TakePictureHandle(uint8_t*)
{
    return nullptr;
}

void SetDialogValueDelegate(DialogValueDelegate& delegate)
{
    // Only the address is kept, so the delegate must outlive its use or be taken out with
    // ResetDialogValueDelegate.
    sValues = &delegate;
}

void ResetDialogValueDelegate()
{
    sValues = &sNullValues;
}

VDialKQ::VDialKQ(VFrame* owner, const char* formName, bool /*ownVariables*/)
    : fOwner(owner), fFormName(formName != nullptr ? formName : "")
{
    if (fFormName.size() > 255)
        fFormName.resize(255);
    // The dialog is listed before the host is asked for variables, so one that gets no context is
    // still counted and still found by IsLive. Its entry keeps context 0, and OpenForm refuses to
    // open it.
    const int32_t serial = sNextSerial++;
    sOpenDialogs.push_back(OpenDialog{ this, serial });
    HostParamBlock block = NewBlock();
    if (!Call(kHostNewVariables, block))
        return;
    // The host answers the new context in param1, the same field in which Call sends the context
    // for the other selectors.
    fContext = block.param1;
    sOpenDialogs.back().context = fContext;
    if (fContext != 0)
        SetBackPointer(serial);
}

// Ties the context to this dialog by its serial number. FindDialogOfContext asks for the number
// again and looks it up in the list, which is how the static call-back routines get from a context
// to an object.
void VDialKQ::SetBackPointer(int32_t serial)
{
    HostParamBlock back = NewBlock();
    back.param2 = serial;
    (void)Call(kHostSetBackPointer, back);   // the host keeps the number; nothing is answered
}

VDialKQ::~VDialKQ()
{
    // A form still open gives its areas their end (their views go) as the
    // context goes; the views left go after.
    if (fContext != 0) {
        // Skipped when fContext is already 0: CloseModeless and ForgetDialogsOfContexts clear it
        // once the context is gone, so the host is not asked to close it a second time.
        HostParamBlock block = NewBlock();
        (void)Call(kHostClose, block);   // the context goes with the dialog whatever the host says
        fContext = 0;
    }
    DeletePlugIns();
    sOpenDialogs.erase(std::remove_if(sOpenDialogs.begin(), sOpenDialogs.end(),
                           [this](const OpenDialog& open) { return open.dialog == this; }),
        sOpenDialogs.end());
}

VDialKQ* VDialKQ::FindDialogOfContext(int32_t context)
{
    // Context 0 means a dialog without host variables and is never looked up.
    if (context == 0 || gHostEntryPoint == nullptr)
        return nullptr;
    // Goes to the entry point directly, not through Call: this method is static, and the context
    // asked about comes from the argument rather than from a dialog's fContext.
    HostParamBlock block = NewBlock();
    block.param1 = context;
    gHostEntryPoint(kHostGetBackPointer, &block);
    if (block.error != 0)
        return nullptr;
    // Serial and context must both agree. A number that belongs to a dialog of another context is
    // refused, and no dialog is touched while the list is searched.
    for (const OpenDialog& open : sOpenDialogs)
        if (open.serial == block.param2 && open.context == context)
            return open.dialog;
    return nullptr;
}

void VDialKQ::ForgetDialogsOfContexts(const std::vector<int32_t>& contexts)
{
    // Modeless dialogs are collected first and deleted after the erase has finished. Their
    // destructor erases from sOpenDialogs too, which would upset the list in the middle of
    // remove_if.
    std::vector<VDialKQ*> owned;
    sOpenDialogs.erase(std::remove_if(sOpenDialogs.begin(), sOpenDialogs.end(),
                           [&](const OpenDialog& open) {
                               // Returning true drops the entry. A modal dialog is dropped without
                               // its destructor, while a modeless one is also noted for deletion,
                               // since the list is what owns it.
                               if (open.context == 0
                                   || std::find(contexts.begin(), contexts.end(), open.context) == contexts.end())
                                   return false;
                               if (open.modeless)
                                   owned.push_back(open.dialog);
                               return true;
                           }),
        sOpenDialogs.end());
    for (VDialKQ* dialog : owned) {
        // With the context at 0 the destructor sends no close to the host for a context that no
        // longer exists.
        dialog->fContext = 0;   // already gone with its process
        dialog->fWindow = nullptr;
        delete dialog;
    }
    DeletePlugInsOfContexts(contexts);
}

int32_t VDialKQ::CountDialogs()
{
    // Counts the dialogs that exist, including those whose form was never opened or has been
    // closed again.
    return int32_t(sOpenDialogs.size());
}

bool VDialKQ::IsLive(const VDialKQ* dialog)
{
    // Compares addresses only and never follows the pointer, so it can be asked about a dialog
    // that may already be deleted.
    return std::any_of(sOpenDialogs.begin(), sOpenDialogs.end(),
        [dialog](const OpenDialog& open) { return open.dialog == dialog; });
}

bool VDialKQ::Call(int16_t selector, HostParamBlock& block, const char* name)
{
    // Without a host each operation fails here: getters then answer their default and setters do
    // nothing.
    if (gHostEntryPoint == nullptr)
        return false;
    // For all other selectors param1 is overwritten with this dialog's context, so a caller's own
    // arguments have to travel in other fields. kHostNewVariables is left out because there is no
    // context yet; its answer comes back in param1.
    if (selector != kHostNewVariables)
        block.param1 = fContext;
    // A null name leaves the short text as the caller set it. OpenForm depends on this, as it puts
    // the window title there.
    if (name != nullptr)
        PutName(block, name);
    gHostEntryPoint(selector, &block);
    return block.error == 0;
}

// --- running ---

bool VDialKQ::OpenForm(int16_t mode)
{
    if (fContext == 0 || fFormName.empty())
        return false;
    HostParamBlock block = NewBlock();
    // The form's name goes as a Pascal string in the name field and the title in the short text.
    // Passing a name to Call as well would overwrite the title.
    PutPascal(block.name, fFormName, 254);
    PutName(block, fTitle.substr(0, 79).c_str());   // none: the host titles it with the form's name
    block.param2 = fContext;   // the variables preset on the dialog's context
    block.wordValue = mode;
    // Opening counts as done only when the host answers with the same context it was given. Any
    // other value in param1 is a failure even when error is 0.
    if (!Call(kHostOpen, block) || block.param1 != fContext)
        return false;
    AfterOpening();
    return true;
}

void VDialKQ::AfterOpening()
{
    // The state is set before anything else, as BeginVarChanges opens a bracket only in the open
    // state.
    fState = kStateOpen;
    HostParamBlock window = NewBlock();
    fWindow = Call(kHostGetWindow, window) ? static_cast<WindowPtr>(window.pointer) : nullptr;
    // An answer that is not a live window is dropped. The dialog still counts as open, and the
    // window methods then do nothing or use the remembered values.
    if (fWindow != nullptr && !TbIsWindow(fWindow))
        fWindow = nullptr;
    if (fWindow == nullptr)
        return;
    // Bounds given to SetWindowBounds before the form was opened take effect here. A width or
    // height of 0 or less means none were given, and the form keeps its own place and size.
    if (fWidth > 0 && fHeight > 0) {
        TbMoveWindow(fWindow, int16_t(fLeft), int16_t(fTop), false);
        TbSizeWindow(fWindow, int16_t(fWidth), int16_t(fHeight), true);
    }
}

bool VDialKQ::DoModal(uint32_t relabelKind, int16_t mode)
{
    if (fOwner != nullptr)
        (void)fOwner->SendMessage(nullptr, kDialogRunStartsMessage, 0);   // a notice: no answer is asked for
    fAccepted = false;
    fModeless = false;
    // While PrepareOpen runs, the state is not the open one, so variable setters send their values
    // straight to the context without an update bracket. The state goes back to closed afterwards,
    // and AfterOpening makes it open if OpenForm succeeds.
    fState = kStatePreparing;
    const bool prepared = PrepareOpen();
    fState = kStateClosed;
    bool opened = false;
    if (prepared) {
        if (relabelKind != 0) {
            HostParamBlock relabel = NewBlock();
            relabel.param1 = int32_t(relabelKind);
            relabel.param2 = int32_t(kDialKQKindCode);
            (void)Call(kHostRelabel, relabel);   // without the host the windows keep their kind
        }
        // -1 stands for a kind that was not chosen. The default 5 is the kind SetWindowType gives
        // for type 2.
        if (fWindowKind == -1)
            fWindowKind = 5;
        // Modes outside 0 to 2 fall back to 1, so -1 and 7 both run as mode 1.
        const int16_t runMode = mode >= 0 && mode <= 2 ? mode : 1;
        // The host runs modal loops for mode 1 only; the others are run
        // here pass by pass all the same.
        opened = OpenForm(runMode == 1 ? 1 : runMode);
        if (opened) {
            // InitDialog can refuse the run by answering false: the window is then not shown and
            // the loop is not entered, but the closing steps below still happen. The changes are
            // committed before the window is shown, so the first values are in place when it
            // appears.
            fRunning = InitDialog();
            CommitVarChanges();
            if (fRunning && fWindow != nullptr && !fHidden) {
                TbShowWindow(fWindow);
                TbSelectWindow(fWindow);
            }
        }
        // One turn is one host pass. During the pass the host reports events through EventRoutine;
        // what the pass itself answers is handled here afterwards. A pass that fails leaves the
        // loop with fAccepted as it stands.
        while (opened && fRunning) {
            HostParamBlock pass = NewBlock();
            pass.pointer = reinterpret_cast<void*>(&VDialKQ::EventRoutine);
            if (!Call(kHostRunPass, pass))
                break;
            const std::string hit = ShortTextOf(pass);
            // switch2 says that the pass ended the dialog, and switch1 then tells how: 0 is a
            // cancel, anything else an accept. HandleModelessEvent reads the two the other way
            // round.
            const bool finished = pass.switch2 != 0;
            const bool cancelled = finished && pass.switch1 == 0;
            const int32_t page = GetCurrentPage();
            // The action of the object that was hit runs before the end is decided. A name that
            // begins with '+' gets no action but can still finish the dialog.
            if (!hit.empty() && hit[0] != '+')
                DoObjectAction(hit, page);
            // fRunning is tested again because the action may have called AcceptDialog or
            // CancelDialog. Their outcome then stands, and CanAccept and CanCancel are not asked.
            if (fRunning && finished)
                DecideEnd(cancelled, hit, page);
            CommitVarChanges();
        }
        // Runs while the window and the context still exist, so a subclass can read the dialog's
        // variables here.
        if (fAccepted)
            (void)OnAccepted();   // its answer is for subclasses that chain
        if (relabelKind != 0) {
            HostParamBlock relabel = NewBlock();
            relabel.param1 = int32_t(relabelKind);
            relabel.param2 = int32_t(kDialKQKindCode);
            relabel.switch1 = 1;
            (void)Call(kHostRelabel, relabel);   // the windows take their own kind back
        }
    }
    // Runs on each way out, also when PrepareOpen refused or the form could not be opened, so an
    // OnClose override must not count on a window.
    OnClose();
    DisposeHLists();
    fWindow = nullptr;
    fRunning = false;
    if (opened) {
        // Sent only when the form did open. fContext is left alone, so the variables can still be
        // read after the run.
        HostParamBlock close = NewBlock();
        (void)Call(kHostCloseWindow, close);   // the context stays for a later run
    }
    if (fOwner != nullptr)
        (void)fOwner->SendMessage(nullptr, kDialogRunEndedMessage, 0);   // a notice: no answer is asked for
    return fAccepted;
}

void VDialKQ::DecideEnd(bool cancelled, const std::string& objectName, int32_t page)
{
    // For a cancel, CanCancel decides whether the dialog really ends; a refusal keeps fRunning
    // true and the dialog goes on.
    if (cancelled) {
        fAccepted = false;
        fRunning = !CanCancel(objectName, page);
    } else {
        // fAccepted is raised before CanAccept is asked, so an override sees it as true, and is
        // taken back on a refusal. If CanAccept answers false, fRunning is true and fAccepted
        // false, and the dialog carries on as if the end had not been asked for.
        fAccepted = true;
        fRunning = !CanAccept(objectName, page);
        if (fRunning)
            fAccepted = false;
    }
}

bool VDialKQ::OpenModeless(int32_t referenceValue, bool palette)
{
    fAccepted = false;
    fModeless = true;
    fState = kStatePreparing;
    const bool prepared = PrepareOpen();
    fState = kStateClosed;
    // A kind chosen earlier with SetWindowType is kept. It has to be settled before the next step,
    // which asks IsPaletteWindow.
    if (fWindowKind == -1)
        fWindowKind = palette ? 722 : 0;
    // IsPaletteWindow takes precedence and gives mode 3. Otherwise the palette argument gives 2,
    // and a plain modeless dialog 0.
    const int16_t mode = IsPaletteWindow() ? 3 : (palette ? 2 : 0);
    const bool opened = prepared && OpenForm(mode);
    fRunning = false;
    if (opened) {
        fRunning = InitDialog();
        CommitVarChanges();
        if (fRunning) {
            if (fWindow != nullptr && !fHidden) {
                TbShowWindow(fWindow);
                TbSelectWindow(fWindow);
            }
            // Marked only once the dialog runs. From here the dialog must have been made with new,
            // as it is deleted by CloseModeless or with its process. When OpenModeless answers
            // false the caller still owns it.
            for (OpenDialog& open : sOpenDialogs)
                if (open.dialog == this)
                    open.modeless = true;
            // Two call-backs are registered: ModelessRoutine for raw window events and
            // EventRoutine for form events. The dataHandle field merely carries the second
            // routine's address and is not a handle to dispose of.
            HostParamBlock reg = NewBlock();
            reg.pointer = reinterpret_cast<void*>(&VDialKQ::ModelessRoutine);
            reg.dataHandle = reinterpret_cast<Handle>(&VDialKQ::EventRoutine);
            reg.param2 = int32_t(GetKindCode());
            reg.param3 = referenceValue;
            (void)Call(kHostRegisterModeless, reg);   // without the host no event reaches it
        }
    }
    // Reached when PrepareOpen, the opening or InitDialog failed. The object and its context stay,
    // so the caller can still read it and has to delete it.
    if (!fRunning) {
        DisposeHLists();
        if (opened) {
            HostParamBlock close = NewBlock();
            (void)Call(kHostCloseWindow, close);   // the context stays until the dialog goes
        }
        fWindow = nullptr;
    }
    return fRunning;
}

int16_t VDialKQ::ModelessRoutine(int32_t dialog, const void* event)
{
    // The host knows only the context number. Looking it up makes an event that arrives after the
    // dialog has gone answer 0, meaning not handled.
    VDialKQ* self = FindDialogOfContext(dialog);
    if (self == nullptr || event == nullptr)
        return 0;
    return self->HandleModelessEvent(dialog, *static_cast<const TbEventRecord*>(event)) ? 1 : 0;
}

bool VDialKQ::HandleModelessEvent(int32_t context, const TbEventRecord& event)
{
    if (FindDialogOfContext(context) != this)
        return false;
    HostParamBlock block = NewBlock();
    block.pointer = const_cast<TbEventRecord*>(&event);
    // longValue 0 means the host did not take the event for this dialog. False is then answered so
    // that the event can go elsewhere.
    if (!Call(kHostDispatchEvent, block) || block.longValue == 0)
        return false;
    // Set anew for each event the host took. The steps below clear it when the dialog is to end,
    // and that is what leads to CloseModeless.
    fRunning = true;
    const int32_t page = GetCurrentPage();
    const std::string hit = ShortTextOf(block);
    const bool ended = block.wordValue != 0;
    if (ended && !hit.empty() && hit[0] != '+') {
        DoObjectAction(hit, page);
        CommitVarChanges();
    }
    // switch1 says the dialog is to end, and switch2 holds the outcome, with 0 for a cancel.
    // DecideEnd may still refuse and set fRunning again.
    if (ended && block.switch1 != 0)
        DecideEnd(block.switch2 == 0, hit, page);
    // A palette window stays open even when the end was accepted. After CloseModeless the object
    // no longer exists, so nothing but the constant answer may follow.
    if (!fRunning && !IsPaletteWindow())
        CloseModeless();   // deletes the dialog
    return true;
}

void VDialKQ::CloseModeless()
{
    for (OpenDialog& open : sOpenDialogs)
        if (open.dialog == this)
            open.modeless = false;   // deleted here, not with its process
    // Both notices come before the host closes the context, so overrides can still read variables.
    // OnClose is shared with DoModal, while OnModelessClose belongs to this path.
    OnClose();
    OnModelessClose();
    DisposeHLists();
    if (fContext != 0) {
        HostParamBlock block = NewBlock();
        (void)Call(kHostCloseModeless, block);   // closes the window and the context
        // Keeps the destructor, run by the delete below, from sending a close for the same
        // context.
        fContext = 0;
    }
    fWindow = nullptr;
    // Has to be the last step: neither this method nor its callers may touch the dialog
    // afterwards.
    delete this;
}

void VDialKQ::AcceptDialog()
{
    HostParamBlock block = NewBlock();
    // 0 tells the host the end is an accept; CancelDialog sends 1. The dialog ends without
    // CanAccept being asked, and clearing fRunning stops DoModal's loop, which then runs
    // OnAccepted.
    block.param2 = 0;
    (void)Call(kHostEnd, block);   // without a host nothing runs to end
    fRunning = false;
    fAccepted = true;
}

void VDialKQ::CancelDialog()
{
    HostParamBlock block = NewBlock();
    block.param2 = 1;
    (void)Call(kHostEnd, block);   // without a host nothing runs to end
    // Stops DoModal's loop without asking CanCancel. With fAccepted false, OnAccepted is not run
    // and DoModal answers false.
    fRunning = false;
    fAccepted = false;
}

void VDialKQ::EventRoutine(int32_t dialog, int16_t kind, const unsigned char* name, const void* event)
{
    // Serves modal and modeless dialogs alike, since both hand this routine to the host. An event
    // for a context that has no dialog is dropped.
    VDialKQ* self = FindDialogOfContext(dialog);
    if (self == nullptr || event == nullptr)
        return;
    self->HandleModalEvent(dialog, *static_cast<const TbEventRecord*>(event), name, kind);
}

void VDialKQ::HandleModalEvent(int32_t context, const TbEventRecord& event, const unsigned char* objectName,
    int16_t kind)
{
    if (FindDialogOfContext(context) != this)
        return;
    // Events without an object come with a null name, which the handlers receive as an empty
    // string.
    const std::string name = objectName != nullptr ? FromPascal(objectName) : std::string();
    const int32_t page = GetCurrentPage();
    // The point from the top-left of the hit object's rectangle.
    const auto objectPoint = [&](int16_t* h, int16_t* v) {
        *h = event.where.h;
        *v = event.where.v;
        // Two corners are subtracted, the window content's and then the object's. An event at
        // (250, 180) in a window whose content starts at (100, 80), on an object at (40, 30),
        // becomes (110, 70). Without a window the first step is left out.
        if (fWindow != nullptr && TbIsWindow(fWindow)) {
            const Rect content = TbGetWindowContentRect(fWindow);
            *h = int16_t(*h - content.left);
            *v = int16_t(*v - content.top);
        }
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = 0;
        int32_t height = 0;
        // With an empty name the object's corner stays (0, 0), so the point is relative to the
        // window's content.
        if (!name.empty())
            GetObjectRect(name.substr(0, 39).c_str(), &left, &top, &width, &height);
        *h = int16_t(*h - left);
        *v = int16_t(*v - top);
    };
    const bool control = (event.modifiers & kModifierControl) != 0;
    const bool command = (event.modifiers & kModifierCommand) != 0;
    const bool option = (event.modifiers & kModifierOption) != 0;
    int16_t h = 0;
    int16_t v = 0;
    // Only the low byte chooses the event, so a kind of 0x0104 is handled as 4.
    switch (uint8_t(kind & 0xFF)) {
    case kEventClick:
    case kEventClick38:
        objectPoint(&h, &v);
        OnClicked(name, page, h, v, control, command, option);
        break;
    case kEventCall: OnKind10(); break;
    case kEventActivate: OnKind11(); break;
    case kEventDeactivate: OnKind12(); break;
    case kEventDoubleClick:
        objectPoint(&h, &v);
        OnDoubleClick(name, page, h, v);
        break;
    case kEventExit: OnObjectExit(name, page); break;
    case kEventEnter: OnObjectEnter(name, page); break;
    case kEventDrop: OnDrop(name, page); break;
    // The character code is the low byte of the event's message; the rest of the message is left
    // out.
    case kEventKeyBefore: OnBeforeKeystroke(name, page, uint16_t(event.message & 0xFF), event.modifiers); break;
    case kEventMenu: {
        // The high word of the message is the menu and the low word the item: 0x00810003 is item 3
        // of menu 129. A message of 0 means nothing was chosen.
        const auto menu = int16_t(event.message >> 16);
        const auto item = int16_t(event.message & 0xFFFF);
        if (event.message == 0)
            break;
        if (menu != kDialKQEditMenu) {
            DoMenuItem(menu, item);
            break;
        }
        // The edit menu is answered by the dialog's own operations and does not reach DoMenuItem.
        // Item 2 and those above 7 do nothing.
        switch (item) {
        case 1: DoUndo(); break;
        case 3: DoCut(); break;
        case 4: DoCopy(); break;
        case 5: DoPaste(); break;
        case 6: DoClear(); break;
        case 7: DoSelectAll(); break;
        default: break;
        }
        break;
    }
    case kEventDataChange: OnDataChange(name, page); break;
    case kEventDragOver: OnDragOver(name, page); break;
    case kEventKind25:
        objectPoint(&h, &v);
        OnKind25(name, page, h, v, control, command, option);
        break;
    case kEventTimer: OnTimer(page); break;
    case kEventKeyAfter: OnAfterKeystroke(name, page, uint16_t(event.message & 0xFF), event.modifiers); break;
    case kEventResized: OnKind29(page); break;
    case kEventList: OnListEvent(name, page); break;
    default: break;
    }
    // The dialog may have been closed by what it did.
    if (FindDialogOfContext(context) == this)
        CommitVarChanges();
}

void VDialKQ::OnDataChange(const std::string& objectName, int32_t page)
{
    // Raised only while the object's action runs, so that DoObjectAction can tell a change of data
    // from an ordinary hit.
    fDataChange = true;
    DoObjectAction(objectName, page);
    fDataChange = false;
}

void VDialKQ::DisposeHLists()
{
    // Names are cut to 79 bytes for the host. The list of names is emptied afterwards, so a second
    // call has nothing to dispose of.
    for (const std::string& name : fHListNames) {
        HostParamBlock block = NewBlock();
        (void)Call(kHostDisposeHList, block, name.substr(0, 79).c_str());   // a list already gone is nothing to do
    }
    fHListNames.clear();
}

// --- commands ---

VCommand* VDialKQ::GetOrCreateCommand(int32_t index, const VString& name)
{
    // An index that is already taken answers null, not the command that is there; GetCommand finds
    // that one. Indexes start at 1.
    if (index <= 0 || GetCommand(index) != nullptr)
        return nullptr;
    if (fCommands == nullptr)
        fCommands = std::make_unique<VCommandMgr>();
    // Held by the smart pointer until the manager has accepted it, so a refusal in SetCommand
    // frees the command.
    auto command = std::make_unique<VCommand>(index, name, false);
    if (!fCommands->SetCommand(index, command.get()))
        return nullptr;
    return command.release();   // the manager owns it now
}

VCommand* VDialKQ::GetCommand(int32_t index) const
{
    return fCommands != nullptr ? fCommands->GetCommand(index) : nullptr;
}

void VDialKQ::DeleteCommand(int32_t index)
{
    // An index outside 1 to the count has no command to delete. Without the test SetCommand could
    // be asked to store at a place beyond the count.
    if (fCommands != nullptr && index >= 1 && index <= fCommands->GetCount())
        (void)fCommands->SetCommand(index, nullptr);   // within the count there is always room
}

// --- change bracketing ---

void VDialKQ::BeginVarChanges()
{
    // Only the first change opens a bracket. Three SetLongVar calls on an open dialog send one
    // begin, three values and, at CommitVarChanges, one end. Before the form is open no bracket is
    // needed and the values go straight to the context.
    if (fState != kStateOpen)
        return;
    fState = kStateDeferred;
    HostParamBlock block = NewBlock();
    (void)Call(kHostBeginUpdate, block);   // the host draws at the end of the bracket
}

void VDialKQ::CommitVarChanges()
{
    // Without an open bracket nothing is sent, so callers may commit freely after each event or
    // pass without unbalancing the host's begin and end calls.
    if (fState < kStateDeferred)
        return;
    fState = kStateOpen;
    HostParamBlock block = NewBlock();
    (void)Call(kHostEndUpdate, block);   // without a host nothing is drawn
}

// --- window settings ---

void VDialKQ::SetWindowType(int16_t type, bool flagA, bool flagB, uint8_t option)
{
    // The kind is used when the window is made, so a change after opening is ignored.
    if (fWindow != nullptr)
        return;
    switch (type) {
    case 1: fWindowKind = 1; break;
    case 2: fWindowKind = 5; break;
    case 3: fWindowKind = 2; break;
    case 4: fWindowKind = 3; break;
    // Both flags give 8, flagA alone 0, flagB alone 12 and neither 4.
    case 5: fWindowKind = flagA && flagB ? 8 : flagA ? 0 : flagB ? 12 : 4; break;
    case 6:
    // flagA chooses the base, 726 or 722, and flagB adds 8, so both flags together give 734.
    case 7: fWindowKind = int16_t((flagA ? 726 : 722) + (flagB ? 8 : 0)); break;
    // An unknown type leaves the option as well as the kind unchanged.
    default: return;
    }
    fWindowOption = option;
}

void VDialKQ::SetTitle(const std::string& title)
{
    // Up to 255 bytes are kept, but a live window is given at most 254 and OpenForm passes on only
    // the first 79.
    fTitle = title.substr(0, 255);
    if (fWindow != nullptr && TbIsWindow(fWindow)) {
        unsigned char pascal[256];
        PutPascal(pascal, fTitle, 254);
        TbSetWindowTitle(fWindow, pascal);
    }
}

void VDialKQ::SetWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // The bounds are remembered even without a window, and AfterOpening applies them if width and
    // height are positive.
    fLeft = left;
    fTop = top;
    fWidth = width;
    fHeight = height;
    if (fWindow != nullptr && TbIsWindow(fWindow)) {
        TbMoveWindow(fWindow, int16_t(left), int16_t(top), false);
        TbSizeWindow(fWindow, int16_t(width), int16_t(height), true);
    }
}

void VDialKQ::GetWindowBounds(int32_t* left, int32_t* top, int32_t* width, int32_t* height)
{
    // A live window refreshes the remembered bounds, as it may have been moved or resized since.
    // Without one the last known bounds are answered.
    if (fWindow != nullptr && TbIsWindow(fWindow)) {
        const Rect content = TbGetWindowContentRect(fWindow);
        fLeft = content.left;
        fTop = content.top;
        fWidth = content.right - content.left;
        fHeight = content.bottom - content.top;
    }
    *left = fLeft;
    *top = fTop;
    *width = fWidth;
    *height = fHeight;
}

void VDialKQ::GetWindowSize(int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    // Unlike GetWindowBounds, this falls back on no remembered size: without a live window both
    // values stay 0.
    if (fWindow != nullptr && TbIsWindow(fWindow)) {
        const Rect content = TbGetWindowContentRect(fWindow);
        *width = content.right - content.left;
        *height = content.bottom - content.top;
    }
}

void VDialKQ::ResizeWindow(int32_t width, int32_t height)
{
    if (fWindow == nullptr || !TbIsWindow(fWindow))
        return;
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    GetWindowSize(&currentWidth, &currentHeight);
    HostParamBlock block = NewBlock();
    // -1 keeps that dimension as it is. For a window of 400 by 300, ResizeWindow(-1, 350) asks the
    // host for 400 by 350.
    block.param2 = width == -1 ? currentWidth : width;
    block.param3 = height == -1 ? currentHeight : height;
    (void)Call(kHostResize, block);   // a refused size leaves the window as it was
}

void VDialKQ::SetVisible(bool visible)
{
    // Remembered without a window too: DoModal and OpenModeless leave the window unshown when this
    // is set before they run.
    fHidden = !visible;
    if (fWindow == nullptr || !TbIsWindow(fWindow))
        return;
    if (visible)
        TbShowWindow(fWindow);
    else
        TbHideWindow(fWindow);
}

void VDialKQ::BringToFront()
{
    if (IsOpen() && fWindow != nullptr && !fHidden && TbIsWindow(fWindow))
        TbSelectWindow(fWindow);
}

// --- variables by name ---

void VDialKQ::SetLongVar(const char* name, int32_t value)
{
    // The bracket is opened before the value is sent, so that the host holds back drawing until
    // CommitVarChanges. The other setters that call BeginVarChanges keep the same order.
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.longValue = value;
    (void)Call(kHostSetLong, block, name);   // setters answer nothing
}

int32_t VDialKQ::GetLongVar(const char* name)
{
    HostParamBlock block = NewBlock();
    // A failed call answers 0, which cannot be told from a variable that holds 0.
    return Call(kHostGetLong, block, name) ? block.longValue : 0;
}

void VDialKQ::SetRealVar(const char* name, double value)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.realValue = value;
    (void)Call(kHostSetReal, block, name);   // setters answer nothing
}

double VDialKQ::GetRealVar(const char* name)
{
    HostParamBlock block = NewBlock();
    return Call(kHostGetReal, block, name) ? block.realValue : 0;
}

void VDialKQ::SetTextVar(const char* name, const std::string& text)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    // The value goes in the name field, while the variable's own name goes in the short text. At
    // most 255 bytes are sent; SetLongTextVar takes more.
    PutPascal(block.name, text, 255);
    (void)Call(kHostSetText, block, name);   // setters answer nothing
}

void VDialKQ::SetTextVarC(const char* name, const char* text)
{
    // A null pointer is taken as empty text, because building a std::string from null is not
    // allowed.
    SetTextVar(name, text != nullptr ? std::string(text) : std::string());
}

void VDialKQ::ClearTextVar(const char* name)
{
    SetTextVar(name, std::string());
}

std::string VDialKQ::GetTextVar(const char* name)
{
    HostParamBlock block = NewBlock();
    return Call(kHostGetText, block, name) ? FromPascal(block.name) : std::string();
}

void VDialKQ::SetLongTextVar(const char* name, const std::string& text)
{
    BeginVarChanges();
    // Text beyond 32767 bytes is cut off. If no handle can be had the variable keeps its old text.
    Handle handle = HandleWith(text.substr(0, kLongTextMax));
    if (handle == nullptr)
        return;
    HostParamBlock block = NewBlock();
    block.pointer = handle;
    (void)Call(kHostSetLongText, block, name);   // the host copies the text; setters answer nothing
    TbDisposeHandle(handle);
}

void VDialKQ::ClearLongTextVar(const char* name)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    (void)Call(kHostSetLongText, block, name);   // no handle: an empty text
}

std::string VDialKQ::GetLongTextVar(const char* name)
{
    HostParamBlock block = NewBlock();
    if (!Call(kHostGetLongText, block, name) || block.pointer == nullptr)
        return std::string();
    // The host hands over the handle, so it is disposed of here once its bytes are copied.
    auto handle = static_cast<Handle>(block.pointer);
    std::string text = BytesOf(handle);
    TbDisposeHandle(handle);
    return text;
}

void VDialKQ::SetDateVar(const char* name, int16_t year, int16_t month, int16_t day)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    // The day goes first and the year last, the reverse of the parameter order. SetArrayDate fills
    // the block the same way.
    block.dateValue[0] = day;
    block.dateValue[1] = month;
    block.dateValue[2] = year;
    (void)Call(kHostSetDate, block, name);   // setters answer nothing
}

void VDialKQ::SetPictureVar(const char* name, Handle picture)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    // The caller keeps the handle and may dispose of it after this returns. A null handle is how
    // ClearPictureVar empties the variable.
    block.pointer = picture;
    (void)Call(kHostSetPicture, block, name);   // the host copies the picture; setters answer nothing
}

void VDialKQ::ClearPictureVar(const char* name)
{
    SetPictureVar(name, nullptr);
}

void VDialKQ::SetPictureVarFromResource(const char* name, int16_t id)
{
    constexpr uint32_t kPictureType = 0x50494354;   // 'PICT'
    // When the resource is missing, the null handle is passed on all the same and the variable is
    // cleared as by ClearPictureVar.
    Handle picture = TbGetResource(kPictureType, id);
    SetPictureVar(name, picture);   // the host copies it
    if (picture != nullptr)
        TbReleaseResource(picture);
}

bool VDialKQ::SetPictureVarFromData(const char* name, const VPictData& data)
{
    Handle picture = data.GetPictHandle();
    // A missing or dead handle is refused before anything is sent, so the variable keeps its
    // picture. The handle still belongs to the data object and is not disposed of here.
    if (picture == nullptr || !TbIsLiveHandle(picture))
        return false;
    SetPictureVar(name, picture);   // the host copies it
    return true;
}

bool VDialKQ::SetPictureVarFromPicture(const char* name, const VPicture& picture)
{
    // Only a picture whose data is VPictData has a handle to give. For other kinds, or no data,
    // the cast gives null and the answer is false, with the variable unchanged.
    const auto* data = dynamic_cast<const VPictData*>(picture.GetData());
    return data != nullptr && SetPictureVarFromData(name, *data);
}

bool VDialKQ::GetEditedText(std::string* text)
{
    text->clear();
    HostParamBlock block = NewBlock();
    if (!Call(kHostEditedText, block) || block.pointer == nullptr)
        return false;
    auto handle = static_cast<Handle>(block.pointer);
    *text = BytesOf(handle);
    TbDisposeHandle(handle);
    // The text is filled in even when this answers false on account of switch1, so false does not
    // mean that the text is empty.
    return block.switch1 != 0;
}

// --- arrays ---

void VDialKQ::MakeEmptyStringArray(const char* name)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    (void)Call(kHostMakeStringArray, block, name);   // setters answer nothing
}

// One body for the array kinds that differ only in the selector sent.
#define KQ_EMPTY_ARRAY(Operation, Selector)                                                                    \
    void VDialKQ::Operation(const char* name)                                                                  \
    {                                                                                                          \
        BeginVarChanges();                                                                                     \
        HostParamBlock block = NewBlock();                                                                     \
        (void)Call(Selector, block, name); /* setters answer nothing */                                        \
    }
KQ_EMPTY_ARRAY(MakeEmptyTextArray, kHostMakeTextArray)
KQ_EMPTY_ARRAY(MakeEmptyLongArray, kHostMakeLongArray)
KQ_EMPTY_ARRAY(MakeEmptyRealArray, kHostMakeRealArray)
KQ_EMPTY_ARRAY(MakeEmptyPictureArray, kHostMakePictureArray)
KQ_EMPTY_ARRAY(MakeEmptyDateArray, kHostMakeDateArray)
KQ_EMPTY_ARRAY(MakeEmptyBooleanArray, kHostMakeBooleanArray)
#undef KQ_EMPTY_ARRAY

void VDialKQ::SetArrayText(const char* name, int32_t index, const std::string& text)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.param2 = index;
    // At most 254 bytes fit one element this way; SetArrayTextLong passes longer text in a handle.
    PutPascal(block.name, text, 254);
    (void)Call(kHostSetArrayText, block, name);   // setters answer nothing
}

void VDialKQ::SetArrayTextC(const char* name, int32_t index, const char* text)
{
    SetArrayText(name, index, text != nullptr ? std::string(text) : std::string());
}

std::string VDialKQ::GetArrayText(const char* name, int32_t index)
{
    HostParamBlock block = NewBlock();
    block.param2 = index;
    return Call(kHostGetArrayText, block, name) ? FromPascal(block.name) : std::string();
}

void VDialKQ::GetArrayTextPascal(const char* name, int32_t index, unsigned char* pascal)
{
    // The caller's buffer needs room for 255 bytes, the length byte and up to 254 of text.
    PutPascal(pascal, GetArrayText(name, index), 254);
}

void VDialKQ::GetArrayTextInto(const char* name, int32_t index, unsigned char* pascal)
{
    GetArrayTextPascal(name, index, pascal);
}

void VDialKQ::SetArrayTextLong(const char* name, int32_t index, const std::string& text)
{
    BeginVarChanges();
    Handle handle = HandleWith(text.substr(0, kLongTextMax));
    // When no handle can be had the element keeps its old text. SetTextArrayFromList does not
    // learn of this and goes on with the next one.
    if (handle == nullptr)
        return;
    HostParamBlock block = NewBlock();
    block.param2 = index;
    block.pointer = handle;
    (void)Call(kHostSetArrayTextLong, block, name);   // the host copies the text; setters answer nothing
    TbDisposeHandle(handle);
}

std::string VDialKQ::GetArrayTextLong(const char* name, int32_t index)
{
    HostParamBlock block = NewBlock();
    block.param2 = index;
    if (!Call(kHostGetArrayTextLong, block, name) || block.pointer == nullptr)
        return std::string();
    auto handle = static_cast<Handle>(block.pointer);
    std::string text = BytesOf(handle);
    TbDisposeHandle(handle);
    return text;
}

void VDialKQ::SetArrayFromList(const char* name, const std::vector<std::string>& texts)
{
    // Emptying the array first removes elements of a longer earlier list. Array positions start at
    // 1, so texts[0] goes to position 1, and an empty list leaves an empty array.
    MakeEmptyStringArray(name);
    for (size_t i = 0; i < texts.size(); ++i)
        SetArrayText(name, int32_t(i + 1), texts[i]);
}

void VDialKQ::SetTextArrayFromList(const char* name, const std::vector<std::string>& texts)
{
    // Uses a text array, so its elements can hold up to 32767 bytes where those of
    // SetArrayFromList hold 254.
    MakeEmptyTextArray(name);
    for (size_t i = 0; i < texts.size(); ++i)
        SetArrayTextLong(name, int32_t(i + 1), texts[i]);
}

void VDialKQ::SetArrayNumber(const char* name, int32_t index, int32_t value)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.param2 = index;
    block.param3 = value;
    (void)Call(kHostSetArrayNumber, block, name);   // setters answer nothing
}

int32_t VDialKQ::GetArrayNumber(const char* name, int32_t index)
{
    HostParamBlock block = NewBlock();
    block.param2 = index;
    return Call(kHostGetArrayNumber, block, name) ? block.param3 : 0;
}

void VDialKQ::SetArrayDate(const char* name, int32_t index, int16_t year, int16_t month, int16_t day)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.param2 = index;
    block.dateValue[0] = day;
    block.dateValue[1] = month;
    block.dateValue[2] = year;
    (void)Call(kHostSetArrayDate, block, name);   // setters answer nothing
}

void VDialKQ::SetArrayBoolean(const char* name, int32_t index, bool value)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.param2 = index;
    // The value is sent in replaceFlag, whereas GetArrayBoolean finds its answer in param3.
    block.replaceFlag = value ? 1 : 0;
    (void)Call(kHostSetArrayBoolean, block, name);   // setters answer nothing
}

bool VDialKQ::GetArrayBoolean(const char* name, int32_t index)
{
    HostParamBlock block = NewBlock();
    block.param2 = index;
    return Call(kHostGetArrayBoolean, block, name) && block.param3 != 0;
}

int32_t VDialKQ::GetArraySize(const char* name)
{
    HostParamBlock block = NewBlock();
    block.param2 = -1;
    // -1 marks a failed call, so that it can be told from an empty array.
    return Call(kHostArraySize, block, name) ? block.param2 : -1;
}

void VDialKQ::DeleteArrayElements(const char* name, int32_t position, int32_t count)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.param2 = position;
    block.param3 = count;
    (void)Call(kHostDeleteElements, block, name);   // setters answer nothing
}

int32_t VDialKQ::FindArrayText(const char* name, const std::string& text, int32_t start)
{
    HostParamBlock block = NewBlock();
    PutPascal(block.name, text, 254);
    // param2 carries the start position in and the found position out. A failed call answers -1.
    block.param2 = start;
    return Call(kHostFindArrayText, block, name) ? block.param2 : -1;
}

void VDialKQ::LoadArrayFromResource(const char* name, uint32_t type, int16_t id)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.param2 = int32_t(type);
    block.param3 = id;
    (void)Call(kHostFillFromResource, block, name);   // setters answer nothing
}

void VDialKQ::CreateHList(const char* name, int16_t table, bool customView)
{
    const std::string kept = name != nullptr ? name : "";
    const auto made = std::find(fHListNames.begin(), fHListNames.end(), kept);
    // A list already made under this name is disposed of before the new one takes its place. Its
    // name goes from the list at once, so it is not kept if making the new one fails.
    if (made != fHListNames.end()) {
        HostParamBlock dispose = NewBlock();
        (void)Call(kHostDisposeHList, dispose, name);   // a list already gone is nothing to do
        fHListNames.erase(made);
    }
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.table = table;
    block.param4 = customView ? kHostVirtualNumbering : 0;
    // Only a list that was really made is remembered, and DisposeHLists later goes by these names.
    if (Call(kHostMakeHList, block, name))
        fHListNames.push_back(kept);
}

bool VDialKQ::GetHListSelection(const char* name, int16_t* table, int16_t* field)
{
    HostParamBlock block = NewBlock();
    const bool answered = Call(kHostHListSelection, block, name);
    *table = answered ? block.table : 0;
    *field = answered ? block.field : 0;
    // Both outputs are written in any case, with 0 on failure. A selection whose table and field
    // are both 0 counts as none.
    return answered && (block.table != 0 || block.field != 0);
}

bool VDialKQ::SetHListSelection(const char* name, int32_t position)
{
    HostParamBlock block = NewBlock();
    block.param2 = position;
    return Call(kHostSelectHList, block, name) && block.switch1 != 0;
}

// --- objects ---

void VDialKQ::SetVarEnabled(const char* name, bool enabled)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.param2 = enabled ? 1 : 0;
    (void)Call(kHostEnable, block, name);   // setters answer nothing
}

bool VDialKQ::IsVarEnabled(const char* name)
{
    HostParamBlock block = NewBlock();
    return Call(kHostIsEnabled, block, name) && block.switch1 != 0;
}

void VDialKQ::SetObjectVisible(const char* name, bool visible)
{
    BeginVarChanges();
    // The name may be that of a variable or of a form object, so both ways are tried: first by
    // variable, then by object name.
    HostParamBlock byVariable = NewBlock();
    byVariable.param2 = visible ? 1 : 0;
    (void)Call(kHostShowByVariable, byVariable, name);   // setters answer nothing
    SetNamedObjectVisible(name, visible);
}

void VDialKQ::SetNamedObjectVisible(const char* name, bool visible)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.param2 = visible ? 1 : 0;
    (void)Call(kHostShowByName, block, name);   // setters answer nothing
}

void VDialKQ::SetObjectEnterable(const char* name, bool enterable)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    block.switch1 = enterable ? 1 : 0;
    (void)Call(kHostSetEnterable, block, name);   // setters answer nothing
}

void VDialKQ::SetObjectTitle(const char* name, const std::string& title, bool byObjectName)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    // Tells the host whether the name is an object's or a variable's. The title itself is cut to
    // 79 bytes.
    block.switch1 = byObjectName ? 1 : 0;
    PutPascal(block.name, title, 79);
    (void)Call(kHostSetTitle, block, name);   // setters answer nothing
}

void VDialKQ::SetObjectPair(const char* name, int16_t first, int16_t second)
{
    HostParamBlock block = NewBlock();
    block.param2 = first;
    block.param3 = second;
    (void)Call(kHostObjectPair, block, name);   // setters answer nothing
}

void VDialKQ::FocusObject(const char* name)
{
    HostParamBlock block = NewBlock();
    (void)Call(kHostFocus, block, name);   // an object that takes no typing keeps none
}

namespace {

constexpr int16_t kHostGetVariable = -205;

} // namespace

VValue* VDialKQ::GetVarValue(const char* name)
{
    // Without a real delegate nobody can prepare or read a variable record, so the host is not
    // asked.
    if (sValues == &sNullValues)
        return nullptr;
    // The delegate sets up the raw record, the host fills it through the block's pointer, and the
    // delegate turns it into a value. The record lives on the stack, so nothing may keep its
    // address after the return.
    uint8_t record[kDialogVariableRecordSize] = {};
    sValues->NewRecord(record);
    HostParamBlock block = NewBlock();
    block.pointer = record;
    if (!Call(kHostGetVariable, block, name))
        return nullptr;
    return sValues->TakeValue(record);
}

VPicture* VDialKQ::GetPictureVar(const char* name)
{
    if (sValues == &sNullValues)
        return nullptr;
    uint8_t record[kDialogVariableRecordSize] = {};
    sValues->NewRecord(record);
    HostParamBlock block = NewBlock();
    block.pointer = record;
    if (!Call(kHostGetVariable, block, name))
        return nullptr;
    Handle data = sValues->TakePictureHandle(record);
    // The handle passes to the new picture data, which owns it, and the new picture passes to the
    // caller, who has to delete it.
    return data != nullptr ? new VPicture(new VPictData(data, /*owned=*/true)) : nullptr;
}

void VDialKQ::SelectText(const char* name, int32_t start, int32_t end)
{
    HostParamBlock block = NewBlock();
    block.param2 = start;
    block.param3 = end;
    (void)Call(kHostSelectText, block, name);   // an object that takes no typing keeps none
}

std::string VDialKQ::GetFocusedObjectName()
{
    // The host answers with the name in the short text, the field that carries names in for other
    // calls.
    HostParamBlock block = NewBlock();
    return Call(kHostFormName, block) ? ShortTextOf(block) : std::string();
}

void VDialKQ::SetItemList(bool ascending, const std::vector<std::string>& names)
{
    constexpr size_t kMostNames = 20;
    constexpr int16_t kVariableByName = 1;
    constexpr int16_t kWholeVariable = -1;
    constexpr uint8_t kAscendingKey = 3;
    constexpr uint8_t kDescendingKey = 5;
    constexpr size_t kLongestName = 31;
    BeginVarChanges();
    // The host reads the entries directly after the block, so the two must lie together in memory.
    // A separately allocated array of entries would not be found.
    struct Block {
        HostParamBlock block;
        unsigned char entries[kMostNames * kHostBlockEntrySize];
    };
    auto call = std::make_unique<Block>();
    std::memset(call.get(), 0, sizeof(Block));
    call->block = NewBlock();
    int16_t count = 0;
    for (const std::string& name : names) {
        // Names after the twentieth are left out, as the entry array has no room for them.
        if (size_t(count) == kMostNames)
            break;
        unsigned char* entry = call->entries + size_t(count) * kHostBlockEntrySize;
        // Fields are copied byte by byte into the raw entry at offsets 2 and 4, which avoids any
        // demand on its alignment. The offsets are the host's layout and must not be moved.
        std::memcpy(entry + 2, &kVariableByName, 2);
        std::memcpy(entry + 4, &kWholeVariable, 2);
        // Only the first array is given a sort key. Three names sorted in descending order get 5,
        // 0 and 0 here; in ascending order 3, 0 and 0.
        entry[6] = count == 0 ? (ascending ? kAscendingKey : kDescendingKey) : 0;
        PutPascal(entry + 8, name.substr(0, kLongestName), kLongestName);
        ++count;
    }
    // With no names there is nothing to sort and the host is not called.
    if (count == 0)
        return;
    call->block.count = count;
    (void)Call(kHostSortArrays, call->block);   // arrays that do not sort together stay as they were
}

int16_t VDialKQ::PopUpMenuAt(VMenu& menu, int32_t h, int32_t v, const char* objectName, int16_t checkedItem)
{
    if (fWindow == nullptr || !TbIsWindow(fWindow))
        return 0;
    // With an object name, h and v count from that object's corner, otherwise from the window
    // content's.
    if (objectName != nullptr) {
        int32_t left = 0, top = 0, width = 0, height = 0;
        GetObjectRect(objectName, &left, &top, &width, &height);
        h += left;
        v += top;
    }
    const Rect content = TbGetWindowContentRect(fWindow);
    // The delegate gets global coordinates. With content at (100, 80), an object at (40, 30) and
    // h, v of 5, 6, the menu is placed at (145, 116).
    return PopUpMenuDelegate().PopUpMenuAt(menu, content.left + h, content.top + v, checkedItem);
}

void VDialKQ::SetObjectText(const char* name, const std::string& text)
{
    BeginVarChanges();
    HostParamBlock block = NewBlock();
    PutPascal(block.name, text, 254);
    (void)Call(kHostSetObjectText, block, name);   // setters answer nothing
}

void VDialKQ::RedrawObject(const char* name)
{
    HostParamBlock block = NewBlock();
    (void)Call(kHostRedrawObject, block, name);   // an object the form lacks draws nothing
}

void VDialKQ::GetObjectRect(const char* name, int32_t* left, int32_t* top, int32_t* width, int32_t* height)
{
    Rect rect{};
    HostParamBlock block = NewBlock();
    block.pointer = &rect;
    // The rectangle is cleared again after a failed call, in case the host had written part of it,
    // so all four answers are then 0.
    if (!Call(kHostObjectRect, block, name))
        rect = Rect{};
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

void VDialKQ::SetObjectRect(const char* name, int32_t left, int32_t top, int32_t width, int32_t height)
{
    // The rectangle is built in the order top, left, bottom, right. Left 10, top 20, width 100 and
    // height 30 give { 20, 10, 50, 110 }.
    Rect rect{ int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width) };
    HostParamBlock block = NewBlock();
    block.pointer = &rect;
    (void)Call(kHostSetObjectRect, block, name);   // setters answer nothing
}

int32_t VDialKQ::GetCurrentPage()
{
    HostParamBlock block = NewBlock();
    // 0 stands for no page, as when the call fails. The event handlers are passed this number as
    // it is.
    return Call(kHostGetPage, block) ? block.param2 : 0;
}

void VDialKQ::GotoPage(int32_t page)
{
    HostParamBlock block = NewBlock();
    block.param2 = page;
    (void)Call(kHostGotoPage, block);   // a page the form lacks changes nothing
}

void VDialKQ::SetResizableH(bool resizable)
{
    HostParamBlock block = NewBlock();
    block.param2 = resizable ? 1 : 0;
    (void)Call(kHostResizable, block);   // setters answer nothing
}

void VDialKQ::GetSizeLimits(int32_t* minWidth, int32_t* maxWidth, int32_t* minHeight, int32_t* maxHeight)
{
    HostParamBlock block = NewBlock();
    // param1 takes the context in and brings the least width back. When the host does not answer,
    // the limits are 0 to 32000 in both directions.
    const bool answered = Call(kHostSizeLimits, block);
    *minWidth = answered ? block.param1 : 0;
    *maxWidth = answered ? block.param2 : 32000;
    *minHeight = answered ? block.param3 : 0;
    *maxHeight = answered ? block.param4 : 32000;
}

void VDialKQ::SetTimer(int32_t period, uint32_t startTick)
{
    HostParamBlock block = NewBlock();
    // A negative period is raised to 0, the value StopTimer sends.
    block.param2 = std::max(period, int32_t(0));
    block.param3 = int32_t(startTick);
    (void)Call(kHostTimer, block);   // setters answer nothing
}

void VDialKQ::StopTimer()
{
    SetTimer(0, 0);
}
