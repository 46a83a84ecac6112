// The declarations scan of a published method's code, on method lines
// tokenized with the program's own vocabulary: the numbered parameters of
// the declaration commands and the web service placeholder of a parameter
// or variable with its type, direction and published name.
#include "web/PublishedMethods.h"

#include "language/commands/tests/MethodTextFixture.h"

#include <string>
#include <vector>

namespace {

class SoapDeclarationsScanTest : public MethodTextFixture {
protected:
    // The arguments the lines declare: "name:variable:index:direction:type;".
    std::string Scan(const std::vector<std::string>& lines)
    {
        std::vector<OwnedHandle> blocks;
        OwnedHandle code(TbNewHandleClear(int32_t(lines.size() * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            blocks.push_back(TokenizeTextForTable(nullptr, lines[i].data(), int16_t(lines[i].size())));
            Handle line = blocks.back().Get();
            std::memcpy(*code.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        ProcInfoCell cell(1);
        ScanDeclarationLines(code.Get(), int16_t(-int32_t(lines.size())), &cell);
        std::string out;
        for (int32_t a = 0; a < cell.CountArguments(); ++a) {
            ProcInfoArgument* argument = cell.ArgumentAt(a);
            out += argument->GetName() + ":" + argument->GetVariableText() + ":" + std::to_string(argument->Index())
                + ":" + std::to_string(argument->Direction()) + ":" + std::to_string(argument->Type()) + ";";
        }
        return out;
    }
};

TEST_F(SoapDeclarationsScanTest, DeclarationsGiveTheirArguments)
{
    struct Case {
        std::vector<std::string> lines;
        const char* arguments;
    };
    const Case cases[] = {
        {{"Longint variables($1;$2)"}, "Vexo_arg1:$1:1:0:9;Vexo_arg2:$2:2:0:9;"},
        {{"Real variables($0)"}, "Vexo_arg0:$0:0:1:1;"},
        {{"Text variables($0;$1)", "Date variables($2)", "BLOB variables($3)"},
            "Vexo_arg0:$0:0:1:2;Vexo_arg1:$1:1:0:2;Vexo_arg2:$2:2:0:4;Vexo_arg3:$3:3:0:30;"},
        // The direction does not apply to a numbered parameter.
        {{"Web service placeholder($1;9;2;\"total\")"}, "total:$1:1:0:9;"},
        // A variable: an output named after it (8, integer, is taken as 9).
        {{"Web service placeholder(vResult;8;2)"}, "vResult:vResult:-1:1:9;"},
        {{"Web service placeholder(aItems;18;2;\"items\")"}, "items:aItems:-1:1:18;"},
        // Any other token in the list makes the declaration undefined.
        {{"Longint variables($1+1)"}, ""},
        {{"Text variables($1)", "$0:=$1"}, "Vexo_arg1:$1:1:0:2;"},
        {{"Longint variables($100)"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.lines), c.arguments) << c.lines[0];
}

} // namespace
