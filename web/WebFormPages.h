// The data-entry page of a form a session's context process shows: the
// form's objects, read from its stored description, each written as one
// HTML element (static texts, fields, the objects bound to variables,
// rules), laid out either as a table of 5-pixel cells (HTML 3.2) or as
// absolutely positioned blocks with a style sheet (HTML 4.0), inside a
// FORM that posts back to the "/KQdataentry/" keyword. Field inputs are
// named "KQField-" table "-" field, variable objects "KQVar." and the
// variable, as the form-post decoder reads them back. Runs in the context
// process: field and variable values are that process's. One thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FormObject;

// The colour's name in a style rule: one of the sixteen named colours, else
// "#" and six upper-case hexadecimal digits; nothing for -1 and -2.
void WebAppendColorValue(std::string* buffer, int32_t colour);
// "<FONT color=...>" for a colour other than 0, -1 and -2, and its close.
void OpenFontColorTag(std::string* buffer, int32_t colour);
void CloseFontTag(std::string* buffer, int32_t colour);
// A boolean input: a check box labelled by the text, or, for a label
// "Yes;No", two radio buttons of the name valued "on" and "off".
void WriteBooleanFieldInput(std::string* buffer, const std::string& name, const std::string& label, bool value);

// How a session's page names the session in its links. Absolute links
// carry "/%23%23" and the session's reference; in cookie mode they are
// relative and carry none: the page's BASE element, whose address holds
// the reference, gives it to them, as a browser resolves them against it.
struct WebLinkMode {
    bool relative = false;
    std::string base;   // the BASE element's address (cookie mode)
    // The session a process of the page's session started: the page opens
    // a browser window on it as it loads (0: none).
    int32_t newWindowSession = 0;
};
// The link of a keyword path (no leading "/"): "/" path "/%23%23" and the
// reference, or, relative, the path and "/".
std::string WebSessionLink(const WebLinkMode& mode, const std::string& path, const std::string& reference);
// The BASE element of a page in cookie mode, as a line; nothing otherwise.
// Then, for a page that opens a window on a new session, the script of it
// (loadtwo), which the BODY's onload runs (WebBodyOnload).
std::string WebBaseElement(const WebLinkMode& mode);
// " onload=" and the new window's script call, with more calls after it
// (as "loadtwo(); more"), for a page that opens a window; else the calls
// alone as the onload attribute (nothing when there are none).
std::string WebBodyOnload(const WebLinkMode& mode, const std::string& more);

// What a page of a form needs from the session around it.
struct WebFormPageInput {
    int16_t table = 0;
    int16_t formNumber = 0;        // its place in the table's form list
    std::string formName;
    std::string reference;         // the session's reference, without "%23%23"
    WebLinkMode links;             // absolute links, or relative ones below a BASE
    int16_t page = 1;              // the form's page (one it lacks: the first)
    // The entry checks in the browser: numeric inputs check their limits
    // and mandatory ones their emptiness when they lose the focus.
    bool entryChecks = false;
    bool positioned = false;       // positioned blocks, else the table layout
    // A field's value as a page shows it (true/false for booleans).
    std::function<std::string(int16_t table, int16_t field)> fieldText;
    // A variable's value as text; false when it has none.
    std::function<bool(const std::string& name, std::string* text)> variableText;
    // True when the variable holds a picture: shown through its picture
    // link, not as text.
    std::function<bool(const std::string& name)> variableIsPicture;
    // The picture number of the link of the chart area bound to the
    // variable: 0 when it shows no chart (unset: a new number each time).
    std::function<int32_t(const std::string& variable)> chartPictureNumber;
    // True when the field of the current record holds a picture: shown
    // through its picture link.
    std::function<bool(int16_t table, int16_t field)> fieldHasPicture;
    // Pictures of fields name their record in a list's rows: the number
    // of the table's current record.
    std::function<int32_t(int16_t table)> listRecordNumber;
    // A piece of a page: the first line of objects starts without a break.
    bool fragment = false;
    // A picture object's place in the form, when its chain is not the
    // form's own (0: by its place in the chain).
    std::function<int32_t(const FormObject& object)> objectPlace;
    // The chain the page's objects come from: picture objects are named in
    // their links by their place in it (from 1).
    const FormObject* first = nullptr;
    // The elements of an array variable as text (a tab control's labels);
    // false when the variable is not an array.
    std::function<bool(const std::string& name, std::vector<std::string>* elements)> arrayTexts;
    // A page of the web folder with its tags done, for a static text that
    // names one ("{menu.html}"); false when it cannot be read.
    std::function<bool(const std::string& name, std::string* text)> includedPage;
    // How the plug-in area bound to the variable shows (the plug-in's answer
    // to 128): 1 its own text (in *html), 2 a picture, 3 a picture as an
    // image map; anything else writes nothing.
    std::function<int16_t(const std::string& variable, std::string* html)> pluginAreaShape;
    // The tick count a plug-in area's picture link carries, so that a
    // browser asks for the picture again on every page.
    std::function<uint32_t()> tickCount;
    // The timer of the form served, in ticks of 1/60 s (0: none): the page
    // asks for the form again when it runs out, and the form takes its
    // timer event.
    int32_t timerTicks = 0;
    // The address of the page's background picture (empty: none).
    std::string background;
    // The message of the last alert or error the session raised, shown
    // once below the objects by the positioned layout (empty: none).
    std::string message;
    // One of the program's own dialogs (an alert, a confirmation, a
    // request): the page's title is "KQ Dialog", not the form's name.
    bool internalDialog = false;
};

