/*
 * Checks how code descriptors are created, resolved, named, compared, cloned and streamed, against
 * a small structure built in memory. SetUp loads that structure, fills the static method tables,
 * then installs the structure and the fNames delegate as shared state for the descriptor code. The
 * tests make descriptors over that state and read their names through NameOf, while RoundTrip
 * passes a descriptor through its stored form. TearDown detaches the delegate and the structure
 * before freeing the structure, so the order of its steps matters.
 */
#include "structure/CodeDescriptors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "StructureTestSupport.h"
#include "structure/OpenStructure.h"
#include "framework/core/VHandleStreamVIT.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "structure/Modules.h"

#include "protocol/FieldTypes.h"
#include "protocol/VTableDef.h"

namespace CodeDescriptorsTest_local {

namespace {

// The first byte is the length and the characters follow it, so no terminating zero is needed or
// looked for.
std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Builds the length-prefixed form that Text reads: "Total" becomes six bytes, a 5 and then the
// letters. The length is stored in one byte, so the text must not exceed 255 characters.
std::vector<unsigned char> PString(const std::string& text)
{
    std::vector<unsigned char> p(text.size() + 1);
    p[0] = uint8_t(text.size());
    std::memcpy(p.data() + 1, text.data(), text.size());
    return p;
}

// The sample structure with a third form whose name has 31 characters, the
// program's strings, and a project-method list of two methods.
class CodeDescriptorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        StructureDescription description = SampleStructure();
        // Appended after the sample's own two forms, so the tests reach it as form position 3.
        description.tables[0].forms.push_back(kLongFormName);
        // The second form ("List") has a form method.
        description.tables[0].formMethods = {0, 500};
        std::vector<StructureResource> resources;
        std::string error;
        ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
        MemoryStructureSource source(resources);
        ASSERT_EQ(VStructure::Load(source, &sStructure), 0);
        // Borrowed from sStructure, so the pointer is good only until TearDown resets the
        // structure.
        fCustomers = sStructure->TableDef(1);

        // The entries must exist before AddMethod runs, because it writes into the vector without
        // growing it. Zero filling leaves the bytes after a short name defined.
        sMethods.assign(2 * kProjectMethodEntrySize, 0);
        AddMethod(0, "Print invoices", 300);
        AddMethod(1, "Close day", 301);
        // Slots other than the first hold -1; DatabaseMethodsResolveByIndex expects such a slot to
        // give code id 0, not -1.
        sDatabaseMethods.fill(-1);
        sDatabaseMethods[0] = 400;
        sModules = nullptr;

        SetOpenStructure(sStructure.get());
        SetCodeDescDelegate(fNames);

