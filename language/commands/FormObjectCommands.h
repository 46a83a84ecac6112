// The form-object commands: they change and read the objects of the form
// the calling method runs in (its font, size, style, colours, display
// format, alignment, title, visibility, enterability, place and size,
// focus and the selection of the text being typed). An object argument is
// either a field or a variable (the objects that show it) or the "*"
// operator followed by a name (the objects whose name matches it, "@" a
// wildcard; names are cut to 31 characters); every matching object is
// handled. The form runtime sits beside the command library: the commands
// reach it through FormObjectDelegate, which the composition root fills.
// Without a form nothing is done. One thread.
#pragma once

#include <cstdint>
#include <string>

struct CommandFrame;

// What an object argument names.
struct FormObjectTarget {
    enum class Kind : uint8_t { kNone, kName, kField, kVariable };
    Kind kind = Kind::kNone;
    // kName: the pattern; kVariable: the variable's name (Pascal).
    unsigned char name[32] = {};
    int16_t table = 0;
    int16_t field = 0;
    // Variables: 1 process, 2 interprocess.
    uint8_t scope = 1;
};

enum class FormObjectOperation : uint8_t {
    kSetText,          // text
    kSetFormat,        // text
    kSetChoiceList,    // text; values[0]: the list's number, -1 none
    kSetEnterable,     // flag
    kSetVisible,       // flag
    kSetAlignment,     // values[0]: 1 default, 2 left, 3 centre, 4 right
    kGetFormat,        // reply text: the first matching object's
    kGetAlignment,     // reply values[0]: 1 to 4, 0 when none matched
    kSetFont,          // values[0]
    kSetFontSize,      // values[0]
    kSetFontStyle,     // values[0] (the low byte)
    kSetColors,        // values[0] foreground, values[1] background, 0x00RRGGBB
    kSetMarker,        // flag
    kMove,             // values: left, top, right, bottom; flag: absolute;
                       // values[4] bit 0: right given, bit 1: bottom given
    kGetRect,          // reply values: left, top, right, bottom of all matches
    kFocus,
    kRedraw,
    kToggle,
    kGetSelection,     // reply values[0], values[1]: 1-based start and end
    kSetSelection,     // values[0], values[1]: 0-based start and end
    kSetScrollBars,    // values[0] horizontal, values[1] vertical
    kBestSize,         // values[0]: the widest (0: any); reply values[0],
                       // values[1]: the largest best width and height
    kFocusEditItem,    // values[0]: the item (-1: none given); the focus
                       // goes to the first match that takes it
    kScrollToLine,     // values[0]: the line (-1: none given); flag: forced
};

struct FormObjectRequest {
    FormObjectOperation operation = FormObjectOperation::kRedraw;
    int32_t values[5] = {};
    bool flag = false;
    std::string text;
};

struct FormObjectReply {
    // The number of objects the target matched.
    int32_t matched = 0;
    int32_t values[4] = {};
    std::string text;
};

// What the form-object commands ask of the form runtime.
class FormObjectDelegate {
public:
    virtual ~FormObjectDelegate() = default;
    // Carries the operation out on the objects of the form (formContext:
    // the calling method's form, null when it runs outside one, the form
    // of the entry under way then) that the target matches; a null target
    // stands for the form's current object (the text selection). False
    // when there is no form.
    virtual bool Apply(void* formContext, const FormObjectTarget* target, const FormObjectRequest& request,
        FormObjectReply* reply) = 0;
};
// A program without forms: there is never a form.
class NullFormObjectDelegate final : public FormObjectDelegate {
public:
    bool Apply(void*, const FormObjectTarget*, const FormObjectRequest&, FormObjectReply*) override
    {
        return false;
    }
};
void SetFormObjectDelegate(FormObjectDelegate& delegate);
void ResetFormObjectDelegate();

// Reads the object argument at *position (1-based): "*" and a name, or a
// field or variable reference; *position moves past it. False (and
// language error 30 for what is neither) when there is none.
bool ParseObjectArgument(const CommandFrame* frame, int16_t* position, FormObjectTarget* target);

// The language's colour index as 0x00RRGGBB: 1 to 63 a cell of the
// palette's grid (1 read as 0; 64 and above as 63, below 0 and values with
// bit 15 set as 0), through the program's palette when it has one, else
// the classic eight colours.
int32_t LanguageColorToRGB(int32_t index);

void RegisterFormObjectCommands();
