/*
 * Draws push buttons and tracks the mouse on them, as momentary, toggle or auto-repeat buttons or
 * as members of a group. A press runs its own loop until the mouse is released: the loop writes a
 * temporary value, redraws at once, and DrawState reads that value back to choose the look.
 * OnMouseDown then sends the message the outcome calls for. A group is a chain of linked buttons
 * with a group command whose value is the selected member's command number. Cloning rebuilds the
 * chain through one static pointer, so members have to be cloned in chain order.
 */
#include "framework/controls/VPushButton.h"

#include "framework/controls/ControlResources.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"
#include "framework/core/VLong.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/core/VValue.h"
#include "framework/files/VResourceFile.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kDefaultWidth = 60;
constexpr int32_t kDefaultHeight = 20;
constexpr int32_t kSmallest = 16;
constexpr int16_t kLabelFont = 2;
constexpr int16_t kDefaultLabelFont = 3;

// The last member cloned while a group is being cloned: the next clone is
// linked after it.
VPushButton* sLastClonedMember = nullptr;

} // namespace

VPushButton::VPushButton(VView* parent)
    : VControl(parent, 0)
{
    InitFlat();
}

VPushButton::VPushButton(VView* parent, VPainter* painter, VIcon* icon, const VString* title, int32_t commandNumber)
    : VControl(parent, commandNumber)
{
    InitFlat();
    // The button takes ownership of the icon: it is deleted with the last button that shares it,
    // as clones do.
    fIcon.reset(icon);
    if (title != nullptr)
        SetText(*title);
    MoveTo(0, 0, kInvalidateNone);
    SizeToContent(painter, 0, 0, /*iconSet=*/false);
}

