// CTxtWinHost: the host an edit control gives its text services. The text
// services (the framework's text engine, VFrameTextEdit) hold the text and
// do the editing, layout and drawing; the host keeps what concerns the
// surrounding control and answers the engine's questions from it: the
// style bits (multi-line, password, read-only, Enter inserting a line
// break, scroll bars, the selection shown without the focus, disabled),
// the extended style (left scroll bar, right to left), the host flags (word
// wrap, rich text, transparent, drag and drop), the maximum length, the
// options word of the option messages, the client rectangle and the view
// inset (the margins) in pixels, the extent in HIMETRIC, the event mask,
// and the password character. It passes the engine's notices up to its
// control through one callback: links clicked, drags done, and dropped
// text, offered in the order rich text, UTF-16 text, ANSI text, so that the
// control's owner may take a drop before the engine does. There is no
// window of the system behind it: the control's frame is its window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct NativeMessage;

// Style bits.
constexpr uint32_t kEditStyleMultiline = 0x4;
constexpr uint32_t kEditStylePassword = 0x20;
constexpr uint32_t kEditStyleAutoVScroll = 0x40;
constexpr uint32_t kEditStyleAutoHScroll = 0x80;
constexpr uint32_t kEditStyleNoHideSelection = 0x100;
constexpr uint32_t kEditStyleReadOnly = 0x800;
constexpr uint32_t kEditStyleWantReturn = 0x1000;
constexpr uint32_t kEditStyleDisableNoScroll = 0x2000;
constexpr uint32_t kEditStyleSunken = 0x4000;
constexpr uint32_t kEditStyleSaveSelection = 0x8000;
constexpr uint32_t kEditStyleHScroll = 0x100000;
constexpr uint32_t kEditStyleVScroll = 0x200000;
constexpr uint32_t kEditStyleVertical = 0x400000;
constexpr uint32_t kEditStyleBorder = 0x800000;
constexpr uint32_t kEditStyleSelectionBar = 0x1000000;
constexpr uint32_t kEditStyleDisabled = 0x8000000;
constexpr uint32_t kEditStyleVisible = 0x10000000;
// Extended style bits.
constexpr uint32_t kEditExStyleLeftScrollBar = 0x4000;
constexpr uint32_t kEditExStyleRightToLeft = 0x3000;

// Host flags.
constexpr uint32_t kEditHostBorder = 0x1;
constexpr uint32_t kEditHostInDialog = 0x8;
constexpr uint32_t kEditHostAutoWordSelection = 0x10;
constexpr uint32_t kEditHostCustomBackColour = 0x100;
constexpr uint32_t kEditHostWordWrap = 0x2000;
constexpr uint32_t kEditHostRichText = 0x8000;
constexpr uint32_t kEditHostTransparent = 0x40000;
constexpr uint32_t kEditHostDragDrop = 0x80000;

// Operations of the options word.
constexpr int32_t kEditOptionsSet = 1;
constexpr int32_t kEditOptionsOr = 2;
constexpr int32_t kEditOptionsAnd = 3;
constexpr int32_t kEditOptionsXor = 4;
constexpr uint32_t kEditOptionAutoWordSelection = 0x1;
// The style bits the options word carries.
constexpr uint32_t kEditOptionStyleBits = 0x010099C0;

// The event mask's link bit, and the notices the host passes up.
constexpr uint32_t kEditEventLink = 0x4000000;
constexpr uint32_t kEditEventDropFiles = 0x100000;
constexpr uint32_t kEditEventDragDropDone = 0x10;
constexpr int32_t kEditNotifyDropFiles = 0x703;
constexpr int32_t kEditNotifyLink = 0x70B;
constexpr int32_t kEditNotifyDragDropDone = 0x70C;
constexpr int32_t kEditNotifyDropQuery = 0x500;
// The notices of the dialog keys and of the wheel, to the control, which
// acts for the parent: the dialog closes (Escape); the focus moves on (Tab;
// data: an int32_t, 1 to move back); the default button is pressed (Enter;
// the answer says whether there is one); lines scroll (data: an int32_t,
// the lines, positive towards the end).
constexpr int32_t kEditNotifyDialogClose = 0x10;
constexpr int32_t kEditNotifyNextControl = 0x28;
constexpr int32_t kEditNotifyDefaultButton = 0x400;
constexpr int32_t kEditNotifyLineScroll = 0xB6;

