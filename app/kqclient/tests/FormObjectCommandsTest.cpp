// The form-object commands run from method text through the interpreter,
// the command walk and the program's own delegate on a form of the form
// runtime: objects addressed by a variable or by "*" and a name pattern
// ("@" a wildcard) are moved (by moves and sizes, or to a rectangle with
// "*"), hidden, coloured (by RGB values and by colour indexes), given a
// font size, style, title, display format and alignment, made not
// enterable, their check box flipped, and read back (rectangle, format,
// alignment). A method outside any form changes nothing.
#include "app/kqclient/FormObjectsWiring.h"

#include "language/commands/FormObjectCommands.h"
#include "language/commands/tests/MethodTextFixture.h"

#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using formtest::FormBuilder;

// Runs lines of method text against a small form built in memory and checks the form objects
// afterwards. SetUp registers the wiring between the commands and the form runtime and builds a
// five-object form in fContext; RunInForm tokenizes lines and runs them as a method of that form,
// while the inherited Run runs them with no form. Object and RectText then read the result back.
// Everything is public because the case tables hold lambdas that reach members through a
// FormObjectCommandsTest reference, which a derived test body could not do with protected ones.
class FormObjectCommandsTest : public MethodTextFixture {
public:
    // The form comes last, so tests that never call MakeForm themselves still start with the five
    // objects.
    void SetUp() override
    {
        MethodTextFixture::SetUp();
        RegisterFormObjectsWiring();
        MakeForm();
    }
    // A new form, and no process variables.
    void MakeForm()
    {
        // Variables a former case set, such as vAlign or vFormat, would otherwise still hold their
        // values and could let a case pass whose command stored nothing.
        ReleaseProcessVariables(CurrentProcessVariables());
        fContext.reset();
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kStaticText, Rect{10, 12, 30, 300}, "tTitle");
        form.Add(1, FormObjectKind::kStaticText, Rect{44, 12, 60, 80}, "tName");
        // Rect takes top, left, bottom, right, so vTotal spans x 90 to 200 and y 118 to 136. It is
        // created enterable, which the "not enterable any more" case relies on to see a change.
        form.AddActive(1, Rect{118, 90, 136, 200}, "vTotal", kDisplayEnterable, /*entry=*/true);
        // The builder hands back the description it added, so titles can be set on it up to the
        // Release below, which gives the form away.
        FormObject* agreed = form.AddActive(1, Rect{118, 210, 136, 300}, "vAgreed", kDisplayCheckBox);
        agreed->title = "Agreed";
        FormObject* ok = form.AddActive(1, Rect{152, 240, 180, 308}, "bOK", kDisplayButton);
        ok->title = "OK";
        fContext = std::make_unique<VFormContext>(int16_t(1));
        // ASSERT_TRUE needs a function returning void and leaves only this one on failure, not the
        // test that called it.
        ASSERT_TRUE(fContext->TakeFormRecord(form.Release(), 101));
    }
    void TearDown() override
    {
        // Teardown mirrors SetUp in reverse: the form goes while the wiring is still registered,
        // and the fixture underneath goes last.
        fContext.reset();
        UnregisterFormObjectsWiring();
        MethodTextFixture::TearDown();
    }

    // Runs the lines as a method of the form.
    int16_t RunInForm(const std::vector<std::string>& lines)
    {
        // Owns the tokenized lines. The code block below only holds copies of their handles, so
        // this vector has to outlive the run.
        std::vector<OwnedHandle> blocks;
        // The method's code is one block of handles, one per line in order: two lines take 2 *
        // sizeof(Handle) bytes.
        OwnedHandle code(TbNewHandleClear(int32_t(lines.size() * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            blocks.push_back(TokenizeTextForTable(nullptr, lines[i].data(), int16_t(lines[i].size())));
            Handle line = blocks.back().Get();
            // The block is dereferenced afresh on each pass, after the line was tokenized, so no
            // pointer into it is kept across that call.
            std::memcpy(*code.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        // Cleared first so that the value returned tells of this run alone; 0 means no language
        // error was recorded.
        LastLanguageError = 0;
        // The line count is passed negated, so two lines go in as -2, and as an int16_t. Passing
        // fContext is what makes this a method of the form, unlike Run.
        RunFormEventMethod(code.Get(), int16_t(-int32_t(lines.size())), fContext.get(), 0, 0, nullptr, 0);
        return LastLanguageError;
    }

    // Looks an object up by name and returns its description, or null if none matches. Callers use
    // the result unchecked, so a case may only name objects its form has. Look it up again after
    // the form is rebuilt, since fContext is replaced then.
    FormObject* Object(const char* name)
    {
        // The name goes in as a length byte followed by its characters, without a terminator,
        // which leaves room for 31 characters.
        unsigned char pattern[32];
        pattern[0] = uint8_t(std::strlen(name));
        std::memcpy(pattern + 1, name, pattern[0]);
        VFormObject* object = fContext->FindObjectByName(pattern);
        return object != nullptr ? object->Description() : nullptr;
    }

    // Prints left, top, right, bottom, the order the move commands take, whereas Rect is
    // initialised top first: Rect{152, 240, 180, 308} reads "240,152,308,180".
    static std::string RectText(const Rect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
            + std::to_string(r.bottom);
    }

    std::unique_ptr<VFormContext> fContext;
};

TEST_F(FormObjectCommandsTest, CommandsChangeTheObjectsTheirArgumentMatches)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // What the case checks afterwards: a description of the state.
        std::function<std::string(FormObjectCommandsTest&)> state;
        // Compared with the std::string that state returns, so the characters are compared and not
        // the pointers.
        const char* expected;
    };
    // The move cases start from bOK at 240,152,308,180, 68 wide and 28 high. Moving by -40,-2 and
    // growing by 12,4 gives left 200, top 150, right 200+80=280 and bottom 150+32=182. Placed at
    // 20,30 without an end corner it keeps its size and ends at 88,58.
    const Case cases[] = {
        {"moved by a horizontal and a vertical move", {"Move object(*;\"bOK\";10;5)"},
            [](FormObjectCommandsTest& t) { return RectText(t.Object("bOK")->bounds); }, "250,157,318,185"},
        {"moved and sized", {"Move object(*;\"bOK\";-40;-2;12;4)"},
            [](FormObjectCommandsTest& t) { return RectText(t.Object("bOK")->bounds); }, "200,150,280,182"},
        {"placed with the star", {"Move object(*;\"bOK\";20;30;90;50;*)"},
            [](FormObjectCommandsTest& t) { return RectText(t.Object("bOK")->bounds); }, "20,30,90,50"},
        {"placed with the star, its size kept", {"Move object(*;\"bOK\";20;30;*)"},
            [](FormObjectCommandsTest& t) { return RectText(t.Object("bOK")->bounds); }, "20,30,88,58"},
        {"grown through its variable", {"Move object(vTotal;0;0;40)"},
            [](FormObjectCommandsTest& t) { return RectText(t.Object("vTotal")->bounds); }, "90,118,240,136"},
        {"the texts hidden by a pattern", {"Set object visible(*;\"t@\";1=0)"},
            [](FormObjectCommandsTest& t) {
                // The pattern "t@" must reach both static texts and leave vTotal and bOK alone, so
                // matching and non-matching objects are listed together.
                std::string s;
                for (const char* n : {"tTitle", "tName", "vTotal", "bOK"})
                    s += std::string(n) + ((t.Object(n)->flags & kFormObjectHiddenFlag) != 0 ? ":hidden " : ":shown ");
                return s;
            },
            "tTitle:hidden tName:hidden vTotal:shown bOK:shown "},
        {"hidden and shown again", {"Set object visible(*;\"bOK\";1=0)", "Set object visible(*;\"bOK\";1=1)"},
            [](FormObjectCommandsTest& t) { return std::to_string(t.Object("bOK")->flags & kFormObjectHiddenFlag); },
            "0"},
        {"RGB colours", {"Set object RGB colors(*;\"tTitle\";16711680;65280)"},
            [](FormObjectCommandsTest& t) {
                return std::to_string(t.Object("tTitle")->foreColor) + "/" + std::to_string(t.Object("tTitle")->backColor);
            },
            "16711680/65280"},
        {"colour indexes past the palette's grid read as its last", {"Set object colors(*;\"tName\";70;63)"},
            [](FormObjectCommandsTest& t) {
                // Only equality is checked: indexes 70 and 63 have to give the same colour,
                // whichever that is.
                return std::to_string(t.Object("tName")->foreColor == t.Object("tName")->backColor);
            },
            "1"},
        {"a style keeps its low byte", {"Set object font style(*;\"tTitle\";300)"},
            [](FormObjectCommandsTest& t) { return std::to_string(t.Object("tTitle")->style); }, "44"},
        {"a font size", {"Set object font size(vTotal;18)"},
            [](FormObjectCommandsTest& t) { return std::to_string(t.Object("vTotal")->fontSize); }, "18"},
        {"a button's title", {"Set object text(*;\"bOK\";\"Done\")"},
            [](FormObjectCommandsTest& t) { return t.Object("bOK")->title; }, "Done"},
        {"a choice list of an unknown name is none", {"Set choice list(vTotal;\"Nowhere\")"},
            [](FormObjectCommandsTest& t) { return std::to_string(t.Object("vTotal")->choiceList); }, "-1"},
        {"not enterable any more", {"Set object enterable(vTotal;1=0)"},
            [](FormObjectCommandsTest& t) {
                return std::to_string(t.fContext->IsObjectEnterable(t.Object("vTotal"), VFormContext::kEntryByKeyboard));
            },
            "0"},
        {"alignment set and read", {"Set object alignment(vTotal;3)", "vAlign:=Object alignment(vTotal)"},
            [](FormObjectCommandsTest& t) { return Text("vAlign") + " ok " + Text("OK"); }, "3 ok 1"},
        {"an alignment outside 1 to 4 is ignored", {"Set object alignment(vTotal;7)", "vAlign:=Object alignment(vTotal)"},
            [](FormObjectCommandsTest& t) { return Text("vAlign"); }, "1"},
        {"display format set and read", {"Set display format(vTotal;\"###.00\")", "vFormat:=Object format(vTotal)"},
            [](FormObjectCommandsTest& t) { return Text("vFormat"); }, "###.00"},
        {"the object format of the method's own form", {"Set object format(vTotal;\"##0.0\")", "vFormat:=Object format(vTotal)"},
            [](FormObjectCommandsTest& t) { return Text("vFormat"); }, "##0.0"},
        {"the rectangle around every matching object",
            {"Get object rectangle(*;\"@\";vL;vT;vR;vB)"},
            [](FormObjectCommandsTest& t) {
                // The union of all five objects: left 12 and top 10 come from tTitle, right 308
                // and bottom 180 from bOK.
                return Text("vL") + "," + Text("vT") + "," + Text("vR") + "," + Text("vB");
            },
            "12,10,308,180"},
        {"a check box flipped", {"vAgreed:=0", "Toggle buttons(vAgreed)"},
            [](FormObjectCommandsTest& t) { return Text("vAgreed"); }, "1"},
        {"a variable no object shows changes nothing", {"Set object visible(vNothing;1=0)"},
            [](FormObjectCommandsTest& t) {
                // Counts hidden objects over the whole form, so a command that fell back to some
                // other object would show. The loop below also requires that the unmatched
                // variable raises no error.
                int hidden = 0;
                for (const char* n : {"tTitle", "tName", "vTotal", "vAgreed", "bOK"})
                    hidden += (t.Object(n)->flags & kFormObjectHiddenFlag) != 0;
                return std::to_string(hidden);
            },
            "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for every case keeps them independent: each expected rectangle is worked
        // out from the original bounds, not from what the case before left.
        MakeForm();
        EXPECT_EQ(RunInForm(c.lines), 0);
        EXPECT_EQ(c.state(*this), c.expected);
    }
}

// A line keeps the way it runs when moved or grown (its rectangle stays
// normalised); placed with the star on a rectangle given from its end to
// its start on one axis, it runs from bottom left to top right, and on
// both axes or neither from top left to bottom right.
TEST_F(FormObjectCommandsTest, ALineKeepsItsDirectionAndRunsTheWayItsPlacingRectangleRuns)
{
    struct Case {
        const char* line;
        const char* bounds;
        uint8_t direction;
    };
    // The line starts at left 20, top 60, right 120, bottom 80. Placed from 120,30 to 20,50 only
    // the x axis runs backwards, so the bounds are stored as 20,30,120,50 with direction 1; from
    // 120,50 to 20,30 both axes do, and the same bounds get direction 0.
    const Case cases[] = {
        {"Move object(*;\"lRule\";10;5)", "30,65,130,85", 1},
        {"Move object(*;\"lRule\";0;0;0;10)", "20,60,120,90", 1},
        {"Move object(*;\"lRule\";120;30;20;50;*)", "20,30,120,50", 1},
        {"Move object(*;\"lRule\";20;30;120;50;*)", "20,30,120,50", 0},
        {"Move object(*;\"lRule\";120;50;20;30;*)", "20,30,120,50", 0},
        {"Move object(*;\"lRule\";20;80;120;60;*)", "20,60,120,80", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fContext.reset();
        FormBuilder form(1);
        // From its bottom left to its top right.
        form.Add(1, FormObjectKind::kLine, Rect{60, 20, 80, 120}, "lRule")->direction = 1;
        fContext = std::make_unique<VFormContext>(int16_t(1));
        ASSERT_TRUE(fContext->TakeFormRecord(form.Release(), 102));
        EXPECT_EQ(RunInForm({c.line}), 0);
        EXPECT_EQ(RectText(Object("lRule")->bounds), c.bounds);
        EXPECT_EQ(Object("lRule")->direction, c.direction);
    }
}

TEST_F(FormObjectCommandsTest, OutsideAFormNothingChanges)
{
    // A copy taken before the run, to compare with the object's format afterwards.
    const std::vector<uint8_t> format = Object("vTotal")->format;
    // Run gives the commands no form although fContext is alive, so an object changed here would
    // mean they found a form the method does not belong to. They must also end without a language
    // error.
    EXPECT_EQ(Run({"Move object(*;\"bOK\";10;5)", "Set object visible(*;\"@\";1=0)",
                  "Set object format(vTotal;\"##0.0\")"}),
        0);
    EXPECT_EQ(RectText(Object("bOK")->bounds), "240,152,308,180");
    EXPECT_EQ(Object("tTitle")->flags & kFormObjectHiddenFlag, 0);
    EXPECT_EQ(Object("vTotal")->format, format);
}

TEST_F(FormObjectCommandsTest, ReferencesMatchByNamePatternOrByWhatTheObjectShows)
{
    struct Case {
        const char* pattern;   // null: by the variable (names of variables keep their case)
        const char* variable;
        int32_t matched;
    };
    // "BOK" finds bOK because name patterns ignore case, while the variable VTOTAL does not find
    // vTotal. "@" matches all five objects, "t@" only tTitle and tName.
    const Case cases[] = {
        {"t@", nullptr, 2}, {"@", nullptr, 5}, {"BOK", nullptr, 1}, {"x@", nullptr, 0},
        {nullptr, "vTotal", 1}, {nullptr, "VTOTAL", 0}, {nullptr, "vNone", 0},
    };
    for (const Case& c : cases) {
        const char* text = c.pattern != nullptr ? c.pattern : c.variable;
        SCOPED_TRACE(text);
        unsigned char name[32];
        name[0] = uint8_t(std::strlen(text));
        std::memcpy(name + 1, text, name[0]);
        VFormObjectRefHolder ref(c.pattern != nullptr ? VFormObjectRef::ByName(name)
                                                      : VFormObjectRef::ByPointer(VKQPointer::Variable(name, 1)));
        // The callback does nothing; the return value, the number of objects matched, is what is
        // tested.
        EXPECT_EQ(ForEachFormObject(*fContext, *ref.Get(), [](VFormObject&) {}), c.matched);
        EXPECT_EQ(ref.Get()->HasName(), c.pattern != nullptr);
        EXPECT_EQ(ref.Get()->IsVariable(), c.pattern == nullptr);
        // The scope 1 given to VKQPointer::Variable above comes back unchanged; a reference by
        // name answers 255.
        EXPECT_EQ(ref.Get()->GetVariableScope(), c.pattern == nullptr ? 1 : 255);
    }
    // A reference with neither a name nor a pointer matches nothing.
    VFormObjectRefHolder none(VFormObjectRef::ByPointer(VKQPointer{}));
    EXPECT_EQ(ForEachFormObject(*fContext, *none.Get(), [](VFormObject&) {}), 0);
}

} // namespace
