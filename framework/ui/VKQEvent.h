// An event of a language process's own event queue: one toolbox event record
// with the link to the next event of its queue, a reference count, a flag set
// once the event's own action has run and a serial number. An event lives as
// long as a reference is held: its creator's, the queue link's, or a taker's;
// the last release deletes it. An event is in at most one queue at a time.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbEvents.h"

// Event kinds of the record beyond those the toolbox layer names, with the
// program's own wheel event.
constexpr int16_t kKQKeyUpEvent = 4;
constexpr int16_t kKQAutoKeyEvent = 5;
constexpr int16_t kKQActivateEvent = 8;
constexpr int16_t kKQHighLevelEvent = 23;
constexpr int16_t kKQWheelEvent = 39;        // the delta in the message's low 16 bits

// Modifier bits of the record beyond those the toolbox layer names.
constexpr uint16_t kKQActiveFlag = 0x0001;           // activate events
constexpr uint16_t kKQCommandKeyModifier = 0x0100;   // the native Ctrl key

class VKQEvent : public VObject, public IRefCountable {
public:
    // An all-zero record.
    VKQEvent();
    // A copy of the source's record (all zero for a null source).
    explicit VKQEvent(const VKQEvent* source);
    // A copy of the record.
    explicit VKQEvent(const TbEventRecord& record);
    // Releases the next event.
    ~VKQEvent() override;

    VKQEvent(const VKQEvent&) = delete;              // identity: take the record
    VKQEvent& operator=(const VKQEvent&) = delete;   // with VKQEvent(const VKQEvent*)

    // The event's own action; true when it has done its work and must not be
    // delivered as a record. A plain event does nothing and answers false.
    virtual bool Perform();

    // Adds a reference; the new count, 0 for null.
    static int32_t Retain(VKQEvent* event);
    // Removes a reference and deletes the event at the last; null is ignored.
    // The count left, 0 once deleted.
    static int32_t Release(VKQEvent* event);

    // Runs Perform, then marks the event performed; Perform's answer.
    bool PerformAndMark();

    // Retains the new next event, then releases the old one.
    void SetNext(VKQEvent* next);
    VKQEvent* GetNext() const { return fNext; }

    const TbEventRecord& Record() const { return fRecord; }
    TbEventRecord& Record() { return fRecord; }
    bool IsPerformed() const { return fPerformed; }
    // 1 for the first event of the program, one more for each event after.
    int32_t Serial() const { return fSerial; }

private:
    void InitSerial();

    TbEventRecord fRecord;
    VKQEvent* fNext = nullptr;
    bool fPerformed = false;
    int32_t fSerial = 0;
};