        // Taken before the program file is opened, so that TearDown can make the earlier file
        // current again.
        fSavedResFile = TbCurResFile();
        fProgram = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fProgram, -1);
    }
    void TearDown() override
    {
        // The descriptor code must let go of the names and the structure first; resetting
        // sStructure earlier would leave the open structure pointing at freed memory.
        ResetCodeDescDelegate();
        SetOpenStructure(nullptr);
        TbCloseResFile(fProgram);
        if (fSavedResFile != -1)
            TbUseResFile(fSavedResFile);
        sStructure.reset();
    }

    // The project methods, database methods and modules the test sets up.
    class TestNames final : public NullCodeDescDelegate {
    public:
        // The count comes from the size of the vector, so it follows whatever SetUp assigned: two
        // entries' worth of bytes gives 2. The table stays owned by the fixture.
        uint8_t* ProjectMethodTable(int32_t* count) override
        {
            *count = int32_t(sMethods.size() / kProjectMethodEntrySize);
            return sMethods.data();
        }
        const int16_t* DatabaseMethods() override { return sDatabaseMethods.data(); }
        ModuleMgr* ModuleManager() override { return sModules; }
    };
    TestNames fNames;

    // Fills one fixed-size entry: length byte, name, and the code id at its own offset. The index
    // here counts from 0 while descriptors number methods from 1, so AProcDesc(2, false) means
    // entry 1, "Close day", with code id 301.
    static void AddMethod(int index, const char* name, int16_t codeId)
    {
        uint8_t* entry = sMethods.data() + index * kProjectMethodEntrySize;
        entry[0] = uint8_t(std::strlen(name));
        std::memcpy(entry + 1, name, std::strlen(name));
        // Copied as bytes in native order, which puts no alignment demand on the position inside
        // the entry.
        std::memcpy(entry + kProjectMethodCodeId, &codeId, 2);
    }

    static std::string NameOf(ACodeDesc& descriptor, bool skipHidden = false, int16_t max = 255)
    {
        // Room for the length byte and 255 characters, the largest max the tests pass.
        unsigned char out[256];
        descriptor.GetName(out, max, skipHidden);
        return Text(out);
    }

    // Writes the descriptor with its kind and reads it back.
    static std::unique_ptr<ACodeDesc> RoundTrip(const ACodeDesc& descriptor)
    {
        VHandleStreamVIT out;
        // EXPECT is used because the ASSERT macros cannot leave a function that returns a value. A
        // failed read therefore comes back as whatever the reader left, and callers check for null
        // before using it.
        EXPECT_EQ(WriteCodeDescWithKind(out, descriptor), 0);
        VHandleStreamVIT in;
        // The written bytes move from one stream to the other by handing over the handle, so the
        // reader sees exactly what was stored and shares no other state with the writer.
        in.AttachHandle(out.DetachHandle());
        std::unique_ptr<ACodeDesc> back;
        EXPECT_EQ(ReadCodeDescWithKind(in, &back), 0);
        return back;
    }

    static constexpr const char* kLongFormName = "A form name of 31 characters ok";
    // These are static because TestNames and AddMethod have no fixture object to reach them
    // through. They outlive a single test, so SetUp must give each of them its value again.
    static std::unique_ptr<VStructure> sStructure;
    static std::vector<uint8_t> sMethods;
    static std::array<int16_t, 10> sDatabaseMethods;
    static ModuleMgr* sModules;
    VTableDef* fCustomers = nullptr;
    int16_t fSavedResFile = -1;
    int16_t fProgram = -1;
};

std::unique_ptr<VStructure> CodeDescriptorsTest::sStructure;
std::vector<uint8_t> CodeDescriptorsTest::sMethods;
std::array<int16_t, 10> CodeDescriptorsTest::sDatabaseMethods;
ModuleMgr* CodeDescriptorsTest::sModules = nullptr;

// A descriptor of each kind with a stored form, none for the others; a
// stream holding kind 6 gives none.
TEST_F(CodeDescriptorsTest, DescriptorsAreMadeByKind)
{
    for (int32_t kind : {1, 2, 3, 4, 5, 7}) {
        std::unique_ptr<ACodeDesc> made = NewCodeDescriptor(kind);
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(made->Kind(), kind);
    }
    for (int32_t kind : {0, 6, 8, -1})
        EXPECT_EQ(NewCodeDescriptor(kind), nullptr) << kind;
    // The stream holds just the kind word, so the refusal has to come from the kind itself.
    VHandleStreamVIT out;
    ASSERT_EQ(out.PutWord(6), 0);
    VHandleStreamVIT in;
    in.AttachHandle(out.DetachHandle());
    std::unique_ptr<ACodeDesc> back;
    EXPECT_NE(ReadCodeDescWithKind(in, &back), 0);
    EXPECT_EQ(back, nullptr);
}

// Code found by its id: a project method without a table, a form method
// of the table's forms with one; an id nobody has gives nothing.
TEST_F(CodeDescriptorsTest, CodeIsFoundByItsId)
{
    // 301 is the second entry of the project-method table, which is searched here because no table
    // is given.
    std::unique_ptr<ACodeDesc> method = FindCodeDescriptor(301, nullptr);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->Kind(), kCodeDescProc);
    EXPECT_EQ(NameOf(*method), "Close day");
    EXPECT_EQ(FindCodeDescriptor(999, nullptr), nullptr);
    // 500 is the method SetUp gave to the second form of Customers, so the result must be a layout
    // descriptor.
    std::unique_ptr<ACodeDesc> form = FindCodeDescriptor(500, fCustomers);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Kind(), kCodeDescLayout);
    EXPECT_EQ(form->CodeId(), 500);
    EXPECT_EQ(FindTableCodeDescriptor(fCustomers, 999), nullptr);
    EXPECT_EQ(FindCodeDescriptor(999, fCustomers), nullptr) << "no form of the table loads here";
    // Code id 0 means the table has no method of its own, in which case there is nothing to look
    // up.
    if (fCustomers->CodeId() != 0) {
        std::unique_ptr<ACodeDesc> own = FindTableCodeDescriptor(fCustomers, fCustomers->CodeId());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->Kind(), kCodeDescFileFormula);
    }
}

