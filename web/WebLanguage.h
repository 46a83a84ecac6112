// The application's language as the web server reaches it from a web
// process: the values, conditions and loops of page tags, the project
// methods that URLs, tags and posts call (only methods marked for the web,
// and only for users of their access group), the posted variables, and the
// authentication step before a call. Requests run in the web process
// itself (the non-contextual mode): the methods they call and the
// variables they set are that process's. One thread.
#pragma once

#include "web/WebPageTags.h"

struct ValueCell;

#include "structure/CodeDescriptors.h"
#include "platform/toolbox/OwnedHandle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The longest text a posted value or a method parameter carries.
constexpr size_t kWebMaxCellText = 32767;

// What the authentication step knows of the request.
struct WebCaller {
    std::string user;
    std::string password;
    bool passwordsOn = false;   // the web passwords setting
};

// The authentication step of a call: true when the request may run code.
// Without web passwords everybody may; with them, only a user of the
// structure whose password passes (the authentication delegate's login
// check, which refuses everybody when unset). Then, when the database has
// a web authentication method, it decides for those accepted, and with
// web passwords for a request without a user name: it gets the URL as $1,
// the user name and password as $5 and $6 (no password when the
// structure's own check passed) and refuses with a False $0.
bool WebAuthenticateCall(const WebCaller& caller, const std::string& url = std::string());
// The web database methods' arguments: $1 the URL, $2 the request's
// header, $3 the browser's and $4 the server's address ("a.b.c.d"), $5 and
// $6 the user name and password.
struct WebDatabaseMethodArgs {
    std::string url;
    std::string header;
    std::string browserAddress;
    std::string serverAddress;
    std::string user;
    std::string password;
};
// Runs the database method of the kind (the web connection or
// authentication method) with $0 starting as the given Boolean; false when
// the database has none. *result: $0 read as a Boolean after the method.
bool WebRunDatabaseMethod(int16_t kind, const WebDatabaseMethodArgs& args, bool initialResult, bool* result);

// The message of the last alert or error a process raised while it served
// the web (its process number): kept for the browser, shown once. Keep
// replaces the running process's; Take gives it (at most 255 bytes) and
// forgets it, false when there is none; Forget drops a process's.
void WebKeepMessage(const std::string& message);
bool WebTakeMessage(std::string* message);
void WebForgetMessage(int16_t process);

// Calls the method the text names: "/KQACTION/NAME/rest" (a URL) or
// "KQACTION/NAME/rest" (a tag's text); its $1 is the text after the name
// ("/rest", "?query" or empty). 0 when it ran; -43 when there is no such
// method, it may not be called from the web, the user is not in its group
// or the authentication refused. With result, the text of $0, or the
// error text of a failed call (with the message the method's error raised,
// which it takes). withArguments false: the method runs without any (a
// method post of a session).
// languageError: the language error the method stopped on (0 none).
int16_t WebCallMethod(const std::string& text, const WebCaller& caller, bool fromUrl, std::string* result,
    bool withArguments = true, int16_t* languageError = nullptr);

// The text of the language error a method stopped on: the error's own
// text, and the message the error raised in the process, which it takes,
// as "  ( MESSAGE )".
std::string WebMethodErrorText(int16_t languageError);

// True when the method the URL names ("/KEYWORD/NAME/rest") may be called
// from the web by the caller: it exists, is marked for the web, and the
// user is in its group.
bool WebMethodCallable(const std::string& url, const WebCaller& caller);

// True when the project method exists and the user is in its group; a
// method run without arguments (a menu item's) needs no web mark.
bool WebPlainMethodAllowed(const std::string& name);
// Runs it without arguments when it is allowed; the language error it
// stopped on (0 none, or when it did not run).
int16_t WebRunPlainMethod(const std::string& name);

// Assigns a posted value to the process variable of that name ("." read
// as "_"), converted to the variable's type; names that are not plain
// variable names are ignored.
void AssignPostedProcessVariable(const std::string& name, const std::string& value);
// One posted name and value of a form sent to the web server: "OK" (in
// any case) sets the OK variable, 1 for a value and 0 for an empty one;
// any other name is assigned as above.
void WebBindPostedVariable(const std::string& name, const std::string& value);
// The picture a process variable of the running process holds (a plain
// variable name, never an expression), without its placement trailer;
// false for a variable that holds none.
bool WebVariablePicture(const std::string& name, std::string* pict);
// The value of a process variable of the running process (a plain
// variable name) as a long integer; false for a variable without a value.
bool WebVariableLong(const std::string& name, int32_t* value);
// The text of an expression in the running process (false when it does
// not read or ends in an error), and one statement run there (false on an
// error). Only for texts the program writes: never for posted ones.
bool WebEvaluateText(const std::string& expression, std::string* text);
bool WebRunStatement(const std::string& statement);
// Runs a form's method (its code id) for the form event in the running
// process, the form's table the method's; its errors are the application's.
void WebRunFormEventMethod(int16_t methodId, int16_t table, uint8_t event);
// Runs the project method "COMPILER_WEB" when there is one.
void RunCompilerWebMethod();

// The tag host over the language. include: prepares an included page of
// the web folder (its own tags done, nothing included); false when the
// name is not a page that may be included.
class WebLanguageTagHost final : public WebTagHost {
public:
    using Includer = std::function<bool(const std::string& name, const WebPageContext& context, std::string* page)>;
    WebLanguageTagHost(const WebCaller& caller, Includer includer);

    bool Value(const std::string& expression, const std::string& format, std::string* text, bool* raw) override;
    int WebEvalIfCondition(const std::string& expression) override;
    bool Action(const std::string& tagText, std::string* result) override;
    bool Include(const std::string& name, const WebPageContext& context, std::string* page) override;
    bool WebLoopStep(const std::string& argument, int32_t n, WebLoopTurn* turn) override;
    void WebLoopRestoreTable(const WebLoopTurn& turn) override;
    std::string Message(int16_t list, int16_t item, const char* fallback) override;

private:
    // Evaluates the expression, its tokens read once a page.
    int16_t Evaluate(const std::string& expression, ValueCell* cell);

    WebCaller fCaller;
    Includer fIncluder;
    std::string fLoopTable;   // the table argument of the turn to restore
    std::map<std::string, OwnedHandle> fTokens;
};

// Item of a string list of the program's resources, or the fallback.
std::string WebListItem(int16_t list, int16_t item, const char* fallback);
