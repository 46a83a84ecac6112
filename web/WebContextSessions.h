// Browser sessions: every session owns a context process, a language
// process of its own that keeps the session's variables, selections and
// the form it shows to the browser between requests. A web process that
// reads a request of the session attaches to the context process, posts
// one web command into it and waits until the context process has handled
// it; the reply is then written by the web process. The hand-off is a few
// 16-bit words the scheduler's wait flags watch. One thread.
//
// A session is named in URLs by its reference, "##" (sent as "%23%23"),
// the session number and the sequence number of the next request joined
// by "."; the session number is drawn from the system's random source and
// a session answers only the browser address that opened it.
#pragma once

#include "web/WebLanguage.h"

#include <cstdint>
#include <string>

class WebServedForm;
struct WebLinkMode;

// Web command codes.
constexpr int16_t kWebCommandMenuItem = 1;
constexpr int16_t kWebCommandMethod = 8;
constexpr int16_t kWebCommandDataEntry = 3;
constexpr int16_t kWebCommandShowRecord = 6;
constexpr int16_t kWebCommandResync = 7;
constexpr int16_t kWebCommandSendPage = 9;
// A post to a method's URL: its variables, then the method without
// arguments.
constexpr int16_t kWebCommandMethodPost = 10;
constexpr int16_t kWebCommandFormPage = 16;
constexpr int16_t kWebCommandSelectionPage = 17;
// The picture of a variable of the session, for a picture link.
constexpr int16_t kWebCommandVariablePicture = 18;
// The picture of a picture object of the form the session shows, and of
// a picture field.
constexpr int16_t kWebCommandLayoutPicture = 19;
constexpr int16_t kWebCommandFieldPicture = 20;
// A click on the image map of a plug-in area of the form the session shows.
constexpr int16_t kWebCommandAreaClick = 21;
constexpr int16_t kWebCommandTab = 14;
constexpr int16_t kWebCommandRefresh = 15;

// The error pages of a session.
constexpr int16_t kWebPageSequence = 44;
constexpr int16_t kWebPageNotFound = 45;
constexpr int16_t kWebPageNoMenuBar = 49;
constexpr int16_t kWebPageNoContext = 51;
// The page of a session that a language error of its method ended.
constexpr int16_t kWebPageServerError = 51;

// One request as a session sees it.
struct WebContextRequest {
    bool post = false;
    std::string path;             // decoded, the reference removed
    bool hasQuery = false;
    std::string query;            // after the "?", as it came
    int32_t contextSession = 0;   // the session the reference names; 0: none
    int32_t sequence = 0;
    std::string body;             // a post's body
    uint32_t peerAddress = 0;
    uint32_t localAddress = 0;    // the server's end of the connection
    std::string header;           // the request's header, for a new session's connection method
    WebCaller caller;
    int32_t timeoutTicks = 18000;
    std::string userAgent;        // the browser's User-Agent header
    // The server's cookie mode: a new session's pages link relative to a
    // BASE that names the session; the Host header that BASE is made of
    // (a request without one, or with one that is no host name, turns the
    // session's cookie mode off).
    bool cookies = false;
    bool hasHost = false;
    std::string host;
    // The numbers after the "?" of the URL ("?x,y" of an image map's
    // click); -1 when absent.
    int32_t firstQueryNumber = -1;
    int32_t secondQueryNumber = -1;
};

// What the web process sends: a redirect (status 302 with location), a
// page, a 204, or an error page of that number.
struct WebContextReply {
    int32_t status = 200;
    std::string location;
    std::string body;
    std::string type;   // the body's type; empty: HTML
    std::string file;   // a file of the web folder to send instead of a body
    int16_t errorPage = 0;
    // The text of the language error that ended the session: the error
    // page says it (empty: the page as it is).
    std::string errorText;
    // A picture: sent with its date and type, an empty body when missing.
    bool picture = false;
    bool pictureExpires = false;
    // The session's root folder (below the web folder) its files are
    // found from; empty: the web folder.
    std::string folder;
};

// True for the URLs a session serves: a reference, or a method keyword
// that opens one.
bool IsContextualRequest(const std::string& path, int32_t context);
// Serve a GET or a POST of a session (the request's post flag is set to
// match); 0, or -1 when the session could not be reached.
int16_t WebContextGet(const WebContextRequest& request, WebContextReply* reply);
int16_t WebContextPost(const WebContextRequest& request, WebContextReply* reply);
// Starts a session for a URL no file of the web folder answers (the
// contextual mode), after the authentication step: its context process
// runs the database's web connection method with the URL, and the browser
// is sent to the session's root, which shows what the method left (a page,
// a form) or else the menu bar. 0, or -1 when no session could start.
int16_t WebStartSessionForURL(const WebContextRequest& request, WebContextReply* reply);
// Ends every session (the web server's stop).
void EndWebSessions();
int32_t CountWebSessions();

// The reply a method run by a session leaves: a block of data with its
// type, a file of the web folder (its path already checked), or a
// redirect; sent after the command. False outside a context process. An
// HTML block leads back to the session unless it goes without context.
bool WebSessionSetReplyData(const std::string& type, const std::string& data, bool withoutContext = false);
// A page of the web folder has its tags done in the session's process and
// its links led back to the session, unless it goes without context; any
// other file goes as it is.
bool WebSessionSetReplyFile(const std::string& path, bool withoutContext = false);
bool WebSessionSetRedirect(const std::string& url);
// The page the running session's method left (an HTML text or a file)
// goes to the browser before the method goes on: it waits until the page
// was delivered and the browser asked for something else, and runs the
// methods the browser calls meanwhile; whatever else the browser asks for
// meanwhile is kept for the session's next wait for a command. True at
// once outside a session or with no page left; false when the session's
// time-out or its end came first (the page is then dropped).
bool SendPageAndWait();