TEST_F(CodeDescriptorsTest, DescriptorsAreEqualByKindAndCodeId)
{
    // The second argument says whether the number is a code id. Method number 2 and code id 301
    // name the same entry, but that shows only once byCodeId is resolved, which Equals does on the
    // way.
    AProcDesc byNumber(2, false);
    AProcDesc byCodeId(301, true);
    EXPECT_FALSE(byCodeId.IsResolved());
    EXPECT_TRUE(byNumber.Equals(byCodeId));
    EXPECT_TRUE(byCodeId.IsResolved());
    EXPECT_EQ(NameOf(byCodeId), "Close day");

    // Both descriptors carry the same code id, so the differing kind alone has to make them
    // unequal.
    ATriggerDesc trigger(fCustomers);
    AProcDesc sameId(fCustomers->CodeId(), true);
    EXPECT_FALSE(trigger.Equals(sameId));

    AProcDesc unknown(999, true);
    EXPECT_EQ(NameOf(unknown), "") << "unresolvable: empty name";
    AProcDesc none(0, false);
    EXPECT_EQ(NameOf(none), "??");
    EXPECT_EQ(none.CodeId(), 0);
}

TEST_F(CodeDescriptorsTest, DatabaseMethodsResolveByIndex)
{
    struct Case {
        int16_t index;
        int16_t codeId;
        std::string name;
    };
    // Index 1 reads slot 0 and gives 400; index 2 reads a -1 slot and gives 0 but is still named.
    // Index 0 gets the name without a number, and 11 lies past the ten slots and gets an empty
    // name. Resolve succeeds in all four cases.
    for (const Case& c : {Case{1, 400, "Database method 1"}, Case{2, 0, "Database method 2"},
             Case{0, 0, "Database method"}, Case{11, 0, ""}}) {
        ADBProcDesc descriptor(c.index);
        EXPECT_TRUE(descriptor.Resolve());
        EXPECT_EQ(descriptor.CodeId(), c.codeId) << c.index;
        EXPECT_EQ(NameOf(descriptor), c.name) << c.index;
    }
}

TEST_F(CodeDescriptorsTest, CodeTheModulesHideIsNamedAsHidden)
{
    ModuleMgr modules;
    auto* module = new Module(nullptr, nullptr);
    // Code id 300 belongs to project method 1, so that method is hidden while method 2 stays
    // visible for comparison.
    ASSERT_TRUE(module->AddObject(FourCC("CCKQ"), 300, kObjectStateHidden));
    modules.AddModule(module);
    sModules = &modules;
    AProcDesc hidden(1, false);
    EXPECT_EQ(NameOf(hidden), "Protected method");
    EXPECT_EQ(NameOf(hidden, /*skipHidden=*/true), "Print invoices");
    AProcDesc shown(2, false);
    EXPECT_EQ(NameOf(shown), "Close day");
    EXPECT_EQ(NameOf(shown, false, 5), "Close") << "cut to the length asked";
    // The manager is a local object and sModules is static, so the pointer is cleared before the
    // object goes out of scope.
    sModules = nullptr;
}

