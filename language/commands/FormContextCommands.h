// Commands about the form the running method's call belongs to: the
// record rejected, the page shown and asked for, the form's timer, its
// character setting, the row of a list form, the text being edited, the
// form's table and the data source of the focused object. The form
// runtime sits beside the command library, not below it: the commands
// reach it through FormContextDelegate, which the composition root fills,
// with the call's form context as the runtime made it (null: no form).
// One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandFrame;

constexpr int16_t kCommandRejectEntry = 38;
constexpr int16_t kCommandGoToPage = 247;
constexpr int16_t kCommandNextPage = 248;
constexpr int16_t kCommandPreviousPage = 249;
constexpr int16_t kCommandFirstPage = 250;
constexpr int16_t kCommandLastPage = 251;
constexpr int16_t kCommandCurrentPage = 276;
constexpr int16_t kCommandFocusedObject = 278;
constexpr int16_t kCommandSetFormCharacter = 389;
constexpr int16_t kCommandFormCharacter = 390;
constexpr int16_t kCommandFormTablePointer = 627;
constexpr int16_t kCommandSetFormTimer = 645;
constexpr int16_t kCommandEditedText = 655;
constexpr int16_t kCommandListFormRow = 897;
constexpr int16_t kCommandFormObjects = 898;
constexpr int16_t kCommandSelf = 308;

// Reject entry outside an entry.
constexpr int16_t kErrNoEntryToReject = -4;

// What a focused object shows: a field of a table, or a variable (its
// name, the element -1 for none).
struct FocusedSource {
    bool isField = false;
    int16_t table = 0;
    int16_t field = 0;
    uint8_t variableKind = 0;
    unsigned char name[32] = {};
    int32_t element = -1;
};

// An object of a form: its name, what it shows (when it shows data) and
// its page (0: the page shown under every page).
struct FormObjectEntry {
    std::string name;
    bool hasSource = false;
    FocusedSource source;
    int32_t page = 0;
};

// What the form commands ask of the form runtime; form is what FormOf
// answered (never null when asked).
class FormContextDelegate {
public:
    virtual ~FormContextDelegate() = default;
    // The form of the call's form context (null: the call has none), else
    // the entry under way in the process; null when neither is.
    virtual void* FormOf(void* callForm) = 0;
    virtual int16_t FormTable(void* form) = 0;
    // The page shown, the page asked for (0: none) and the form's count.
    virtual int32_t CurrentPage(void* form) = 0;
    virtual int32_t RequestedPage(void* form) = 0;
    virtual int32_t PageCount(void* form) = 0;
    // Asks for the page; the form shows it once the method hands back.
    virtual void RequestPage(void* form, int32_t page) = 0;
    // The form method takes the timer event every ticks (0: no timer),
    // counted from now.
    virtual void SetTimer(void* form, int32_t ticks) = 0;
    virtual void SetFormCharacter(void* form, uint8_t character) = 0;
    virtual uint8_t FormCharacter(void* form) = 0;
    // The current row of a list form (from 0), -1 for another form.
    virtual int32_t ListFormRow(void* form) = 0;
    // The text of the object being edited; false when none is.
    virtual bool EditedText(void* form, std::string* text) = 0;
    // The data source of the focused object; false when none has the focus.
    virtual bool FocusedObject(void* form, FocusedSource* source) = 0;
    // Marks the record (field 0) or the field rejected in the entry that
    // runs; false when the form is not an entry.
    virtual bool Reject(void* form, int16_t table, int16_t field) = 0;
    // The form's objects in their order, page by page; with
    // currentPageOnly those shown on the page shown (its own and page 0's).
    virtual void FormObjects(void* form, bool currentPageOnly, std::vector<FormObjectEntry>* objects) = 0;
    // What the object whose method runs shows (the process's self object,
    // as the form runtime keeps it); false when it shows nothing.
    virtual bool SelfSource(void* object, FocusedSource* source) = 0;
    // Whether the form is shown as a list of its table's records.
    virtual bool IsListForm(void*) { return false; }
};
// A program without forms: none of these reach anything.
class NullFormContextDelegate final : public FormContextDelegate {
public:
    void* FormOf(void*) override { return nullptr; }
    int16_t FormTable(void*) override { return 0; }
    int32_t CurrentPage(void*) override { return 0; }
    int32_t RequestedPage(void*) override { return 0; }
    int32_t PageCount(void*) override { return 0; }
    void RequestPage(void*, int32_t) override {}
    void SetTimer(void*, int32_t) override {}
    void SetFormCharacter(void*, uint8_t) override {}
    uint8_t FormCharacter(void*) override { return 0; }
    int32_t ListFormRow(void*) override { return -1; }
    bool EditedText(void*, std::string*) override { return false; }
    bool FocusedObject(void*, FocusedSource*) override { return false; }
    bool Reject(void*, int16_t, int16_t) override { return false; }
    void FormObjects(void*, bool, std::vector<FormObjectEntry>*) override {}
    bool SelfSource(void*, FocusedSource*) override { return false; }
};
// The delegate must outlive its use; ResetFormContextDelegate returns to
// the null one.
void SetFormContextDelegate(FormContextDelegate& delegate);
void ResetFormContextDelegate();

// {field}: the record (or the field) is refused when the entry is
// accepted; outside an entry error kErrNoEntryToReject.
void CmdRejectForm(CommandFrame* frame);
// Page: asked for, kept within 1 and the count; the next, previous, first
// and last pages likewise. Nothing without a form.
void CmdGoToFormPage(CommandFrame* frame);
void CmdNextPage(CommandFrame* frame);
void CmdPreviousPage(CommandFrame* frame);
void CmdFirstPage(CommandFrame* frame);
void CmdLastPage(CommandFrame* frame);
// The page shown, 0 without a form.
void CmdCurrentPage(CommandFrame* frame);
// Ticks: the form method's timer.
void CmdSetFormTimer(CommandFrame* frame);
// Text: its first character (none for an empty text) becomes the form's
// character setting; 390 answers it as a text (empty without a form).
void CmdSetFormCharacter(CommandFrame* frame);
void CmdFormCharacter(CommandFrame* frame);
// The current row of a list form from 1, else 0.
void CmdListFormRow(CommandFrame* frame);
// The text of the object being edited, empty when none is.
void CmdEditedText(CommandFrame* frame);
// A pointer to the form's table, the nil pointer without a form.
void CmdFormTablePointer(CommandFrame* frame);
// A pointer to what the focused object shows; the nil pointer when none.
void CmdFocusedObjectPointer(CommandFrame* frame);

// Names array; pointers array; pages array {; *}: the form's objects, with
// a pointer to what each shows (nil for none) and its page; the star keeps
// to the page shown. OK 1 when the three arrays were stored. Nothing
// without a form.
void CmdFormObjects(CommandFrame* frame);
// A pointer to what the object whose method runs shows; outside an
// object's method (a project method it calls included), the nil field
// pointer.
void CmdSelf(CommandFrame* frame);
// The table of the list form the running call belongs to (else of the
// entry under way when it is a list), 0 when it is none.
int16_t CurrentListFormTable(const CommandFrame* frame);

void RegisterFormContextCommands();