// Answers of DialogCode: the keys the control wants for itself.
constexpr int32_t kEditDialogWantArrows = 0x1;
constexpr int32_t kEditDialogWantTab = 0x2;
constexpr int32_t kEditDialogWantAllKeys = 0x4;
constexpr int32_t kEditDialogHasSetSel = 0x8;
constexpr int32_t kEditDialogWantChars = 0x80;

// Answers of the message entry: the host handled the message, or the text
// services get it.
constexpr int32_t kEditHostHandled = 0;
constexpr int32_t kEditHostPassOn = 1;

// The maximum length a host starts with, and the one a limit of 0 gives.
constexpr int32_t kEditHostDefaultMaxLength = 0x7FFF;
constexpr int32_t kEditHostZeroLimitLength = 65536;

// Kinds of dropped text as the host's notice carries them.
constexpr int32_t kEditDropNoticeAnsi = 1;
constexpr int32_t kEditDropNoticeRich = 2;
constexpr int32_t kEditDropNoticeUnicode = 3;

// The data of a drop notice: the text (bytes), its length in bytes, its
// kind and the point in the control's coordinates.
struct EditDropNotice {
    const void* text = nullptr;
    int32_t length = 0;
    int32_t kind = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// The data of a link notice: the link's text range and the click's keys.
struct EditLinkNotice {
    int32_t start = 0;
    int32_t end = 0;
    bool controlDown = false;
};

// What a drag offers a control: any of the three forms (empty: not
// offered).
struct EditDropOffer {
    std::string richText;      // RTF bytes
    std::u16string unicode;    // UTF-16 text
    std::string ansi;          // ANSI bytes
};

// Screen pixels per logical inch both ways; HIMETRIC is 1/2540 inch.
constexpr int32_t kEditHostPixelsPerInch = 96;
int32_t PixelsToHimetric(int32_t pixels, int32_t pixelsPerInch);
int32_t HimetricToPixels(int32_t himetric, int32_t pixelsPerInch);

class CTxtWinHost {
public:
    // Answers the control's handling of a notice (code, data, window).
    using NotifyCallback = int32_t (*)(int32_t code, void* data, void* window);

    CTxtWinHost(void* window, uint32_t style, uint32_t extendedStyle, int32_t width, int32_t height,
        NotifyCallback notify);

    CTxtWinHost(const CTxtWinHost&) = delete;              // the host of one control
    CTxtWinHost& operator=(const CTxtWinHost&) = delete;

    void* Window() const { return fWindow; }
    uint32_t Style() const { return fStyle; }
    uint32_t ExtendedStyle() const { return fExtendedStyle; }
    uint32_t Flags() const { return fFlags; }
    bool Has(uint32_t styleBit) const { return (fStyle & styleBit) != 0; }

    // --- property setters of the control ---
    void SetMultiline(bool on) { SetStyleBit(kEditStyleMultiline, on); }
    void SetVScroll(bool on) { SetStyleBit(kEditStyleVScroll, on); }
    void SetHScroll(bool on) { SetStyleBit(kEditStyleHScroll, on); }
    void SetLeftScrollBar(bool on);
    void SetRightToLeft(bool on);
    void SetPassword(bool on) { SetStyleBit(kEditStylePassword, on); }
    void SetReadOnly(bool on) { SetStyleBit(kEditStyleReadOnly, on); }
    void SetSunken(bool on) { SetStyleBit(kEditStyleSunken, on); }
    void SetEnabled(bool on) { SetStyleBit(kEditStyleDisabled, !on); }
    void SetTransparent(bool on) { SetFlag(kEditHostTransparent, on); }
    void SetWordWrap(bool on) { SetFlag(kEditHostWordWrap, on); }
    void SetRichText(bool on) { SetFlag(kEditHostRichText, on); }
    void SetDragDrop(bool on) { SetFlag(kEditHostDragDrop, on); }
    void SetStyleBit(uint32_t bit, bool on);
    void SetFlag(uint32_t flag, bool on);

    // --- the options word ---
    // Applies an operation (kEditOptions*) to the options; a single-line
    // host takes no selection bar. Answers the options after it.
    uint32_t ApplyOptions(int32_t operation, uint32_t options);
    // The style's option bits, with the automatic word selection.
    uint32_t CurrentOptions() const;