struct FormChunkPicture;
// The pictures of the table's form when its description is in the form
// editor's chunk format: those of page 0 and of the page, in their order;
// false when it is in another format or does not read.
bool WebChunkFormPictures(int16_t table, int16_t formNumber, int16_t page, std::vector<FormChunkPicture>* pictures);
// The pictures as a page shows them, each named by its place in the list
// (from 1): the first of them at the form's top left corner shown as the
// background gives the page's background address, the others an IMG
// element each (a library picture by its number, the others through the
// session's layout picture links).
void WebChunkPictureElements(const WebFormPageInput& input, const std::vector<FormChunkPicture>& pictures,
    std::string* background, std::string* elements);
// The page's background picture: the first of the pictures at the form's
// top left corner shown as the background; its address (empty: none) and
// its place in the list (when given and found).
std::string BackgroundPictureURL(const WebFormPageInput& input, const std::vector<FormChunkPicture>& pictures,
    size_t* index = nullptr);

// The BODY element of a page of the form, as a line, with the refresh
// script of its timer when it has one: the page's link back to the
// session's refresh keyword, "KQREFRESH" in cookie mode, else
// "/KQREFRESH/%23%23" with the session's number and ".0".
void WritePageBody(std::string* buffer, const WebFormPageInput& input);

// A form of the table loaded for a moment: the chain of one of its pages
// (one it lacks: the first), freed with it.
class WebLoadedForm {
public:
    WebLoadedForm(int16_t table, int16_t formNumber, int16_t page = 1);
    ~WebLoadedForm();
    WebLoadedForm(const WebLoadedForm&) = delete;
    WebLoadedForm& operator=(const WebLoadedForm&) = delete;

    // Null when the form does not load.
    const FormObject* First() const { return fFirst; }
    // The object at that place of the page (from 1); null outside it.
    const FormObject* At(int32_t number) const;
    int16_t Page() const { return fPage; }
    const std::string& Name() const { return fName; }
    // The form's record (its events) and its method (0: none).
    const FormObject* FormRecord() const { return fForm; }
    int16_t MethodId() const { return fMethodId; }

private:
    FormObject* fForm = nullptr;
    int16_t fMethodId = 0;
    const FormObject* fFirst = nullptr;
    int16_t fPage = 1;
    std::string fName;
};

// True for the browsers that take the positioned layout: agents that name
// Mozilla/4 or Mozilla/5.
bool IsMozillaBrowser(const std::string& userAgent);

// The whole page of the form's objects (the input's page of the form and
// its page-0 objects); false, and nothing written, when the form's description
// cannot be loaded or holds no object.
bool WriteDataEntryPage(const WebFormPageInput& input, std::string* page);

// The same page of a chain of objects.
bool WebFormObjectsPage(const WebFormPageInput& input, const FormObject* first, std::string* page);

// The objects of the chain as a piece of a page, in the table layout and
// without a FORM of their own.
void WebFormObjectsFragment(const WebFormPageInput& input, const FormObject* first, std::string* out);

// True when the object appears in a page (positioned: laid out in blocks).
bool WebIsObjectRendered(const FormObject& object, bool positioned);
// The name of a field's input, "KQField-T-F", which a post names it by.
std::string MakeFieldInputName(int16_t table, int16_t field);

// The script of the entry checks: check_min_num, check_max_num and
// check_null, each alerting with the program's message.
void AppendFieldCheckScript(std::string* buffer);

// The element of one object (exposed for the page builders' tests). row:
// the rectangle of the line the builder fills (empty for none), against
// which a picture is aligned.
bool WriteFormObjectElement(const WebFormPageInput& input, const FormObject& object, std::string* buffer,
    const Rect& row = Rect{0, 0, 0, 0});

// " Align=" and "top", "bottom" or "middle": how the picture object lines
// up with its row, or with the next object the page shows when the row
// ends above it (none: nothing is written).
void AppendAlignAttribute(std::string* buffer, const Rect& row, const FormObject& object, bool positioned);

// The picture of the object at that place (from 1) in the page of the
// table's form; false when it is no picture object or has no picture.
bool WebFormObjectPicture(int16_t table, int16_t formNumber, int16_t page, int32_t objectNumber, std::string* pict);

// The variable of the chart area bound to the variable so named in the
// page of the table's form, as the form names it; empty when the page has
// no such area.
std::string WebFormChartAreaVariable(int16_t table, int16_t formNumber, int16_t page, const std::string& name);

// A click at (x, y) from the top-left corner of the picture object at that
// place: the variable of the first picture button under the point; empty
// when there is none.
std::string WebFormPictureClickTarget(int16_t table, int16_t formNumber, int16_t page, int32_t objectNumber,
    int32_t x, int32_t y);
