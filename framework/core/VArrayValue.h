// The array values: a numbered sequence (from 1) of elements of one type in
// one movable block of the memory manager, with a current element (0 for
// none). Wherever an operation takes an element index, -1 means the current
// element; after that an index outside 1..count addresses nothing: getters
// answer zero values and setters do nothing. Arrays may be linked into a
// synchronised group whose members grow and sort together, like the columns
// of one table; the group's member list is shared and the last member to
// leave deletes it. String and picture arrays own the objects their
// elements point to.
#pragma once

#include "framework/core/VValueMultiple.h"

template <typename T>
class VChainListOf;
class VResourceSource;

class VArrayValue : public VValueMultiple {
public:
    ~VArrayValue() override;

    // --- multi-value and value operations ---
    int32_t GetCount() const override;
    bool IsArray() const override;
    // Deletes every element; the null flag is not touched.
    void Clear() override;
    int32_t GetValueKind() const override;
    int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    int16_t WriteToStream(VStream& stream, int32_t tag) const override;

    // --- array operations ---
    // Resizes to n elements (a negative n counts as 0). The block grows only
    // when it must, or to exactly n when exact is set; when memory is
    // refused the count stays. A current index above n becomes n.
    virtual void SetCount(int32_t n, bool exact);
    // Index of the first element in relation mode to the value, from start
    // forward or backward; -1 when none.
    virtual int32_t FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const = 0;
    // Takes a copy of the source's elements; the source's owned objects are
    // replaced by copies, so this array keeps the objects it held. Arrays
    // of another element kind are not copied.
    virtual void CopyFrom(VArrayValue& source);
    virtual void Sort(bool descending);
    virtual void Reverse();
    virtual int32_t GetElementKind() const = 0;
    // Position i (0-based) receives the element that stood at order[i].
    virtual void Permute(const int32_t* order);
    // Moves a run of elements (overlap allowed) and zero-fills the positions
    // it left; nothing unless both ends lie in 1..count and the run fits.
    virtual void MoveElements(int32_t from, int32_t to, int32_t count);
    // Replaces owned element objects by copies (nothing here).
    virtual void DuplicateElements();
    // Frees the owned objects of elements first.. and empties them (nothing here).
    virtual void DisposeElements(int32_t first, int32_t count);
    // -1, 0 or 1 on two stored elements (1-based).
    virtual int32_t CompareElements(int32_t a, int32_t b) const = 0;

    // --- elements ---
    // Replaces -1 by the current index; true when the result is in 1..count.
    bool ResolveIndex(int32_t& index) const;
    int32_t GetCurrentIndex() const { return fCurrent; }
    // Clipped to 0..count.
    void SetCurrentIndex(int32_t index);
    void InsertElements(int32_t at, int32_t count, bool noSort);
    void DeleteElements(int32_t at, int32_t count);

    // Each appends one element and answers its index; with synchronized, a
    // member of a group inserts one element at that index in every other
    // member too. The current index stays where it was.
    int32_t AppendBoolean(bool value, bool synchronized);
    int32_t AppendWord(int16_t value, bool synchronized);
    int32_t AppendLong(int32_t value, bool synchronized);
    int32_t AppendReal(double value, bool synchronized);
    int32_t AppendTime(int32_t seconds, bool synchronized);
    int32_t AppendDate(const VDateRecord& date, bool synchronized);
    int32_t AppendValue(const VValueSingle& value, bool synchronized);
    int32_t AppendString(const VString& text, bool synchronized);
    // Take ownership of the object (deleted when no element receives it).
    int32_t AppendStringElement(VString* text, bool synchronized);
    int32_t AppendImageElement(VValue* picture, bool synchronized);

    // The owned object of an element, or null; the array keeps ownership.
    VString* GetStringElement(int32_t index) const;
    VValue* GetImageElement(int32_t index) const;
    // Take ownership of the object and store it, deleting the previous one;
    // when the index addresses nothing (or the array holds no such
    // objects) the object is deleted.
    void SetStringElement(VString* text, int32_t index);
    void SetImageElement(VValue* picture, int32_t index);

    // Exactly count elements copied from a plain buffer (re-sorted when
    // kept sorted). Only arrays of that element type take them.
    void SetWords(const int16_t* buffer, int32_t count);
    void SetLongs(const int32_t* buffer, int32_t count);
    void SetReals(const double* buffer, int32_t count);

