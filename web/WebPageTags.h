// The tags of the web server's pages: a pass over the page text before it
// is sent fills the value tags (KQVAR, KQHTMLVAR and "[...]" in the bracket
// syntax), the method tags (KQACTION, KQSCRIPT), the include tags
// (KQINCLUDE), and writes or drops the blocks of KQIF / KQELSE / KQENDIF
// and repeats those of KQLOOP / KQENDLOOP. What the tags mean in the
// application (an expression's value, a method's answer, a loop's turns)
// comes from a WebTagHost; the pass itself only reads and writes bytes.
//
// The output of a tag is never read for tags again: one pass runs, so a
// value that holds tag text is only ever text. Blocks nest at most
// kWebTagMaxDepth deep; a block deeper than that is written as text.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kWebTagMaxDepth = 32;

// The string lists the messages of the pass come from.
constexpr int16_t kWebTagMessagesList = 872;   // 13 unterminated tag, 14 missing end tag
constexpr int16_t kWebLanguageMessagesList = 29;
constexpr int16_t kWebServerMessagesList = 90;
constexpr int16_t kWebIncludeMessagesList = 91;

struct WebPageContext {
    // Set for a page that is itself being included: it includes nothing.
    bool noIncludes = false;
    // The canonical path of the page being processed (empty for a text).
    std::string pageFile;
    // The bracket syntax ("[" expression "]") instead of comment tags.
    bool bracketSyntax = false;
    // Bytes above 126 go out as they are (not as numeric references).
    bool extendedCharacters = true;
    // The loop turns one pass runs at most, nested loops counted together;
    // the loops stop there (and when the page reaches its size bound).
    int64_t maxTurns = 1000000;
};

// One turn of a loop: the step's error code (0 none; 1 to 6 as the loop
// messages), the table walked (-1 none) and what the step saved of it.
struct WebLoopTurn {
    int16_t error = 1;
    int16_t table = -1;
    bool saved = false;
};

class WebTagHost {
public:
    virtual ~WebTagHost() = default;
    // The text of an expression's value, with the display format when not
    // empty. False: *text is the error text (not escaped). *raw: the text
    // is markup of the host's own (an image tag), written without escaping.
    virtual bool Value(const std::string& expression, const std::string& format, std::string* text, bool* raw) = 0;
    // A condition: 1 true, 0 false, -1 not a Boolean.
    virtual int WebEvalIfCondition(const std::string& expression) = 0;
    // A method tag: the tag's text between "<!--" and "-->". The result
    // text (the error text of a failed call); false: nothing to write.
    virtual bool Action(const std::string& tagText, std::string* result) = 0;
    // An include: the prepared page (its own tags done) of the name; false
    // when it cannot be included.
    virtual bool Include(const std::string& name, const WebPageContext& context, std::string* page) = 0;
    // A loop step: n 0 asks whether the loop runs at all; n >= 1 prepares
    // turn n and answers whether it exists.
    virtual bool WebLoopStep(const std::string& argument, int32_t n, WebLoopTurn* turn) = 0;
    // After a turn over a table.
    virtual void WebLoopRestoreTable(const WebLoopTurn& turn) = 0;
    // Item of a string list, or the fallback when there is none.
    virtual std::string Message(int16_t list, int16_t item, const char* fallback) = 0;
};

// A host that knows nothing: every value, condition and method fails, no
// page is included, no loop runs.
class NullWebTagHost : public WebTagHost {
public:
    bool Value(const std::string&, const std::string&, std::string* text, bool*) override;
    int WebEvalIfCondition(const std::string&) override { return -1; }
    bool Action(const std::string&, std::string*) override { return false; }
    bool Include(const std::string&, const WebPageContext&, std::string*) override { return false; }
    bool WebLoopStep(const std::string&, int32_t, WebLoopTurn* turn) override
    {
        turn->error = 1;
        return false;
    }
    void WebLoopRestoreTable(const WebLoopTurn&) override {}
    std::string Message(int16_t, int16_t, const char* fallback) override { return fallback; }
};

// The page with its tags done.
std::string WebRunTagPasses(const std::string& page, WebTagHost& host, const WebPageContext& context);
// The simple tags of a text outside any block, appended to out.
void WebProcessPageTags(const std::string& text, std::string* out, WebTagHost& host, const WebPageContext& context);
