// The form record's check.
#include "forms/runtime/FormRecordCheck.h"

#include "structure/FormObjects.h"

#include <cstdlib>

namespace {

// Walks every page's object chain of a form record and stops at the first object the form runtime
// could not hold, writing the reason. CheckFormRecord first makes sure the record is a form, then
// hands each page to CheckChain, which calls itself for the members of groups. One object count
// runs through all these calls, so the limit holds for the whole form and not for each page.
bool IsRuntimeKind(FormObjectKind kind)
{
    switch (kind) {
    case FormObjectKind::kField:
    case FormObjectKind::kRectangle:
    case FormObjectKind::kRoundRectangle:
    case FormObjectKind::kOval:
    case FormObjectKind::kStaticText:
    case FormObjectKind::kLine:
    case FormObjectKind::kActive:
    case FormObjectKind::kPicture:
    case FormObjectKind::kSubform:
    case FormObjectKind::kGroup:
    case FormObjectKind::kMatrix:
    case FormObjectKind::kGroupBox:
    case FormObjectKind::kListGrid:
        return true;
    default:
        return false;
    }
}

bool InRange(int16_t value)
{
    return value >= kMinFormCoordinate && value <= kMaxFormCoordinate;
}

std::string Describe(const FormObject& o, int32_t page)
{
    // The name is a counted string: byte 0 holds the length and the text starts at byte 1, so no
    // terminator is needed.
    const std::string name(reinterpret_cast<const char*>(o.name + 1), o.name[0]);
    return "object \"" + name + "\" (kind " + std::to_string(int(o.kind)) + ") on page " + std::to_string(page);
}

// Checks a chain up to its last object (null: to its end) and the members
// of its groups.
bool CheckChain(const FormObject* chain, const FormObject* last, int32_t page, int32_t depth, int32_t* count,
    std::string* reason)
{
    // The walk ends after last even when that object's next pointer is set, and at a null next if
    // last never turns up.
    for (const FormObject* o = chain; o != nullptr; o = o == last ? nullptr : o->next) {
        // Counting before the other checks also bounds a chain that links back to itself: the
        // 32768th step fails instead of looping for ever.
        if (++*count > kMaxFormObjects) {
            *reason = "the form has more than " + std::to_string(kMaxFormObjects) + " objects";
            return false;
        }
        if (!IsRuntimeKind(o->kind)) {
            *reason = Describe(*o, page) + ": unknown object kind";
            return false;
        }
        const Rect& r = o->bounds;
        if (!InRange(r.top) || !InRange(r.left) || !InRange(r.bottom) || !InRange(r.right)) {
            *reason = Describe(*o, page) + ": a coordinate lies outside " + std::to_string(kMinFormCoordinate)
                + " to " + std::to_string(kMaxFormCoordinate);
            return false;
        }
        // A line runs between its two ends in any direction; every other
        // object's rectangle is ordered.
        if (o->kind != FormObjectKind::kLine && (r.bottom < r.top || r.right < r.left)) {
            *reason = Describe(*o, page) + ": its rectangle ends before it starts";
            return false;
        }
        // Two coordinates in range can still lie too far apart: left -16384 and right 32767 give
        // 49151. The absolute value is for lines, which may run backwards.
        if (std::abs(int32_t(r.right) - r.left) > kMaxFormObjectExtent
            || std::abs(int32_t(r.bottom) - r.top) > kMaxFormObjectExtent) {
            *reason = Describe(*o, page) + ": it is wider or higher than " + std::to_string(kMaxFormObjectExtent);
            return false;
        }
        if (o->members != nullptr) {
            // Page objects have depth 0, so members may go down to depth 32 but may hold none of
            // their own there; this bounds the recursion.
            if (depth >= 32) {
                *reason = Describe(*o, page) + ": groups nested deeper than 32";
                return false;
            }
            if (!CheckChain(o->members, nullptr, page, depth + 1, count, reason))
                return false;
        }
    }
    return true;
}

} // namespace

bool CheckFormRecord(const FormObject* form, std::string* reason)
{
    if (form == nullptr || form->kind != FormObjectKind::kFormRecord || form->form == nullptr) {
        *reason = "not a form record";
        return false;
    }
    int32_t count = 0;
    const FormRecordPart& part = *form->form;
    for (size_t page = 0; page < part.pages.size(); ++page) {
        if (!CheckChain(part.pages[page].first, part.pages[page].last, int32_t(page), 0, &count, reason))
            return false;
    }
    return true;
}
