// References to form objects. The language's
// object-property commands address the objects of a form either by name (a
// pattern compared with the objects' names, "@" a wildcard) or by what they
// show (a field of a table, or a variable): VFormObjectRef carries that
// choice and VKQPointer the field or variable. An object's name is its
// description's name; an active object without one answers to its
// variable's name. References live on the fiber that made them; their
// counts take no locks.
#pragma once

#include "forms/grid/GridVariables.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VFormContext;
class VFormObject;
struct FormObject;

// What a form object shows, or what a command points at: a field of a
// table (with its subtable levels) or a variable (its name and scope).
class VKQPointer {
public:
    enum class Kind : uint8_t { kNone, kField, kVariable };
    static constexpr int32_t kMaxLevels = 4;

    VKQPointer() = default;
    // The field of the table (a form's own table for fields that name
    // table 0 is the caller's to resolve).
    static VKQPointer Field(int16_t table, int16_t field);
    // The variable (Pascal name, cut to 31 characters); scope 2 for an
    // interprocess variable, else 1. The whole variable (element -1).
    static VKQPointer Variable(const unsigned char* name, uint8_t scope);

    Kind GetKind() const { return fKind; }
    int16_t Table() const { return fTable; }
    int16_t FieldNumber() const { return fField; }
    uint8_t Scope() const { return fScope; }
    const unsigned char* VariableName() const { return fName; }
    int32_t Element() const { return fElement; }
    // Same kind and target (variable names compare without case).
    bool SameTarget(const VKQPointer& other) const;

private:
    Kind fKind = Kind::kNone;
    uint8_t fScope = 0;
    int16_t fTable = 0;
    int16_t fField = 0;
    uint8_t fLevelCount = 0;
    int16_t fLevels[kMaxLevels] = {};
    unsigned char fName[32] = {};
    int32_t fElement = -1;
};

// The stored form of a pointer (42 bytes, as plug-ins and the language
// keep it) to what a form object shows: a variable (byte 0 non-zero; its
// scope, 1 or 2, at 1; its name as a 32-byte Pascal string at 2; its
// element index, signed 32-bit, at 34) or a field (byte 0 zero; field at 2,
// table at 4, subtable steps at 6, each step's field from 8). A null object,
// or one that shows nothing, gives the nil pointer (all zero).
constexpr int32_t kFormObjectPointerSize = 42;

// An active object's variable as the language keeps it: the name without
// the interprocess mark ("<>" or the lozenge) and the set it lives in, 2
// for an interprocess variable, 1 for a process variable. Answers 0 with an
// empty name for objects that are not active or name no variable.
uint8_t ActiveObjectVariable(const FormObject& o, unsigned char name[32]);
void GetFormObjectPointer(const VFormObject* object, uint8_t record[kFormObjectPointerSize]);

// The first description of the chain from this one on that is not hidden;
// null when none.
const FormObject* FirstShownDescription(const FormObject* description);

class VFormObjectRef {
public:
    // By name: the name copied, at most 31 characters; no pointer.
    static VFormObjectRef* ByName(const unsigned char* name);
    // By what the objects show.
    static VFormObjectRef* ByPointer(const VKQPointer& pointer);
    // (No reference is made from an object's description, by its name and
    // its data source at once: every reference here comes from a command's
    // object argument, which names one or the other.)

    void AddRef() { ++fCount; }
    // Deletes the reference when the count reaches 0.
    void Release();
    int32_t Count() const { return fCount; }

    bool HasName() const { return fName[0] != 0; }
    // The name (Pascal, 32 bytes; empty when none).
    void GetName(unsigned char out[32]) const;
    bool IsVariable() const;
    bool IsField() const;
    // The variable's name when the reference is a variable's, else empty.
    void GetVariableName(unsigned char out[32]) const;
    std::string GetVariableNameText() const;
    // The pointer's stored form and the value kind of a pointer (13);
    // false for a reference by name.
    bool GetPointerDescriptor(uint8_t record[kFormObjectPointerSize], uint8_t* valueKind) const;
    // The scope of a variable's reference; 255 otherwise.
    uint8_t GetVariableScope() const;
    // Both 0 unless the reference is a field's.
    void GetFieldNumbers(int16_t* field, int16_t* table) const;
    const VKQPointer* Pointer() const { return fPointer.get(); }