VPushButton::VPushButton(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VControl(parent, commandNumber)
{
    InitFlat();
    ControlDescription description;
    // When the description cannot be read, the button keeps its member defaults, and no flags,
    // icons or content size are applied.
    if (ReadDescription(file, kControlResourceButton, id, commandNumber, &description, kDefaultWidth, kDefaultHeight)
        != ControlDescriptionResult::kRead)
        return;
    fAutoRepeat = (description.flags & kButtonFlagAutoRepeat) != 0;
    fToggle = (description.flags & kButtonFlagToggle) != 0;
    fDefault = (description.flags & kButtonFlagDefault) != 0;
    fNoFrame = (description.flags & kButtonFlagNoFrame) != 0;
    const bool iconSet = (description.flags & kButtonFlagIconSet) != 0;
    if (description.iconId != 0) {
        auto load = [&](int16_t iconId) -> std::shared_ptr<VIcon> {
            if (iconId == 0)
                return nullptr;
            return std::make_shared<VIcon>(painter, file, iconId);
        };
        if (iconSet) {
            std::vector<uint8_t> bytes;
            int16_t ids[4] = {};
            // An icon set that fails to load leaves all four icons null, and the button is then
            // drawn as one without an icon. An id of 0 within the set leaves just that icon null.
            if (LoadControlResourceBytes(file, kControlResourceIconSet, description.iconId, &bytes)
                && ReadIconSet(bytes.data(), int64_t(bytes.size()), ids)) {
                fIcon = load(ids[0]);
                fPressedIcon = load(ids[1]);
                fMixedIcon = load(ids[2]);
                fDisabledIcon = load(ids[3]);
            }
        } else {
            fIcon = load(description.iconId);
        }
    }
    // This has to follow the flags and the icons: the default flag chooses the font the title is
    // measured with, and the icon adds to the size.
    SizeToContent(painter, description.place.width, description.place.height, iconSet);
}

VPushButton::~VPushButton()
{
    // The neighbours are joined to each other, so deleting B from A, B, C leaves A linked to C. A
    // neighbour is changed only if it still points back here.
    if (fGroupPrevious != nullptr && fGroupPrevious->fGroupNext == this)
        fGroupPrevious->fGroupNext = fGroupNext;
    if (fGroupNext != nullptr && fGroupNext->fGroupPrevious == this)
        fGroupNext->fGroupPrevious = fGroupPrevious;
    // Otherwise the next clone of a group member would write its link into a deleted button.
    if (sLastClonedMember == this)
        sLastClonedMember = nullptr;
}

void VPushButton::InitFlat()
{
    const int32_t os = VSystem::GetOSVersionCode();
    fFlat = os == 7 || os == 8;
}

void VPushButton::SizeToContent(VPainter* painter, int32_t minimumWidth, int32_t minimumHeight, bool iconSet)
{
    int32_t width = 0, height = 0;
    if (fIcon != nullptr) {
        // Icons of a set get no margin, other icons get 4 pixels. A 16 x 16 icon with a title 40
        // wide and a line height of 14 gives a width of 20 + 40 + 16 = 76 and a height of max(20,
        // 18) = 20, before the minimums are applied.
        const int32_t grow = iconSet ? 0 : 4;
        width = fIcon->Width() + grow;
        height = fIcon->Height() + grow;
    }
    const VString* title = GetText();
    if (title != nullptr && title->GetLength() > 0) {
        width += TitleWidth(painter, fDefault ? kDefaultLabelFont : kLabelFont) + 16;
        height = std::max(height, LineHeight(painter, kLabelFont) + 4);
    }
    width = std::max(width, minimumWidth);
    height = std::max(height, minimumHeight);
    Resize(width == 0 ? kSmallest : width, height == 0 ? kSmallest : height, kInvalidateNone);
}

void VPushButton::SetIcons(VIcon* icon, VIcon* pressed, VIcon* mixed, VIcon* disabled)
{
    // Each reset starts a new ownership, so the four pointers must be different objects that
    // nothing else owns. Old icons live on while a clone still shares them. Neither the size nor
    // the display is updated here.
    fIcon.reset(icon);
    fPressedIcon.reset(pressed);
    fMixedIcon.reset(mixed);
    fDisabledIcon.reset(disabled);
}

void VPushButton::SetDefault(bool on)
{
    if (on == fDefault)
        return;
    fDefault = on;
    if (IsVisible() && !IsHidden())
        InvalidateAll(kInvalidateLater);
}

// --- groups ---

VCommand* VPushButton::GetGroupCommand()
{
    return fGroupNumber != 0 ? FindCommand(fGroupNumber) : nullptr;
}

void VPushButton::SetGroupCommand(int32_t commandNumber)
{
    fGroupNumber = commandNumber;
    // The lookup uses the number just stored. When no such command exists the number goes back to
    // 0, which stands for no group.
    VCommand* group = GetGroupCommand();
    if (group == nullptr) {
        fGroupNumber = 0;
        return;
    }
    // The first button to join a group without a long value becomes the selected one. If a button
    // with command 12 joins such a group, the group's value becomes 12 and command 12 gets the
    // value 1; a button with command 13 joining later finds a long value and changes nothing.
    // Neither change asks for a notification.
    if (group->GetValue() == nullptr || group->GetValue()->GetValueKind() != kValueLong) {
        VLong selected(GetCommandNumber());
        group->SetValue(nullptr, &selected, /*adopt=*/false, /*notify=*/0);
        if (VCommand* own = GetCommand()) {
            VLong on(1);
            own->SetValue(nullptr, &on, /*adopt=*/false, /*notify=*/0);
        }
    }
}

// --- value ---

void VPushButton::EnsureValue()
{
    VCommand* command = GetCommand();
    if (command == nullptr)
        return;
    const VValueSingle* value = command->GetValue();
    // Tracking needs a long value to write its looks into. A value of another kind is replaced by
    // its own long reading, and no value at all by 0. The old value is read before SetValue
    // replaces it, and the new object is handed over with adopt=true, unlike the stack values
    // elsewhere.
    if (value == nullptr || value->GetValueKind() != kValueLong) {
        auto* replacement = new VLong(value != nullptr ? value->GetLong() : 0);
        command->SetValue(this, replacement, /*adopt=*/true, /*notify=*/1);
    }
}

int32_t VPushButton::DrawState() const
{
    if (GetCommand() == nullptr || !IsCommandEnabled())
        return kLookStateDisabled;
    int32_t state = CommandLong();
    // TrackToggle latches a button that was on for as long as it is held, so pressing it looks
    // different from pressing one that was off.
    if (fLatched)
        state = state != 0 ? kLookStatePressedOn : kLookStateHotOn;
    // A highlighted button shows the values 0, 1 and 2 as the looks 3, 4 and 5; values outside
    // that range keep their look.
    if (fHighlighted && state >= 0 && state <= 2)
        state += 3;
    return state;
}

// --- mouse ---

bool VPushButton::OnMouseDown(VClic& click)
{
    // A click on a disabled button is still consumed: it returns true without tracking or sending
    // anything.
    if (!IsCommandEnabled()) {
        SuppressTip();
        return true;
    }
    // A button outside a group sends its own command number with 0 as data. A group member sends
    // the group's number, with the selected member's command number as data.
    if (!IsGroupMember()) {
        const bool done = fToggle ? TrackToggle(click) : TrackMomentary(click);
        if (done && GetCommand() != nullptr)
            SendMessage(this, GetCommandNumber(), 0);
    } else if (TrackGroup(click)) {
        VCommand* group = GetGroupCommand();
        if (group != nullptr && group->GetValue() != nullptr)
            SendMessage(this, fGroupNumber, group->GetLongValue());
    }
    SuppressTip();
    return true;
}

void VPushButton::DrawWith(VPainter& painter)
{
    // The tracking loops hold a painter already, so they draw through here at once instead of
    // invalidating and waiting for an update.
    DrawContent(painter);
}

bool VPushButton::TrackMomentary(VClic&)
{
    VCommand* command = GetCommand();
    if (command == nullptr)
        return false;
    EnsureValue();
    // Kept so that the value can be put back after the press: a momentary button leaves its
    // command's value as it found it.
    const int32_t original = CommandLong();
    auto painter = std::make_unique<VFramePainterGuard>(*this);
    if (!*painter)
        return false;
    auto clip = std::make_unique<VPainterClipSaver>(**painter);
    (*painter)->ClipToFrame(*this, nullptr, /*intersect=*/false);
    fHighlighted = true;
    bool inside = true;
    WriteTemporaryLong(kLookStatePressed);
    DrawWith(**painter);
    const uint32_t pressTime = VSystem::GetTicks();
    bool firstSend = true;
    while (MouseStillDown()) {
        const bool now = MouseInside(/*inclusive=*/false);
        if (now != inside) {
            inside = now;
            // The painter is gone when an automatic repeat has been sent since the last drawing,
            // so it is taken again before the new look is drawn.
            if (painter == nullptr) {
                painter = std::make_unique<VFramePainterGuard>(*this);
                if (!*painter)
                    break;
                clip = std::make_unique<VPainterClipSaver>(**painter);
                (*painter)->ClipToFrame(*this, nullptr, /*intersect=*/false);
            }
            WriteTemporaryLong(inside ? kLookStatePressed : 0);
            DrawWith(**painter);
        }
        // The first repeat is due on the first pass of the loop. The next ones wait until the
        // double-click time since the press has gone by; pressTime is not moved on, so from then
        // on a repeat is due on every pass.
        const bool repeatDue = firstSend || VSystem::GetTicks() - pressTime >= VSystem::GetDoubleClickTicks();
        if (fAutoRepeat && inside && repeatDue) {
            firstSend = false;
            // The owner may redraw anything: the clip and the painter go
            // back before the send and are taken again when needed.
            clip.reset();
            painter.reset();
            SendMessage(this, command->GetNumber(), 0);
        }
    }
    inside = MouseInside(/*inclusive=*/false);
    WriteTemporaryLong(original);
    fHighlighted = false;
    if (painter == nullptr || !*painter) {
        clip.reset();
        painter = std::make_unique<VFramePainterGuard>(*this);
    }
    if (*painter) {
        if (clip == nullptr) {
            clip = std::make_unique<VPainterClipSaver>(**painter);
            (*painter)->ClipToFrame(*this, nullptr, /*intersect=*/false);
        }
        DrawWith(**painter);
    }
    // The clip saver works on the painter, so it has to go before the painter does.
    clip.reset();
    painter.reset();
    // An auto-repeat button has sent its messages from inside the loop, so false keeps OnMouseDown
    // from sending one more. Other buttons count as clicked only when the mouse is released
    // inside.
    return fAutoRepeat ? false : inside;
}

bool VPushButton::TrackToggle(VClic&)
{
    VCommand* command = GetCommand();
    if (command == nullptr)
        return false;
    EnsureValue();
    const int32_t original = CommandLong();
    VFramePainterGuard painter(*this);
    if (!painter)
        return false;
    bool inside = true;
    {
        VPainterClipSaver clip(*painter);
        painter->ClipToFrame(*this, nullptr, /*intersect=*/false);
        fHighlighted = true;
        // Set before the first drawing, because DrawState reads it. It is cleared again before the
        // last drawing, which shows the plain new value.
        fLatched = original == 1;
        WriteTemporaryLong(kLookStatePressed);
        DrawWith(*painter);
        while (MouseStillDown()) {
            const bool now = MouseInside(/*inclusive=*/false);
            if (now != inside) {
                inside = now;
                WriteTemporaryLong(inside ? kLookStatePressed : original);
                DrawWith(*painter);
            }
        }
        inside = MouseInside(/*inclusive=*/false);
        fLatched = false;
        fHighlighted = false;
        // Released inside, 1 becomes 0 and any other value becomes 1, so 0 and 2 both turn on.
        // Released outside, the original value returns.
        WriteTemporaryLong(!inside ? original : original == 1 ? 0 : 1);
        DrawWith(*painter);
    }
    return inside;
}

bool VPushButton::TrackGroup(VClic&)
{
    VCommand* group = GetGroupCommand();
    if (group == nullptr || GetParent() == nullptr)
        return false;
    VFramePainterGuard painter(*this);
    if (!painter)
        return false;
    VPushButton* first = this;
    // Goes back to the head of the chain, so that the walk below also covers the members before
    // this one. The test against this button ends the search in a ring that leads back here.
    while (first->fGroupPrevious != nullptr && first->fGroupPrevious != this)
        first = first->fGroupPrevious;
    if (group->GetValue() == nullptr || group->GetValue()->GetValueKind() != kValueLong) {
        VLong selected(first->GetCommandNumber());
        group->SetValue(this, &selected, /*adopt=*/false, /*notify=*/1);
    }
    std::vector<VPushButton*> members;
    for (VPushButton* m = first; m != nullptr; m = m->fGroupNext) {
        if (std::find(members.begin(), members.end(), m) != members.end())
            break;   // a ring of links ends the walk
        members.push_back(m);
        // Looks are written into members other than the clicked one, so each of them needs a long
        // value first.
        m->EnsureValue();
    }
    const int32_t groupValue = group->GetLongValue();
    VPushButton* selected = nullptr;
    for (VPushButton* m : members) {
        if (m->GetCommandNumber() == groupValue) {
            selected = m;
            break;
        }
    }
    // Each member is drawn with the shared painter, its origin pushed
    // relative to this button.
    auto drawMember = [&](VPushButton* m) {
        VPainterOriginGuard origin(*painter, m->Frame().X() - Frame().X(), m->Frame().Y() - Frame().Y());
        m->DrawWith(*painter);
    };
    auto memberUnder = [&]() -> VPushButton* {
        int32_t x = 0, y = 0;
        GetMouseLocal(&x, &y);
        // The mouse position is relative to this button, while the members' frames lie in the
        // parent, so this button's origin is added: (5, 5) in a button at (40, 0) is tested as
        // (45, 5). Members without an enabled command are passed over.
        const VPoint inParent(x + Frame().X(), y + Frame().Y());
        for (VPushButton* m : members) {
            if (m->ContainsPoint(inParent) && m->GetCommand() != nullptr && m->GetCommand()->IsEnabled())
                return m;
        }
        return nullptr;
    };
    VPushButton* under = memberUnder();
    if (under != nullptr) {
        under->WriteTemporaryLong(kLookStatePressed);
        drawMember(under);
    }
    while (MouseStillDown()) {
        VPushButton* now = memberUnder();
        if (now == under)
            continue;
        if (under != nullptr) {
            // The selected member goes back to on and others go off. The selection itself does not
            // move during the drag; only the release changes it.
            under->WriteTemporaryLong(under == selected ? 1 : 0);
            drawMember(under);
        }
        if (now != nullptr) {
            now->WriteTemporaryLong(kLookStatePressed);
            drawMember(now);
        }
        under = now;
    }
    under = memberUnder();
    if (under != nullptr) {
        VLong chosen(under->GetCommandNumber());
        // The group's value has to be set before returning, because OnMouseDown reads it again as
        // the data of its message.
        group->SetValue(this, &chosen, /*adopt=*/false, /*notify=*/1);
        under->WriteTemporaryLong(1);
        drawMember(under);
        if (selected != nullptr && selected != under) {
            selected->WriteTemporaryLong(0);
            drawMember(selected);
        }
    }
    return under != selected;
}

void VPushButton::AdjustCursor(VClic& click)
{
    VControl::AdjustCursor(click);
    // Only flat buttons light up under the mouse. The test of fHighlighted limits the redraw to
    // the first move over the button, and MouseLeave undoes it.
    if (fFlat && !fHighlighted) {
        fHighlighted = true;
        InvalidateAll(kInvalidateLater);
    }
}

void VPushButton::MouseLeave()
{
    VControl::MouseLeave();
    if (fFlat && fHighlighted) {
        fHighlighted = false;
        InvalidateAll(kInvalidateLater);
    }
}

int32_t VPushButton::GetCursorId(const VClic&) const
{
    return 0;
}

// --- drawing ---

void VPushButton::DrawContent(VPainter& painter)
{
    const uint8_t mode = GetDrawMode();
    if (mode > kControlDrawNeutral)
        return;
    const VString* title = GetText();
    const bool hasTitle = title != nullptr && title->GetLength() > 0;
    if (hasTitle)
        painter.UseStandardFont(fDefault ? kDefaultLabelFont : kLabelFont);
    const VRect whole = Bounds();
    const int32_t state = mode == kControlDrawNeutral ? kLookStateNormal : DrawState();
    // Without an icon the look handler draws frame and title in one go, so neither the flat look
    // nor the no-frame flag has an effect here.
    if (fIcon == nullptr) {
        DrawLookElement(painter, kLookElementPushButton, state, hasTitle ? title : nullptr, &whole, nullptr);
        return;
    }
    if (!fNoFrame) {
        const int32_t element = fFlat ? kLookElementToolbarButton : kLookElementPushButton;
        DrawLookElement(painter, element, state, nullptr, &whole, nullptr);
    }
    // With a title the icon sits at the left, the label beside it.
    int32_t x = hasTitle ? 2 : (GetWidth() - fIcon->Width()) / 2;
    int32_t y = (GetHeight() - fIcon->Height()) / 2;
    // The icon moves with the press while the label stays in place. An icon 16 high in a button 24
    // high sits at y = 4, at 5 when on or pressed, and at 6 when pressed while on.
    if (state == kLookStateOn || state == kLookStateHotOn || state == kLookStatePressed) {
        x += 1;
        y += 1;
    } else if (state == kLookStatePressedOn) {
        x += 2;
        y += 2;
    }
    VIcon* image = fIcon.get();
    int16_t how = 0;
    if (state == kLookStateMixed || state == kLookStateHotRaised) {
        if (fMixedIcon != nullptr)
            image = fMixedIcon.get();
        else
            how = 1;
    } else if (state == kLookStateDisabled) {
        if (fDisabledIcon != nullptr)
            image = fDisabledIcon.get();
        else
            how = 2;
    } else if ((state == kLookStatePressed || state == kLookStateOn) && fPressedIcon != nullptr) {
        image = fPressedIcon.get();
    }
    // Clones share their icon objects, and the position belongs to the icon, so it is put back
    // after drawing.
    const int32_t oldX = image->X(), oldY = image->Y();
    image->SetPosition(x, y);
    painter.DrawPixelMap(*image, how);
    image->SetPosition(oldX, oldY);
    if (hasTitle) {
        // The icon starts at 2, so a 16-pixel icon ends at 18 and the label's area begins at 20.
        // Its width is kept from going negative in a narrow button.
        const int32_t labelX = fIcon->Width() + 4;
        const VRect label(labelX, 0, std::max(0, GetWidth() - labelX), GetHeight());
        DrawLookElement(painter, kLookElementButtonLabel, state, title, &label, nullptr);
    }
}

// --- cloning ---

VFrame* VPushButton::Clone(VView* newParent, bool flag) const
{
    auto* clone = new VPushButton(newParent);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}

void VPushButton::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VControl::CopyFrom(newParent, source, flag);
    // A source of another class gives only what VControl copies. The highlight and latch states
    // are not taken over, as they belong to a press or hover on the source.
    const auto* other = dynamic_cast<const VPushButton*>(&source);
    if (other == nullptr)
        return;
    fDefault = other->fDefault;
    fAutoRepeat = other->fAutoRepeat;
    fToggle = other->fToggle;
    fNoFrame = other->fNoFrame;
    fFlat = other->fFlat;
    fIcon = other->fIcon;
    fPressedIcon = other->fPressedIcon;
    fMixedIcon = other->fMixedIcon;
    fDisabledIcon = other->fDisabledIcon;
    // Cloning an ungrouped button ends any chain being built, so the members of a group have to be
    // cloned without such a button in between.
    if (other->fGroupNumber == 0) {
        sLastClonedMember = nullptr;
        return;
    }
    SetGroupCommand(other->fGroupNumber);
    // When A, B, C are cloned in order, the clone of A has nothing to link to, and the clones of B
    // and C are each linked after the one before.
    if (sLastClonedMember != nullptr && other->fGroupPrevious != nullptr) {
        sLastClonedMember->fGroupNext = this;
        fGroupPrevious = sLastClonedMember;
    }
    // The last member of the source chain clears the pointer, so the next group cloned starts a
    // chain of its own.
    sLastClonedMember = other->fGroupNext != nullptr ? this : nullptr;
}