    // Typed searches (see FindValue): the 1-based index or -1.
    int32_t FindWord(int16_t value, int32_t start, bool forward, int32_t mode) const;
    int32_t FindLong(int32_t value, int32_t start, bool forward, int32_t mode) const;
    int32_t FindReal(double value, int32_t start, bool forward, int32_t mode) const;
    int32_t FindTime(int32_t seconds, int32_t start, bool forward, int32_t mode) const;
    int32_t FindDate(const VDateRecord& date, int32_t start, bool forward, int32_t mode) const;
    int32_t FindString(const VString& text, int32_t start, bool forward, int32_t mode) const;
    // Looks for an equal bit; the mode is ignored.
    int32_t FindBoolean(bool value, int32_t start, bool forward, int32_t mode) const;

    // The element block locked in place: the address of element 1 (each
    // element ElementSize() bytes, in order; bits for a boolean array);
    // null when the array has no block. Each LockData is undone by one
    // UnlockData.
    const void* LockData() const;
    void UnlockData() const;
    // Bytes of one element (0: the elements are bits).
    int32_t ElementSize() const { return fElementSize; }

    // Sorts ascending when the flag becomes true.
    void SetKeepSorted(bool keepSorted);
    bool IsKeepSorted() const { return fKeepSorted; }
    // Leaves the current group; then, with another array, joins its group
    // (made when it has none).
    void SynchronizeWith(VArrayValue* other);
    VChainListOf<VArrayValue*>* GetGroup() const { return fGroup; }

    // Empties the array, then appends every item of the file's 'STR#'
    // resource id as a string element; AppendFromResource appends without
    // emptying. Only string arrays take the items; nothing is appended when
    // the file or the list is missing.
    void LoadFromResource(VResourceSource* file, int16_t id);
    void AppendFromResource(VResourceSource* file, int16_t id);

protected:
    // An empty block, then count zero elements; elementSize 0 means bits.
    VArrayValue(int32_t elementSize, int32_t count);
    // The copy a clone starts from: the source's elements (bytewise), count
    // and keep-sorted flag, the current index at the count, no group.
    // Owned objects are the subclass's to copy.
    explicit VArrayValue(const VArrayValue& source);

    // Re-sorts when the keep-sorted flag is set.
    void SortIfKept();

    // Fills order (count entries) with the 0-based positions of the
    // elements in sorted order (descending reverses CompareElements), equal
    // elements keeping their present order; false when scratch memory is
    // refused. This one asks CompareElements; the kinds override it with a
    // direct comparison of keys read once.
    virtual bool SortOrder(bool descending, int32_t* order) const;

    // --- raw element access (1-based, index already resolved) ---
    bool BitAt(int32_t index) const;
    void SetBitAt(int32_t index, bool value);
    int16_t WordAt(int32_t index) const;
    void SetWordAt(int32_t index, int16_t value);
    int32_t LongAt(int32_t index) const;
    void SetLongAt(int32_t index, int32_t value);
    double RealAt(int32_t index) const;
    void SetRealAt(int32_t index, double value);
    VDateRecord DateAt(int32_t index) const;
    void SetDateAt(int32_t index, const VDateRecord& date);
    VObject* PointerAt(int32_t index) const;
    void SetPointerAt(int32_t index, VObject* object);

private:
    bool IsBits() const { return fElementSize == 0; }
    uint32_t BlockBytesFor(int32_t elements) const;
    unsigned char* Bytes() const;
    void Exchange(int32_t a, int32_t b);
    // Rearranges by a sort order and moves the current index with its element.
    void ApplySortOrder(const int32_t* order);
    // Sorts words, longs or times where they lie; false for other kinds.
    bool SortNumbersInPlace(bool descending);
    template <typename Store>
    int32_t Append(bool synchronized, Store store);
    template <typename Compare>
    int32_t Search(int32_t start, bool forward, int32_t mode, bool stringModes, Compare compare) const;
    int16_t ReadStrings(VStream& stream, int32_t count);
    int16_t WriteStrings(VStream& stream) const;

    int32_t fElementSize;
    int32_t fAllocated = 0;
    int32_t fCount = 0;
    int32_t fCurrent = 0;
    Handle fBlock = nullptr;
    VChainListOf<VArrayValue*>* fGroup = nullptr;
    bool fKeepSorted = false;
};