    // Whether the object matches: by name when the reference has one (a
    // wildcard pattern), else by what it shows. A reference with neither
    // matches nothing.
    bool Matches(const VFormObject& object) const;

private:
    VFormObjectRef() = default;
    ~VFormObjectRef() = default;
    int32_t fCount = 1;
    unsigned char fName[32] = {};
    std::unique_ptr<VKQPointer> fPointer;
};

// Holds one count of a reference and releases it on leaving the scope.
class VFormObjectRefHolder {
public:
    explicit VFormObjectRefHolder(VFormObjectRef* ref) : fRef(ref) {}
    ~VFormObjectRefHolder()
    {
        if (fRef != nullptr)
            fRef->Release();
    }
    VFormObjectRefHolder(const VFormObjectRefHolder&) = delete;
    VFormObjectRefHolder& operator=(const VFormObjectRefHolder&) = delete;
    VFormObjectRef* Get() const { return fRef; }

private:
    VFormObjectRef* fRef;
};

// The name an object answers to (Pascal, 32 bytes): its description's
// name, else an active object's variable.
void FormObjectName(const FormObject* description, unsigned char out[32]);

// --- the list box commands by reference ---
// The list box commands address list boxes by a reference made of (a
// pointer or null, a name): the field or variable a list box shows, or its
// name (a list box also answers to the names and variables of its columns
// and headers). The form is the context's, or without one the process's
// current input form; without either nothing is done and the readers
// answer 0. The commands that change something change every list box that
// matches; those that read, the first.
class VFormGrid;
struct GridColumnArrays;

// The first list box the reference matches (null when none), walking every
// page's objects in order; the reference, which the caller releases.
VFormObjectRef* FindListBoxByRef(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    VFormGrid** listBox);
// Calls the action for every list box the reference matches; the number of
// list boxes (0 without a form).
int32_t ForEachListBoxByRef(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    const std::function<void(VFormGrid&, const VFormObjectRef&)>& action);

// Selecting a row (0: every row; a negative row is ignored; mode 0
// replace, 1 add, 2 remove).
int32_t ListBoxRefSelectRow(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t row, int32_t mode);
// The grid lines shown (horizontal, vertical).
int32_t ListBoxRefSetFlags(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    bool horizontal, bool vertical);
// The grid lines' colour (0x00RRGGBB), for the horizontal and/or the
// vertical lines.
int32_t ListBoxRefSetColors(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t color, bool horizontal, bool vertical);
// Deleting count columns from position on.
int32_t ListBoxRefScroll(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t position, int32_t count);
// The number of columns of the first list box.
int32_t ListBoxRefGetRowCount(VFormContext* context, const VKQPointer* pointer, const unsigned char* name);
// The names and variables of the first list box's columns.
int32_t ListBoxRefSetArrays(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    std::vector<GridColumnArrays>* columns);
// The width of the columns matched (every column of a list box matched
// itself); the number of columns changed.
int32_t ListBoxRefSetProperty(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t width);
// Inserting a row (from 1) in every array of the list boxes.
int32_t ListBoxRefSetColumnValue(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t row);
// Sorting the rows by the columns, each in its direction (1 ascending, 2
// descending).
int32_t ListBoxRefSort(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    const std::vector<int32_t>& columns, const std::vector<int32_t>& directions);
// Deleting a row of every array of the list boxes.
int32_t ListBoxRefApplyValue(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t row);
// The number of rows of the first list box.
int32_t ListBoxRefGetValue(VFormContext* context, const VKQPointer* pointer, const unsigned char* name);
// A property of the first list box (VFormGrid::GetProperty).
int32_t ListBoxRefGetProperty(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t selector);
// Mode 1: the first cell in view of the first list box; mode 2 the last
// (column, row; both 0 first). The number of list boxes matched (0 or 1).
int32_t ListBoxRefGetCellPosition(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t mode, int32_t* column, int32_t* row);
// The stored width of the first column matched (every column of a list box
// matched itself), of the first list box that has one; false when none.
bool ListBoxRefGetShort(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int16_t* width);
int32_t ListBoxRefSetRowHeight(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t height);
int32_t ListBoxRefGetRowHeight(VFormContext* context, const VKQPointer* pointer, const unsigned char* name);
// The cell of the last click in the first list box and its column's
// variable (all cleared first). The number of list boxes matched (0 or 1).
int32_t ListBoxRefGetCellAt(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t* column, int32_t* row, GridVariableName* variable);
