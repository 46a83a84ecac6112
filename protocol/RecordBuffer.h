// Record buffers: the client's copy of one record (a table's current record,
// a subrecord, a before-image, a list row) and the field access through
// which every other part reads and writes field values, converting from the
// type a value was stored in to the type the structure now declares.
//
// A buffer owns its fixed data block, its field table, its value blocks
// (text, picture, BLOB and out-of-line alpha values), the subrecords of its
// subtable fields and its before-image; ReleaseRecordBuffer frees them all.
// A text, picture or BLOB block read from a field is the record's own
// block; a block handed to a field write becomes the record's.
//
// Widths differ from the 32-bit layout where a pointer is kept: a
// subrecord's chain links, a before-image and the heads of a subtable
// field's subselection and deleted chain are pointers of their own (the
// record image still carries the subtable field's 8 zero data bytes).
// Lengths of value blocks are 32-bit throughout.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/TbTypes.h"

class VTableDef;
struct RecordBuffer;

// A buffer's `state`.
constexpr int32_t kRecordLoaded = 0;
constexpr int32_t kRecordPlaceholder = -2;          // values must be fetched
constexpr int32_t kRecordPrefetchedPlaceholder = -4; // values come from the list-row prefetcher
// A picture slot whose offset lies below this marks a picture the record
// does not carry; reading it sets the last toolbox error to this code.
constexpr int16_t kPictureNotCarriedOffset = -30000;
constexpr int16_t kErrPictureNotCarried = -4000;
// A record image that does not hold together.
constexpr int16_t kErrBadRecordImage = -10502;
// PackRecord was given less room than the image needs.
constexpr int16_t kErrImageDoesNotFit = -10504;

struct FieldSlot {
    uint8_t type = 0;          // the type the value is stored in
    uint8_t outOfLine = 0;     // the value is in the block `value`
    int16_t offset = 0;        // in the fixed data block
    Handle value = nullptr;    // value block
    RecordBuffer* subrecords = nullptr;        // subtable: the subrecord chain
    RecordBuffer* subselection = nullptr;      // subtable: the subselection
    RecordBuffer* deletedSubrecords = nullptr; // subtable: the deleted-subrecord chain
    int16_t changes = 0;       // assignments of the field
};

struct RecordBuffer {
    int32_t link = 0;                          // placeholder: the record number to fetch
    RecordBuffer* nextSubrecord = nullptr;     // subrecord: next node of the subrecord chain
    int32_t selectionLink = 0;                 // placeholder: the lock status delivered
    RecordBuffer* nextInSubselection = nullptr;
    int32_t state = kRecordLoaded;
    RecordBuffer* beforeImage = nullptr;       // the record as read or last sent
    uint8_t changedFields[64] = {};            // bit n: field n changed; bit 0: created here
    uint8_t assignedFields[64] = {};
    int16_t fieldCount = 0;
    uint8_t hasValueBlocks = 0;
    uint8_t hasSubrecords = 0;
    int16_t dataSize = 0;
    int16_t stamp = 0;
    uint8_t layoutChanged = 0;
    std::vector<FieldSlot> fieldTable;
    int32_t prefetchRow = 0;
    std::vector<uint8_t> data;                 // the fixed data block, dataSize bytes

    bool IsPlaceholder() const { return state == kRecordPlaceholder || state == kRecordPrefetchedPlaceholder; }
};

// Subrecord marks kept in the last byte of `changedFields` while copying.
constexpr uint8_t kInSubselectionMark = 0x40;
constexpr uint8_t kIsCurrentMark = 0x80;

// One value in the layout of its type.
struct FieldValue {
    unsigned char alpha[256] = {};   // Pascal string, at most 80 characters
    double real = 0;
    int32_t blockLength = 0;         // text, picture, BLOB
    Handle block = nullptr;
    int16_t date[3] = {};            // day, month, year
    int16_t word = 0;                // boolean, integer
    int32_t longValue = 0;           // long integer, time
    int64_t integer64 = 0;
    RecordBuffer* subrecords = nullptr;
};

// A program-wide counter; each buffer keeps the low 16 bits as its stamp.
int32_t NextUniqueCount();