// True while the running process is a context process.
bool IsContextProcessRunning();
// The picture a picture field of the running process holds, of the
// table's current record or of the record of that number (-1: the
// current one; the selection and the place in it are given back after the
// read); false when there is none.
bool WebFieldPicture(int16_t table, int16_t field, int32_t record, std::string* pict);
// The running session's reference (its number and sequence number joined
// by "."); false outside a context process.
bool WebRunningSessionReference(std::string* reference);
// The web process attached to the running session's context process
// (the one whose request it serves); 0 outside one or when none is.
int16_t WebRunningSessionOwner();
// The forms a context process shows: served to the browser until the
// browser accepts or cancels them.
int16_t WebServeInputForm(int16_t table, bool newRecord, bool* accepted);
int16_t WebServeListForm(int16_t table, bool* accepted);
// A form of the table (its place in the form list) shown as a dialog: its
// fields show the record as it is and take what the browser posts, which
// nothing saves; accepted as its accept button posts.
int16_t WebServeDialogForm(int16_t table, int16_t formNumber, bool* accepted);

// The program's own dialogs (an alert, a confirmation, a request) that a
// session's process opens: served to its browser as a page of the
// dialog's form, its variables the dialog's, until the browser's post
// ends the pass; a web process's own request ends its dialogs at once,
// cancelled.
class DialogWebDelegate;
DialogWebDelegate& WebServedDialogs();
// The processes a session's process starts to run a method, with the body
// and start of the delegate given: each serves a session of its own, on
// which the starting session's next page opens a browser window; its forms
// and dialogs go there.
class MethodProcessDelegate;
MethodProcessDelegate& WebMethodProcesses(MethodProcessDelegate& inner);

// Page builders (run in the context process; the current selection and
// record of the table are used). reference: the session reference text.
// The selection page shows rowsPerPage records from firstRow (0-based;
// 0 or less rows: the whole selection) with links to at most pageLinks
// pages of the selection.
struct WebSelectionLimits {
    int32_t selectionRowsPerPage = 20;
    int32_t selectionPageLinks = 20;
    int32_t selectionFirstRow = 0;
    // The picture of each row's link: the program's record icon, or the
    // structure's picture of that number.
    bool recordIconDefault = true;
    int16_t recordIconId = 0;
};
// What "Set web list limits" gives: the rows of a page, and when given the
// most page links and the record icon (0: the program's).
struct WebListLimits {
    int32_t rowsPerPage = 20;
    int32_t pageLinks = -1;   // -1: as it stands
    bool iconGiven = false;
    int16_t iconId = 0;
};
// Sets the limits of the running session's selection pages; false outside
// a context process.
bool WebSessionSetListLimits(const WebListLimits& limits);
// Sets how long the running session waits for its next request, in ticks;
// false outside a context process.
bool WebSessionSetTimeout(int32_t ticks);
// The home page of the running process's session (at most 255
// characters; empty: its menu bar); false outside a session's process.
bool WebSessionSetHomePage(const std::string& page);
// Moves the root folder of the running process's session, from which the
// files of its pages are found: from its root, or from the web folder for
// a path that begins with "/"; ".." and "__" go up, never above the web
// folder, and every other segment names a folder (not a link) below it.
// An empty path: the web folder. A walk that fails leaves the root as it
// was and gives the error. False outside a session's process.
bool WebSessionSetRootFolder(const std::string& path, int16_t* error);
// The root folder of the running process's session, relative to the web
// folder; empty outside a session's process or for the web folder itself.
std::string WebRunningSessionFolder();
// A list form with columns is laid out in the table layout inside a page
// of HTML 4.0 for the browsers that take positioned blocks, else 3.2.
// links: absolute links when null. areas: the live plug-in areas of the
// list form (null: none answers).
std::string WriteSelectionPage(int16_t table, const std::string& reference, const WebSelectionLimits& limits,
    const std::string& userAgent = "", const WebLinkMode* links = nullptr, WebServedForm* areas = nullptr);
// The page of the table's input form (positioned blocks for the browsers
// that take them); a table whose form does not load gets every field it
// shows, in a list. page: the form's page (one it does not have: the first).
// areas: the live plug-in areas of the form (null: none answers). links:
// absolute links when null. formNumber: another form of the table (its
// place in the form list; 0: the input form).
std::string WebDataEntryPage(int16_t table, const std::string& reference, const std::string& userAgent,
    int16_t page = 1, WebServedForm* areas = nullptr, const WebLinkMode* links = nullptr,
    int16_t formNumber = 0);
// Decodes a data-entry post (with fields, into the current record of the
// table); 1 accepted, -1 cancelled, 0 neither. clickedButton: the variable
// of a button the post pressed besides its own pairs (a picture button).
int WebApplyDataEntry(int16_t table, const std::string& body, bool fields, const std::string& clickedButton = "");

// A session's page with its links rewritten so that every click comes
// back to the session: the values of HREF, SRC, BACKGROUND, ACTION and
// CODEBASE in double quotes become "/KQfile/" (a page; "/KQframe/" inside
// a FRAME tag) or "/KQBin/" (anything else) and the path, pages and the
// "/KQMETHOD", "/KQresync" and "/KQACTION" links followed by "/%23%23" and
// the reference. Links with "//", other schemes, picture links of
// variables and fields, CGI links and values above 255 characters stay.
// pageName: the page's own file (for a link that is only a fragment).
std::string WebRewriteLinks(const std::string& page, const std::string& reference, const std::string& pageName);
