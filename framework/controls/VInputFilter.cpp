// Input filters: the numeric and range filters, the composite filter's
// format language, and the keystroke and click routing through a filter.
#include "framework/controls/VInputFilter.h"

#include "framework/controls/VEditFrame.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VNatifEditFrame.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VString.h"
#include "framework/core/VSystem.h"
#include "framework/core/VText.h"

#include <algorithm>
#include <climits>

namespace {

constexpr char16_t kDefaultPlaceholder = u'_';
constexpr int32_t kFormatMax = 255;

// Falls back to a comma when there is no system object yet, so a filter can be built without one.
char16_t ThousandsSeparator()
{
    return gSystem != nullptr ? char16_t(gSystem->GetThousandsSeparator()) : u',';
}

char16_t DecimalSeparator()
{
    return gSystem != nullptr ? char16_t(gSystem->GetDecimalSeparator()) : u'.';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The same keystroke carrying another character (key code 0 when asked).
VKeySwitch WithCharacter(const VKeySwitch& key, char16_t character, bool clearKeyCode)
{
    VKeySwitch changed(character, clearKeyCode ? int16_t(0) : key.GetKeyNumber(), false, false, false);
    // The modifiers are copied after construction, so the rewritten keystroke keeps those of the
    // original.
    changed.SetModifierFlags(key.GetModifierFlags());
    return changed;
}

} // namespace

// --- the base filter ---

void VInputFilter::SetEditFrameText(const VString& value, VFrameTextEdit& frame)
{
    frame.SetText(value, kTextEditReplaceAll);
}

void VInputFilter::GetEditFrameText(VString& value, const VFrameTextEdit& frame)
{
    frame.GetText(value, 0, -1);
}

void VInputFilter::SetNativeText(const VString& value, VNatifEditFrame& frame)
{
    frame.SetText(value);
}

void VInputFilter::GetNativeText(VString& value, const VNatifEditFrame& frame)
{
    frame.GetText(value);
}

const std::u16string& VInputFilter::GetMask() const
{
    // Static, so the returned reference stays valid after the call.
    static const std::u16string kNone;
    return kNone;
}

// The base filter leaves the position as it is, which makes any position enterable. An override
// reports that there is none by setting a negative position, which RouteKey and RouteClick test
// for.
void VInputFilter::NextEnterable(int32_t&) const {}

void VInputFilter::PreviousEnterable(int32_t&) const {}

char16_t VInputFilter::GetClearChar(int32_t) const
{
    return kDefaultPlaceholder;
}

namespace {

// What the routing asks of a frame: the text edit frame's and the record
// edit frame's own operations.
struct TextEditAccess {
    VFrameTextEdit& frame;
    int32_t Start() const
    {
        int32_t start = 0;
        frame.GetSelection(&start, nullptr);
        return start;
    }
    void Select(int32_t start, int32_t end) { frame.SetSelection(start, end); }
    int16_t Key(const VKeySwitch& key) { return frame.TakeKey(key); }
    void Click(VClic& click) { frame.TakeClick(click); }
};

// Offers the same operation names as TextEditAccess, which is what lets the routing templates
// compile for either. It holds a reference, so it must not outlive the frame.
struct EditFrameAccess {
    VEditFrame& frame;
    int32_t Start() const { return frame.GetSelectionStart(); }
    void Select(int32_t start, int32_t end) { frame.SelectRange(start, end); }
    int16_t Key(const VKeySwitch& key) { return frame.HandleKeyDirect(key); }
    void Click(VClic& click) { frame.ClickText(click); }
};

struct NativeFrameAccess {
    VNatifEditFrame& frame;
    int32_t Start() const
    {
        int32_t start = 0;
        frame.GetSelection(&start, nullptr);
        return start;
    }
    void Select(int32_t start, int32_t end) { frame.SetSelection(start, end); }
    int16_t Key(const VKeySwitch& key) { return frame.HandleKey(key); }
    // A click the field swallows or takes is handled either way.
    void Click(VClic& click) { (void)frame.HandleClick(click); }
};

} // namespace

// Without a mask, editing and movement keys go straight to the frame and other characters must
// pass IsCharAccepted. With a mask, the selection is kept one character wide on an enterable
// position, so that typing overwrites and the fixed characters stay in place. The examples below
// use the format "##/##", whose enterable positions are 0, 1, 3 and 4.
template <class Access>
int16_t VInputFilter::RouteKey(const VKeySwitch& key, Access frame)
{
    const int16_t code = key.GetKeyNumber();
    const int32_t start = frame.Start();
    if (!HasMask()) {
        switch (code) {
        case kKeyTab: case kKeyReturn: case kKeyEnter:
        case kKeyLeft: case kKeyRight: case kKeyUp: case kKeyDown:
        case kKeyDelete: case kKeyForwardDelete:
            return frame.Key(key);
        default:
            break;
        }
        // IsCharAccepted takes the character by reference and may replace it, so the keystroke is
        // rebuilt from this copy instead of being passed on as it came.
        char16_t character = key.GetCharacter();
        if (!IsCharAccepted(character, start))
            return kFilterKeyRefused;
        return frame.Key(WithCharacter(key, character, false));
    }
    int32_t p = 0;
    switch (code) {
    case kKeyTab: case kKeyReturn: case kKeyUp: case kKeyDown: case kKeyEnter:
        return frame.Key(key);
    case kKeyLeft:
        // From 3 the search starts at 2, the slash, and lands on 1. From 0 it starts at -1 and
        // finds nothing, which the caller learns from the return code while the selection stays
        // put.
        p = start - 1;
        PreviousEnterable(p);
        if (p < 0)
            return kFilterNoPositionLeft;
        frame.Select(p, p + 1);
        return kFilterKeyHandled;
    case kKeyRight:
        // From 1 the search starts at 2, skips the slash and lands on 3. From 4 it starts at 5 and
        // finds nothing.
        p = start + 1;
        NextEnterable(p);
        if (p < 0)
            return kFilterNoPositionRight;
        frame.Select(p, p + 1);
        return kFilterKeyHandled;
    case kKeyDelete:
        // Deleting overwrites the selected position with its clear character, so the text keeps
        // its length and later positions stay aligned with the mask. Key code 0 keeps the delete
        // code from reaching the frame along with that character.
        frame.Select(start, start + 1);
        return frame.Key(WithCharacter(key, GetClearChar(start), true));
    case kKeyForwardDelete:
        p = start + 1;
        NextEnterable(p);
        // Having no position to go to counts as a refused key here, unlike with the arrow keys.
        if (p < 0)
            return kFilterKeyRefused;
        frame.Select(p, p + 1);
        return frame.Key(WithCharacter(key, GetClearChar(p), true));
    default:
        break;
    }
    char16_t character = key.GetCharacter();
    if (!IsCharAccepted(character, start))
        return kFilterKeyRefused;
    // A result other than 0 from the frame is treated as a refusal, and the selection is not moved
    // on.
    if (frame.Key(WithCharacter(key, character, false)) != 0)
        return kFilterKeyRefused;
    p = start + 1;
    NextEnterable(p);
    // The character has already been entered at this point; the code tells the caller that it
    // filled the last enterable position.
    if (p < 0)
        return kFilterNoPositionRight;
    frame.Select(p, p + 1);
    return kFilterKeyHandled;
}

// The frame handles the click first, because the correction below starts from the selection that
// the click leaves behind.
template <class Access>
void VInputFilter::RouteClick(VClic& click, Access frame)
{
    frame.Click(click);
    if (!HasMask())
        return;
    // Searching from one before the start lets a click behind the text still find a position: in
    // "##/##" a start of 5 searches from 4 and selects 4. A start of 0 searches from -1 and
    // selects 0.
    int32_t p = frame.Start() - 1;
    NextEnterable(p);
    if (p >= 0)
        frame.Select(p, p + 1);
}

// These overloads wrap their frame in the matching access struct, so the routing rules are written
// once for the different kinds of frame.
int16_t VInputFilter::OnEditFrameKey(const VKeySwitch& key, VFrameTextEdit& frame)
{
    return RouteKey(key, TextEditAccess{frame});
}

void VInputFilter::OnEditFrameClick(VClic& click, VFrameTextEdit& frame)
{
    RouteClick(click, TextEditAccess{frame});
}

int16_t VInputFilter::OnEditFrameKey(const VKeySwitch& key, VEditFrame& frame)
{
    return RouteKey(key, EditFrameAccess{frame});
}

void VInputFilter::OnEditFrameClick(VClic& click, VEditFrame& frame)
{
    RouteClick(click, EditFrameAccess{frame});
}

int16_t VInputFilter::OnNativeKey(const VKeySwitch& key, VNatifEditFrame& frame)
{
    return RouteKey(key, NativeFrameAccess{frame});
}

void VInputFilter::OnNativeClick(VClic& click, VNatifEditFrame& frame)
{
    RouteClick(click, NativeFrameAccess{frame});
}

void VInputFilter::SetEditFrameText(const VString& value, VEditFrame& frame)
{
    frame.SetTextDirect(&value);
}

void VInputFilter::GetEditFrameText(VString& value, const VEditFrame& frame)
{
    frame.GetTextDirect(value);
}

// --- numeric and range filters ---

VIntegerInputFilter::VIntegerInputFilter() : fThousands(ThousandsSeparator()) {}

// Judges one character by its position and doesn't look at the rest of the text. A minus passes at
// position 0 but not at 1; the thousands separator is the other way round.
bool VIntegerInputFilter::IsCharAccepted(char16_t& character, int32_t position) const
{
    if (IsDigit(character))
        return true;
    return position <= 0 ? character == u'-' : character == fThousands;
}

bool VPositiveIntegerInputFilter::IsCharAccepted(char16_t& character, int32_t position) const
{
    if (IsDigit(character))
        return true;
    return position > 0 && character == fThousands;
}

// The separators are read once, at construction, so a later change of the system setting doesn't
// reach an existing filter.
VRealInputFilter::VRealInputFilter() : fThousands(ThousandsSeparator()), fDecimal(DecimalSeparator()) {}

bool VRealInputFilter::IsCharAccepted(char16_t& character, int32_t position) const
{
    if (IsDigit(character))
        return true;
    // A decimal separator is refused in front, so a fraction has to be typed with its zero, as in
    // 0.5.
    if (position <= 0)
        return character == u'-';
    return character == fThousands || character == fDecimal;
}

bool VPositiveRealInputFilter::IsCharAccepted(char16_t& character, int32_t position) const
{
    if (IsDigit(character))
        return true;
    return position > 0 && (character == fThousands || character == fDecimal);
}

// Both bounds are inclusive, and the position plays no part.
bool VRangeInputFilter::IsCharAccepted(char16_t& character, int32_t) const
{
    return character >= fLowest && character <= fHighest;
}

// --- the composite filter ---

bool VCompositeInputFilter::VInputDynamicElement::Accepts(char16_t character) const
{
    // Ranges include both ends. An empty class matches nothing, so such a position refuses any
    // character.
    return std::any_of(fClass.begin(), fClass.end(),
        [character](const VCharRange& r) { return character >= r.lowest && character <= r.highest; });
}

VCompositeInputFilter::VCompositeInputFilter(const std::u16string& format)
{
    ParseFormat(format);
}

VCompositeInputFilter::~VCompositeInputFilter()
{
    Clear();
}

// The element list owns its elements through raw pointers, so they are deleted here before the
// list is emptied. Both the destructor and a new parse rely on this.
void VCompositeInputFilter::Clear()
{
    for (VInputFilterElement* element : fElements)
        delete element;
    fElements.clear();
    fMask.clear();
}

// Reads the format from left to right. A run of # makes an enterable element, ! sets the
// placeholder, & or ~ sets the character class, and other characters are fixed text. For example,
// &9##/## gives digits at 0 to 1, a fixed slash at 2, digits at 3 to 4 and the mask __/__.
void VCompositeInputFilter::ParseFormat(const std::u16string& whole)
{
    Clear();
    const std::u16string format = whole.substr(0, size_t(kFormatMax));
    const int32_t n = int32_t(format.size());
    // Until a class is chosen, any 16-bit unit is accepted.
    std::vector<VCharRange> charClass{{0, 0xFFFF}};
    char16_t placeholder = kDefaultPlaceholder;
    int32_t position = 0;
    // The mask stops growing at its limit while position goes on counting, so elements can reach
    // past the end of the mask. Code that indexes fMask must therefore check its size first.
    auto addToMask = [this](char16_t c) {
        if (int32_t(fMask.size()) < kInputFilterMaskMax)
            fMask.push_back(c);
    };
    int32_t i = 0;
    while (i < n) {
        const char16_t c = format[size_t(i)];
        if (c == u'#') {
            const int32_t first = position;
            while (i < n && format[size_t(i)] == u'#') {
                addToMask(placeholder);
                ++position;
                ++i;
            }
            // The element gets the placeholder and class in force now; a later ! or & affects the
            // runs after it.
            fElements.push_back(new VInputDynamicElement(first, position - 1, placeholder, charClass));
        } else if (c == u'!') {
            if (i + 1 >= n)
                break;
            placeholder = format[size_t(i + 1)];
            i += 2;
        } else if (c == u'&' || c == u'~') {
            if (i + 1 >= n)
                break;
            const char16_t kind = format[size_t(i + 1)];
            i += 2;
            switch (kind) {
            case u'9': charClass = {{u'0', u'9'}}; break;
            case u'A': charClass = {{u'A', u'Z'}}; break;
            case u'a': charClass = {{u'a', u'z'}, {u'A', u'Z'}}; break;
            case u'@': charClass = {{u'0', u'9'}, {u'a', u'z'}, {u'A', u'Z'}}; break;
            case u'"': {
                // A semicolon separates entries and a hyphen joins two characters into a range, so
                // "A-F;0-9;x" gives A to F, 0 to 9 and x. A character is held as pending until the
                // next one shows whether it starts a range. A list without a closing quote runs to
                // the end of the format.
                std::vector<VCharRange> list;
                bool pending = false;
                char16_t single = 0;
                while (i < n && format[size_t(i)] != u'"') {
                    const char16_t e = format[size_t(i)];
                    if (e == u';') {
                        if (pending)
                            list.push_back({single, single});
                        pending = false;
                        ++i;
                    } else if (e == u'-' && pending && i + 1 < n && format[size_t(i + 1)] != u'"') {
                        list.push_back({single, format[size_t(i + 1)]});
                        pending = false;
                        i += 2;
                    } else {
                        // A hyphen with nothing pending, or right before the closing quote, ends
                        // up here as an ordinary character: "a-" accepts a and the hyphen.
                        if (pending)
                            list.push_back({single, single});
                        pending = true;
                        single = e;
                        ++i;
                    }
                }
                if (pending)
                    list.push_back({single, single});
                if (i < n)
                    ++i;   // the closing quote
                charClass = std::move(list);
                break;
            }
            default:
                // An unknown letter is skipped together with its & or ~, and the class stays as it
                // was.
                break;
            }
        } else {
            // A run of fixed characters; an at sign or a double quote starts
            // a run of its own.
            const int32_t first = position;
            // The first character is taken without a test, since it may be an at sign or a quote,
            // which would end the loop at once and leave the parser stuck. The format a@b thus
            // gives fixed runs at 0 and at 1 to 2.
            do {
                addToMask(format[size_t(i)]);
                ++position;
                ++i;
            } while (i < n && format[size_t(i)] != u'#' && format[size_t(i)] != u'!' && format[size_t(i)] != u'&'
                && format[size_t(i)] != u'~' && format[size_t(i)] != u'@' && format[size_t(i)] != u'"');
            fElements.push_back(new VInputStaticElement(first, position - 1));
        }
    }
    // A format that is empty or holds settings alone, such as &9, gets one open-ended element and
    // an empty mask: its class applies to text of any length. Placeholder 0 means that nothing is
    // filled in.
    if (fElements.empty())
        fElements.push_back(new VInputDynamicElement(0, INT32_MAX, 0, charClass));
}

// Gives null for a position behind the last element, which callers have to check.
const VCompositeInputFilter::VInputFilterElement* VCompositeInputFilter::ElementAt(int32_t position) const
{
    for (const VInputFilterElement* element : fElements)
        if (position >= element->fFirst && position <= element->fLast)
            return element;
    return nullptr;
}

bool VCompositeInputFilter::IsCharAccepted(char16_t& character, int32_t position) const
{
    if (fElements.empty())
        return true;
    // A negative position is judged as position 0.
    const VInputFilterElement* element = ElementAt(std::max(position, 0));
    if (element == nullptr || element->IsStatic())
        return false;
    return static_cast<const VInputDynamicElement*>(element)->Accepts(character);
}

void VCompositeInputFilter::NextEnterable(int32_t& position) const
{
    // Without a mask there is no single position to select, so callers get -1 and leave the
    // selection alone.
    if (fMask.empty()) {
        position = -1;
        return;
    }
    // Relies on the elements being in ascending order, as ParseFormat adds them. A position inside
    // an enterable element stays as it is, and one before it moves up to its first position.
    for (const VInputFilterElement* element : fElements) {
        if (!element->IsStatic() && element->fLast >= position) {
            position = std::max(position, element->fFirst);
            return;
        }
    }
    position = -1;
}

void VCompositeInputFilter::PreviousEnterable(int32_t& position) const
{
    if (fMask.empty()) {
        position = -1;
        return;
    }
    // The mirror image of NextEnterable: walking backwards, a position behind an enterable element
    // moves down to its last position.
    for (auto it = fElements.rbegin(); it != fElements.rend(); ++it) {
        if (!(*it)->IsStatic() && (*it)->fFirst <= position) {
            position = std::min(position, (*it)->fLast);
            return;
        }
    }
    position = -1;
}

char16_t VCompositeInputFilter::GetPlaceholderAt(int32_t position) const
{
    const VInputFilterElement* element = ElementAt(position);
    if (element == nullptr || element->IsStatic())
        return kDefaultPlaceholder;
    return static_cast<const VInputDynamicElement*>(element)->fPlaceholder;
}

// Lays the value out over the mask. With &9##/##, the value 12a4 becomes 12/_4: the refused a is
// used up and leaves a placeholder, so 4 still lands on its own position. A short value is filled
// with placeholders, 12 becoming 12/__, and characters beyond the mask are dropped.
void VCompositeInputFilter::FormatValue(const std::u16string& value, std::u16string& text) const
{
    text.clear();
    // Without a mask the value's own length is the limit, which also ends the loop over the
    // open-ended element.
    const int32_t limit = fMask.empty() ? int32_t(value.size()) : int32_t(fMask.size());
    size_t taken = 0;
    for (const VInputFilterElement* element : fElements) {
        for (int32_t p = element->fFirst; p <= element->fLast && p < limit; ++p) {
            if (element->IsStatic()) {
                text.push_back(fMask[size_t(p)]);
                continue;
            }
            const auto* dynamic = static_cast<const VInputDynamicElement*>(element);
            char16_t add = dynamic->fPlaceholder;
            if (taken < value.size()) {
                char16_t c = value[taken++];
                if (IsCharAccepted(c, p))
                    add = c;
            }
            // With placeholder 0 a refused character simply disappears, and the text comes out
            // shorter than the value.
            if (add != 0)
                text.push_back(add);
        }
    }
}

// Collects the characters at enterable positions and leaves out the fixed ones. Placeholders still
// in the text are copied too: 12/_4 gives 12_4, which FormatValue lays out as 12/_4 again.
void VCompositeInputFilter::ExtractValue(const std::u16string& text, std::u16string& value) const
{
    value.clear();
    // The text may be shorter than the mask, so both lengths bound the index.
    const int32_t limit = std::min(fMask.empty() ? int32_t(text.size()) : int32_t(fMask.size()), int32_t(text.size()));
    for (const VInputFilterElement* element : fElements) {
        if (element->IsStatic())
            continue;
        for (int32_t p = element->fFirst; p <= element->fLast && p < limit; ++p)
            value.push_back(text[size_t(p)]);
    }
}

void VCompositeInputFilter::SetEditFrameText(const VString& value, VFrameTextEdit& frame)
{
    std::u16string text;
    FormatValue(TextEditUnitsOf(value), text);
    frame.SetCharacters(text, kTextEditReplaceAll);
    // Selects the first enterable position, ready for RouteKey to overwrite it.
    int32_t p = 0;
    NextEnterable(p);
    if (p >= 0)
        frame.SetSelection(p, p + 1);
}

void VCompositeInputFilter::GetEditFrameText(VString& value, const VFrameTextEdit& frame)
{
    std::u16string units;
    ExtractValue(frame.GetCharacters(), units);
    TextEditStringFromUnits(units, value);
}

void VCompositeInputFilter::SetEditFrameText(const VString& value, VEditFrame& frame)
{
    std::u16string text;
    FormatValue(TextEditUnitsOf(value), text);
    // This frame takes a string object and not raw units, so the formatted text is converted
    // before it is set.
    VText formatted;
    TextEditStringFromUnits(text, formatted);
    frame.SetTextDirect(&formatted);
    int32_t p = 0;
    NextEnterable(p);
    if (p >= 0)
        frame.SelectRange(p, p + 1);
}

void VCompositeInputFilter::GetEditFrameText(VString& value, const VEditFrame& frame)
{
    // The frame's text still contains the fixed characters, so it goes into a local string, and
    // value receives the extracted part.
    VText text;
    frame.GetTextDirect(text);
    std::u16string units;
    ExtractValue(TextEditUnitsOf(text), units);
    TextEditStringFromUnits(units, value);
}