TEST_F(CodeDescriptorsTest, FormNamesSurviveResolvingWhole)
{
    // The position is turned into a form id by resolving. The name must keep all 31 characters
    // behind the 12 of "Customers - ", 43 in all.
    ALayoutDesc byPosition(fCustomers, int16_t(3));
    const int16_t formId = byPosition.FormId();
    ASSERT_NE(formId, 0);
    EXPECT_EQ(NameOf(byPosition), std::string("Customers - ") + kLongFormName);

    ALayoutDesc layout(fCustomers, int16_t(3));
    std::unique_ptr<ACodeDesc> back = RoundTrip(layout);
    ASSERT_NE(back, nullptr);
    auto* read = static_cast<ALayoutDesc*>(back.get());
    EXPECT_EQ(read->Kind(), kCodeDescLayout);
    EXPECT_EQ(read->TableDef(), fCustomers);
    EXPECT_EQ(read->FormId(), formId);
    EXPECT_EQ(NameOf(*read), std::string("Customers - ") + kLongFormName) << "found again by resolving";

    std::vector<unsigned char> form = PString(kLongFormName);
    std::vector<unsigned char> object = PString("Total");
    // The form and object names are passed in length-prefixed form, and both must still appear in
    // the name after the round trip.
    AScriptDynaDesc script(fCustomers, formId, 77, form.data(), object.data());
    back = RoundTrip(script);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->CodeId(), 77);
    EXPECT_EQ(NameOf(*back), std::string("Customers - ") + kLongFormName + " - Total");
}

TEST_F(CodeDescriptorsTest, ClonesKeepNeitherOriginNorCode)
{
    // Kind 9 is an object kind whose method id is taken over, so the descriptor reports 55. The
    // name is written by hand as a length byte of 3 and its letters.
    FormObjectIdentity object;
    object.kind = 9;
    object.methodCodeId = 55;
    object.originTable = 2;
    object.originFormId = 7;
    object.name[0] = 3;
    std::memcpy(object.name + 1, "Box", 3);
    AScriptDynaDesc original(fCustomers, int16_t(1), object);
    EXPECT_EQ(original.CodeId(), 55);
    EXPECT_EQ(original.OriginTable(), 2);
    // The clone drops origin table 2 and form 7 to zero and has no code handle, yet it still
    // equals the original, so equality must not depend on those fields.
    std::unique_ptr<ACodeDesc> copy = original.Clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<AScriptDynaDesc*>(copy.get());
    EXPECT_EQ(clone->OriginTable(), 0);
    EXPECT_EQ(clone->OriginFormId(), 0);
    EXPECT_EQ(clone->CodeHandle(), nullptr);
    EXPECT_TRUE(clone->Equals(original));
    EXPECT_EQ(NameOf(*clone), "Customers - Input - Box");

    // An object of another kind carries no method.
    object.kind = 4;
    // The identity still holds method id 55; only the kind has changed, and that is enough to make
    // the code id 0.
    AScriptDynaDesc noMethod(fCustomers, int16_t(1), object);
    EXPECT_EQ(noMethod.CodeId(), 0);
}

TEST_F(CodeDescriptorsTest, SubtableReferencesStreamAndBadPathsAreRefused)
{
    // This table lies two levels below Customers, so the stored reference needs a path and not
    // just a table number. Comparing pointers proves that reading it back arrives at the very same
    // definition.
    VTableDef* lines = fCustomers->Subtable(4)->Subtable(2);
    ATriggerDesc trigger(lines);
    std::unique_ptr<ACodeDesc> back = RoundTrip(trigger);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<ATriggerDesc*>(back.get())->TableDef(), lines);

    // Kind 1 stored: code id, kind; then a layout with a path of 6 steps.
    VHandleStreamVIT out;
    // The first word is the kind that ReadCodeDescWithKind takes off the stream, and the last one
    // is the step count. No steps follow it, and the read must fail without handing out a partly
    // read descriptor.
    for (int16_t word : {int16_t(kCodeDescLayout), int16_t(5), int16_t(kCodeDescLayout), int16_t(1), int16_t(0),
             int16_t(6)})
        ASSERT_EQ(out.PutWord(word), 0);
    VHandleStreamVIT in;
    in.AttachHandle(out.DetachHandle());
    std::unique_ptr<ACodeDesc> bad;
    EXPECT_EQ(ReadCodeDescWithKind(in, &bad), -1);
    EXPECT_EQ(bad, nullptr);

    // Kinds without a stored form are refused.
    VHandleStreamVIT other;
    ASSERT_EQ(other.PutWord(int16_t(kCodeDescExpression)), 0);
    VHandleStreamVIT otherIn;
    otherIn.AttachHandle(other.DetachHandle());
    EXPECT_EQ(ReadCodeDescWithKind(otherIn, &bad), -1);
}

} // namespace

} // namespace CodeDescriptorsTest_local