    // --- limits and masks ---
    int32_t MaxLength() const { return fMaxLength; }
    // 0 means kEditHostZeroLimitLength; negative values are taken as 0.
    void LimitText(int32_t length);
    uint32_t EventMask() const { return fEventMask; }
    // Answers the previous mask.
    uint32_t SetEventMask(uint32_t mask);
    // What a password control shows for each character.
    char16_t PasswordChar() const { return fPasswordChar; }
    void SetPasswordChar(char16_t c) { fPasswordChar = c; }

    // --- geometry (pixels of the control) ---
    void SetClientRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void GetClientRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    // The client rectangle less the view inset.
    void GetFormatRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    // The view inset from a format rectangle inside the client rectangle
    // (kept inside it).
    void SetFormatRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t InsetLeft() const { return fInsetLeft; }
    int32_t InsetRight() const { return fInsetRight; }
    // The extent in HIMETRIC.
    void SetExtent(int32_t width, int32_t height);
    int32_t ExtentWidth() const { return fExtentWidth; }
    int32_t ExtentHeight() const { return fExtentHeight; }

    // --- the message entry ---
    // The control's input messages: the dialog keys (key-downs and
    // characters) and the wheel (lines per notch of the wheel as the
    // desktop sets them) are the host's; every other message, and a key the
    // host does not keep, answers kEditHostPassOn: the text services take it.
    int32_t ProcessMessage(const NativeMessage& message, bool shiftDown, bool controlDown);
    // The keys the control wants in a dialog (kEditDialog*); asked with a
    // message, the host knows it is in a dialog from then on.
    int32_t DialogCode(uint16_t virtualKey, bool withMessage);
    bool InDialog() const { return (fFlags & kEditHostInDialog) != 0; }
    // kEditHostHandled when the key acted on the dialog: Escape closes it,
    // Tab moves the focus (Shift: back), Enter without Control and without
    // Enter inserting a line break presses the default button when there is
    // one. Outside a dialog every key passes on.
    int32_t HandleDialogKey(uint16_t virtualKey, bool shiftDown, bool controlDown);
    // kEditHostHandled (swallowed) for Tab, and for line feed and Enter
    // without Enter inserting a line break, in a dialog without Control.
    int32_t HandleDialogChar(uint16_t character, bool controlDown) const;
    // The lines a wheel turn scrolls (positive towards the end): whole
    // notches only, away from the user towards the start.
    static int32_t WheelLines(int32_t wheelDelta, int32_t linesPerNotch);
    static constexpr int32_t kWheelLinesPerNotch = 3;

    // --- notices ---
    int32_t Notify(int32_t code, void* data) const;
    // A drop on the control: the first form offered of rich text, UTF-16
    // text and ANSI text goes to the control as a drop notice. True when
    // the control took it; false when it declined or nothing was offered
    // (the engine then drops the text itself).
    bool Drop(const EditDropOffer& offer, int32_t x, int32_t y) const;
    // A click on a link: the link notice when the event mask asks for
    // links. Answers the control's answer (0 when the mask has no links).
    int32_t ClickedLink(int32_t start, int32_t end, bool controlDown) const;

private:
    void* fWindow;
    NotifyCallback fNotify;
    uint32_t fStyle;
    uint32_t fExtendedStyle;
    uint32_t fFlags = 0;
    int32_t fMaxLength = kEditHostDefaultMaxLength;
    uint32_t fEventMask = 0;
    char16_t fPasswordChar = u'\u2022';
    int32_t fClientLeft = 0;
    int32_t fClientTop = 0;
    int32_t fClientRight;
    int32_t fClientBottom;
    int32_t fInsetLeft = 0;
    int32_t fInsetTop = 0;
    int32_t fInsetRight = 0;
    int32_t fInsetBottom = 0;
    int32_t fExtentWidth;
    int32_t fExtentHeight;
};

// Makes the host of an edit control: its window, styles and size, and the
// routine that hears its notices. The control owns it.
std::unique_ptr<CTxtWinHost> CreateTextHost(void* window, uint32_t style, uint32_t extendedStyle, int32_t width,
    int32_t height, CTxtWinHost::NotifyCallback notify);
