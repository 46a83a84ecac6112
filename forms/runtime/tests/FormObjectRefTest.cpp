// What a reference to form objects tells of itself (the variable's name as
// text, the pointer's stored form) and the first shown description of a
// chain.
#include "forms/runtime/VFormObjectRef.h"

#include "forms/runtime/VFormObject.h"

#include "structure/FormObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Turns text into a length byte and its characters, at most 63 of them. The buffer is shared by
// all calls and the next call overwrites it, so the result has to be used up before Pascal is
// called again.
const unsigned char* Pascal(const char* text)
{
    static unsigned char buffer[64];
    buffer[0] = uint8_t(std::strlen(text));
    std::memcpy(buffer + 1, text, buffer[0]);
    return buffer;
}

TEST(FormObjectRefTest, AReferenceTellsItsVariableAndItsPointer)
{
    // The references are made one after another in the initializer, each from the same name
    // buffer. The differing names expected below hold only because each reference has taken its
    // name before the next is made.
    const struct {
        const char* what;
        VFormObjectRef* ref;
        std::string variable;
        bool pointer;
        uint8_t kind;    // record byte 0: 1 a variable, 0 a field
        uint8_t scope;   // record byte 1
    } cases[] = {
        {"by name", VFormObjectRef::ByName(Pascal("bOK")), "", false, 0, 0},
        {"a process variable", VFormObjectRef::ByPointer(VKQPointer::Variable(Pascal("vName"), 1)), "vName", true, 1,
            1},
        {"an interprocess variable", VFormObjectRef::ByPointer(VKQPointer::Variable(Pascal("vShared"), 2)),
            "vShared", true, 1, 2},
        {"a field", VFormObjectRef::ByPointer(VKQPointer::Field(3, 2)), "", true, 0, 0},
    };
    for (const auto& c : cases) {
        VFormObjectRefHolder holder(c.ref);
        EXPECT_EQ(c.ref->GetVariableNameText(), c.variable) << c.what;
        uint8_t record[kFormObjectPointerSize];
        // Filled with a value no check expects, so a byte the call leaves unwritten shows up: an
        // element never written would read as 0xEEEEEEEE and not as -1.
        std::memset(record, 0xEE, sizeof record);
        uint8_t valueKind = 0;
        ASSERT_EQ(c.ref->GetPointerDescriptor(record, &valueKind), c.pointer) << c.what;
        // A reference by name has no pointer, so its record is not looked at.
        if (!c.pointer)
            continue;
        // The value kind is 13 for variables and fields alike; only the record's first byte tells
        // them apart.
        EXPECT_EQ(valueKind, 13) << c.what;
        EXPECT_EQ(record[0], c.kind) << c.what;
        EXPECT_EQ(record[1], c.scope) << c.what;
        if (c.kind == 1) {
            // A variable's name begins at byte 2 with its length, the characters following from
            // byte 3.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 3), record[2]), c.variable) << c.what;
            int32_t element = 0;
            // Copied bytewise because offset 34 is not a multiple of four. It follows the 32 bytes
            // from 2 to 33 that hold the name.
            std::memcpy(&element, record + 34, sizeof element);
            EXPECT_EQ(element, -1) << c.what;
        } else {
            int16_t numbers[2] = {};
            std::memcpy(numbers, record + 2, sizeof numbers);
            // Two 16-bit numbers follow the kind and scope bytes, in the opposite order to the
            // arguments of Field(3, 2).
            EXPECT_EQ(numbers[0], 2) << c.what;
            EXPECT_EQ(numbers[1], 3) << c.what;
        }
    }
}

TEST(FormObjectRefTest, TheFirstShownDescriptionPassesOverHiddenOnes)
{
    FormObject* chain = nullptr;
    FormObject* objects[4] = {};
    // Built from the last to the first, so that objects[0] heads the chain and each record points
    // to the one after it.
    for (int i = 3; i >= 0; --i) {
        objects[i] = NewFormObjectRecord(FormObjectKind::kRectangle);
        ASSERT_NE(objects[i], nullptr);
        objects[i]->next = chain;
        chain = objects[i];
    }
    // Hidden: the first, the second and the last.
    for (const int i : {0, 1, 3})
        objects[i]->flags = uint8_t(objects[i]->flags | kFormObjectHiddenFlag);
    EXPECT_EQ(FirstShownDescription(chain), objects[2]);
    EXPECT_EQ(FirstShownDescription(objects[2]), objects[2]);
    // The last one is hidden and nothing follows it, so the search runs off the end of the chain
    // and gives null.
    EXPECT_EQ(FirstShownDescription(objects[3]), nullptr);
    EXPECT_EQ(FirstShownDescription(nullptr), nullptr);
    // Disposes of all four records through the head; the pointers in objects are not to be used
    // after this.
    DisposeFormChain(&chain);
}

} // namespace