// What a record buffer leaves to the client's database layer: placeholders
// (records whose values the server still holds) and the list prefetcher's
// cache. The layer that makes placeholders hands its delegate in
// (InstallRecordPlaceholderDelegate in db/RecordPlaceholders.h); the null
// delegate gives the answers written beside each, which is all a process
// that never makes a placeholder needs.
class RecordBufferDelegate {
public:
    virtual ~RecordBufferDelegate() = default;
    // Notes that a field of the table was read or written. Null: nothing.
    virtual void NoteFieldUse(const VTableDef* definition, int16_t field) = 0;
    // Answers a field of a prefetched placeholder from the prefetcher's
    // cache; false when the cache cannot. Null: false. A field it answers
    // is one the cache already holds, which NoteFieldUse would only find
    // again: a read it answers is not noted.
    virtual bool ReadPlaceholderField(const VTableDef* definition, RecordBuffer* placeholder, int16_t field,
        FieldValue* value) = 0;
    // Writes a field of a prefetched placeholder into the prefetcher's cache;
    // false when the cache cannot. Null: false.
    virtual bool WritePlaceholderField(const VTableDef* definition, const FieldValue& value,
        RecordBuffer* placeholder, int16_t field) = 0;
    // Turns a placeholder into the full record in place; the field accesses
    // and the image writers call it first. Null: the record becomes an
    // empty one, as when the server gives no answer.
    virtual void LoadPlaceholder(const VTableDef* definition, RecordBuffer* buffer) = 0;
};
class NullRecordBufferDelegate : public RecordBufferDelegate {
public:
    void NoteFieldUse(const VTableDef*, int16_t) override {}
    bool ReadPlaceholderField(const VTableDef*, RecordBuffer*, int16_t, FieldValue*) override { return false; }
    bool WritePlaceholderField(const VTableDef*, const FieldValue&, RecordBuffer*, int16_t) override
    {
        return false;
    }
    void LoadPlaceholder(const VTableDef* definition, RecordBuffer* buffer) override;
};
// The delegate must outlive its use; Reset returns to the null one.
void SetRecordBufferDelegate(RecordBufferDelegate& delegate);
void ResetRecordBufferDelegate();
RecordBufferDelegate& CurrentRecordBufferDelegate();
// Whether a delegate other than the null one is handed in.
bool RecordBufferDelegateSet();

// --- buffers ---
// An empty buffer laid out after the definition; null when memory is short.
RecordBuffer* NewRecordBuffer(const VTableDef* definition);
// A copy of the source; deep subrecords copies the subrecord chains, deep
// blocks the value blocks (else the copy has none).
RecordBuffer* CloneRecordBuffer(const VTableDef* definition, RecordBuffer* source, bool deepSubrecords,
    bool deepBlocks);
// Frees the buffer with everything it owns.
void ReleaseRecordBuffer(const VTableDef* definition, RecordBuffer* buffer);

// --- field access ---
// A null definition stands for "no definition": a slot's own type counts as
// the declared type. A negative field number -n writes field n without
// taking a before-image.
void GetRecordFieldValue(const VTableDef* definition, RecordBuffer* buffer, int16_t field, FieldValue* value);
void SetRecordFieldValue(const VTableDef* definition, RecordBuffer* buffer, int16_t field, const FieldValue& value);
void GetOldFieldValue(const VTableDef* definition, RecordBuffer* buffer, int16_t field, FieldValue* value);
int32_t FieldChangeStamp(const RecordBuffer* buffer, int16_t field);
void ClearAssignedFields(const VTableDef* definition, RecordBuffer* buffer);
void MarkAllFieldsChanged(const VTableDef* definition, RecordBuffer* buffer);
bool AnyFieldChanged(const VTableDef* definition, const RecordBuffer* buffer);
void SetBitInBuffer(uint8_t* bytes, int32_t bit, bool on);
bool TestBitInBuffer(const uint8_t* bytes, int32_t bit);

// --- subrecords ---
RecordBuffer* GetSubselection(const VTableDef* definition, RecordBuffer* buffer, int16_t field);
void SetSubselection(const VTableDef* definition, RecordBuffer* buffer, int16_t field, RecordBuffer* first);
RecordBuffer* GetDeletedSubrecords(const VTableDef* definition, RecordBuffer* buffer, int16_t field);
void SetDeletedSubrecords(const VTableDef* definition, RecordBuffer* buffer, int16_t field, RecordBuffer* first);

// --- record images ---
// Bytes of the buffer's record image. Mode -2 first reconciles subtable
// slots with the definition.
int32_t ComputePackedRecordSize(const VTableDef* definition, RecordBuffer* buffer, int16_t mode);
// Writes the image at *position in the capacity bytes at out, in host
// order, and advances *position. Record number -1: the image is not being
// saved, so no new before-image is taken. kErrImageDoesNotFit, before
// anything is written, when the room left is less than the image or a data
// block would outgrow the 32767 bytes its 16-bit size can give.
[[nodiscard]] int16_t PackRecord(const VTableDef* definition, RecordBuffer* buffer, int32_t recordNumber,
    uint8_t* out, int32_t capacity, int32_t* position);
// Reads one image in host order from the size bytes at data, from
// *position, which it advances. A marker below 1 ends a subrecord list:
// *record null and 0 when subrecordList is set, kErrBadRecordImage
// otherwise. Every count, offset and length is checked against the bytes.
[[nodiscard]] int16_t ReadRecordImage(const VTableDef* definition, const uint8_t* data, int32_t size,
    int32_t* position, bool subrecordList, RecordBuffer** record);
// Flips an image received in the other byte order, in place; answers the
// bytes left after it (0 at once when alreadyLocal). Never touches a byte
// beyond length: an image that runs past it stops the flip there.
int32_t SwapByTemplate(uint8_t* image, int32_t length, bool alreadyLocal);
// The reverse: flips an image of this machine's order, in place, into the
// other order (a server answering in its own order when that differs from
// the client's); the same bounds. Answers the bytes left after it.
int32_t SwapImageToOtherOrder(uint8_t* image, int32_t length);
