// Fuzz target: the tag reader of the web server's pages. The input is a
// page of the web folder; a host answers every value, condition, method,
// include and loop from the expression's own bytes (values that hold tag
// text among them). The pass must end, write no more than its bound, never
// expand the output of a tag again, and never crash.
#include "web/WebPageTags.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class ScriptedHost final : public WebTagHost {
public:
    int64_t values = 0;

    bool Value(const std::string& expression, const std::string& format, std::string* text, bool* raw) override
    {
        ++values;
        *raw = false;
        if (expression == "TAG") {
            // Tag text as a value: written, never run.
            *text = "<!--KQVAR TAG-->[TAG]<!--KQIF T-->";
            return true;
        }
        if (!expression.empty() && expression[0] == '!') {
            *text = "fault";
            return false;
        }
        *text = expression + format;
        return true;
    }
    int WebEvalIfCondition(const std::string& expression) override
    {
        if (expression.empty())
            return -1;
        return expression.size() % 3 == 0 ? -1 : int(expression.size() % 2);
    }
    bool Action(const std::string& tagText, std::string* result) override
    {
        *result = tagText.size() % 2 == 0 ? "\x01<!--KQVAR TAG-->" : tagText;
        return true;
    }
    bool Include(const std::string& name, const WebPageContext& context, std::string* page) override
    {
        if (!context.noIncludes)
            std::abort();   // an included page is prepared with no includes
        *page = "<!--KQINCLUDE " + name + "-->";
        return name.size() % 2 == 0;
    }
    bool WebLoopStep(const std::string& argument, int32_t n, WebLoopTurn* turn) override
    {
        turn->error = int16_t(argument.size() % 7);
        turn->table = n % 2 == 0 ? int16_t(1) : int16_t(-1);
        return n <= int32_t(argument.size() % 4);
    }
    void WebLoopRestoreTable(const WebLoopTurn&) override {}
    std::string Message(int16_t list, int16_t item, const char* fallback) override
    {
        return item % 2 == 0 ? std::string(fallback) : "item " + std::to_string(list) + "/" + std::to_string(item) + " %1 ^";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string page(reinterpret_cast<const char*>(data + 1), size - 1);
    WebPageContext context;
    context.bracketSyntax = (data[0] & 1) != 0;
    context.noIncludes = (data[0] & 2) != 0;
    context.maxTurns = 64;
    ScriptedHost host;
    const std::string out = WebRunTagPasses(page, host, context);
    // Each tag is read once a turn: no more values than the page's
    // openings for the pass and for each turn the bound lets loops run.
    if (host.values > int64_t(page.size()) * (context.maxTurns + 1))
        std::abort();
    if (out.size() > size_t(64) * 1024 * 1024 + page.size() * 64 + 4096)
        std::abort();
    return 0;
}
