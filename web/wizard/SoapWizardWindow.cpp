/*
 * Runs the SOAP wizard's dialog, from an address to a finished proxy method. DiscoverWsdl fetches
 * and parses the document and fills the tree with services and operations; a choice in the tree
 * makes ShowOperation fill the fields and the three parallel parameter lists, which the user can
 * edit. The create button gathers the edited values into a request and passes the generated text
 * to CodeGenerator. User actions arrive in DoObjectAction, which calls the other steps. The
 * analyzer is program-wide and owns the definition fSelected points into, so the pointer has to be
 * dropped whenever the analyzer goes.
 */
#include "web/wizard/SoapWizardWindow.h"

#include "web/wizard/CodeGenerator.h"
#include "web/wizard/SoapProxyMethod.h"

#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/ProgramDialogs.h"
#include "app/shell/ShellProgram.h"
#include "app/shell/WebServerSettings.h"
#include "language/commands/DocumentDialogs.h"
#include "language/runtime/HierList.h"
#include "language/runtime/LanguageErrors.h"
#include "process/ProcessEvents.h"
#include "process/ShellSession.h"
#include "xml/soap/HttpClient.h"
#include "xml/wsdl/WsdlReader.h"
#include "framework/core/Dates.h"
#include "framework/core/StringLists.h"
#include "framework/util/AlertHooks.h"
#include "platform/native/NativeSpawn.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The parameter editor's objects ("vSoapParam@") and their labels
// ("Prop@").
constexpr const char* kEditorObjects[] = {"vSoapParamName", "vSoapParamType", "vSoapParamIn", "vSoapParamOut",
    "PropName", "PropType"};
// Three columns of one table: the same row in each describes the same parameter. The position here
// is the column number SetSelectedParameter takes: 0 name, 1 type, 2 direction.
constexpr const char* kParameterLists[] = {"hlSoapParamNameList", "hlSoapParamTypeList", "hlSoapParamInOutList"};

// Icons of the tree's items: a service, an operation with a known style,
// any other operation.
constexpr int32_t kServiceIcon = 1306;
constexpr int32_t kOperationIcon = 698;
constexpr int32_t kOtherOperationIcon = 502;

// Errors of a discovery beside the network component's.
constexpr int16_t kErrFileUnreadable = -10001;
// Compared with the error of the HTTP request, to choose the text about a missing address.
constexpr int16_t kErrNoAddress = -10021;
constexpr uint32_t kWsdlDocumentType = 0x5753444C;   // 'WSDL'

// Items of the texts.
constexpr int16_t kItemNotSent = 5;
constexpr int16_t kItemNotWsdl = 9;
constexpr int16_t kItemNoAddress = 10;
constexpr int16_t kItemNoName = 16;
constexpr int16_t kItemChoose = 17;
constexpr int16_t kItemNoDescription = 18;
constexpr int16_t kItemFileUnreadable = 99;
constexpr int16_t kItemMoved = 100;
constexpr int16_t kStatusStarting = 20;
constexpr int16_t kStatusFile = 21;
constexpr int16_t kStatusConnecting = 22;
constexpr int16_t kStatusReadingFile = 24;
constexpr int16_t kStatusReadingWsdl = 25;

// --- the program-wide values of the wizard ---
ASOAPWizardWindow* sWizard = nullptr;
// Replaced by each discovery and released when the window closes.
std::unique_ptr<WSDLAnalyzer> sAnalyzer;
// Created with the first window.
std::unique_ptr<std::string> sURLText;
// Neither the last URL nor the history is cleared with a window, so the next one opened in this
// run offers them again.
std::unique_ptr<std::vector<std::string>> sHistory;
hier::HListRecord sTree;
hier::HListRecord sNameLists[2];
// OpenSoapWizard puts the prefix from the settings here before it creates a window.
std::string sProxyPrefix = "proxy_";

std::string ListItem(int16_t list, int16_t item)
{
    unsigned char text[256] = {};
    GetListString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string PascalString(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The length has to fit one byte, so max may be at most 255, and the buffer needs max + 1 bytes.
// Longer text is cut without notice.
void ToPascal(const std::string& text, unsigned char* pascal, size_t max)
{
    pascal[0] = uint8_t(std::min(text.size(), max));
    std::memcpy(pascal + 1, text.data(), pascal[0]);
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string WithoutPrefix(const std::string& type)
{
    const size_t colon = type.find(':');
    return colon == std::string::npos ? type : type.substr(colon + 1);
}

// A record with magic 0 was never initialized and is not disposed. Resetting it afterwards lets
// InitDialog and the destructor both call this on the same record.
void DisposeList(hier::HListRecord* list)
{
    if (list->magic != 0)
        hier::HListDispose(list);
    *list = hier::HListRecord();
}

} // namespace

// A URL already in the list keeps its place; a new one goes to the front, and past the maximum the
// one at the end drops out.
void AddUrlToHistory(std::vector<std::string>* history, const std::string& url)
{
    if (url.empty() || std::find(history->begin(), history->end(), url) != history->end())
        return;
    history->insert(history->begin(), url);
    if (history->size() > kSoapUrlHistoryMax)
        history->resize(kSoapUrlHistoryMax);
}

// --- the window ---

ASOAPWizardWindow::ASOAPWizardWindow() : VDialKQ(nullptr, kSoapWizardForm)
{
    if (sURLText == nullptr)
        sURLText = std::make_unique<std::string>();
    if (sHistory == nullptr)
        sHistory = std::make_unique<std::vector<std::string>>();
}

ASOAPWizardWindow::~ASOAPWizardWindow()
{
    // The selected operation pointed into the analyzer's definition.
    fSelected = nullptr;
    sAnalyzer.reset();
    DisposeList(&sTree);
    for (hier::HListRecord& list : sNameLists)
        DisposeList(&list);
    // Compared first, because by now the variable may be null or name a newer window, which must
    // stay registered.
    if (sWizard == this)
        sWizard = nullptr;
}

bool ASOAPWizardWindow::PrepareOpen()
{
    SetVarEnabled("bCreateUse", false);
    SetArrayFromList("vSoapURL", *sHistory);
    return true;
}

bool ASOAPWizardWindow::InitDialog()
{
    // Disposes whatever an earlier dialog left in the record before a new list is made in it.
    DisposeList(&sTree);
    hier::HListInit(&sTree, 0, 255);
    SetLongVar("hlSoapWebServiceDetails", sTree.reference);
    for (int i = 0; i < 2; ++i) {
        DisposeList(&sNameLists[i]);
        hier::HListInit(&sNameLists[i], 0, 255);
        SetLongVar(kParameterLists[i], sNameLists[i].reference);
    }
    for (const char* list : kParameterLists)
        MakeEmptyStringArray(list);
    MakeEmptyTextArray("vSoapParamType");
    DialogRecord* record = HostDialogRecord(Context());
    // Element 0 of the URL array is the text typed by the user; the known URLs start at 1, which
    // is why the search begins there.
    SetDialogArrayElementText(record, "vSoapURL", 0, "");
    const int32_t found = FindDialogArrayText(record, "vSoapURL", *sURLText, 1);
    // When the last URL is not in the list, selection 0 leaves no history entry chosen.
    SetDialogArraySelection(record, "vSoapURL", int16_t(found < 0 ? 0 : found));
    SetLongVar("rbSoapWSDL", 1);
    SetLongVar("rbSoapManual", 0);
    ClearOperationFields();
    SetTextVar("saSoapMethoddetails", ListItem(kSoapWizardMessages, kItemChoose));
    SetTextVar("PropName", "Name");
    SetTextVar("PropType", "Type");
    // With no operation and no parameter chosen yet, there is nothing to create, delete or edit.
    SetVarEnabled("bCreateUse", false);
    SetVarEnabled("bDelete", false);
    EnableParameterEditor(false);
    SetTextVar("vSoapParamName", "");
    ShowProgress(false);
    return true;
}

// Sets the text only; it starts no discovery.
void ASOAPWizardWindow::SetTypedURL(const std::string& url)
{
    SetDialogArrayElementText(HostDialogRecord(Context()), "vSoapURL", 0, url);
    RedrawObject("vSoapURL");
    CommitVarChanges();
}

void ASOAPWizardWindow::ShowProgress(bool shown)
{
    // The progress objects ("Stat_@") take the URL's place while it is read.
    SetObjectVisible("vSoapURL", !shown);
    SetObjectVisible("Stat_vStatus", shown);
    SetObjectVisible("Stat_vThermometer", shown);
}

// Commits at once, because DiscoverWsdl does not return to the dialog between its steps.
void ASOAPWizardWindow::SetStatus(int16_t item)
{
    SetTextVar("Stat_vStatus", ListItem(kSoapWizardStatuses, item));
    CommitVarChanges();
}

void ASOAPWizardWindow::SetThermometer(int32_t percent)
{
    SetLongVar("Stat_vThermometer", percent);
    CommitVarChanges();
}

// The alert takes a Pascal string, so the text is cut at 255 bytes.
void ASOAPWizardWindow::Alert(const std::string& text)
{
    unsigned char pascal[256] = {};
    ToPascal(text, pascal, 255);
    ShowAttentionAlert(pascal);
}

void ASOAPWizardWindow::ClearOperationFields()
{
    for (const char* field : {"vSoapMethodName", "vSoapMethodURL", "vSoapSoapAction", "vSoapNameSpace"})
        SetTextVar(field, "");
}

void ASOAPWizardWindow::EnableParameterEditor(bool enabled)
{
    for (const char* name : kEditorObjects) {
        SetVarEnabled(name, enabled);
        SetObjectEnterable(name, enabled);
    }
}

// Puts the whole state of the form on one output line, read back from the dialog's own variables
// and not from the WSDL, so edits by the user appear too. Two parameters look like "parameters a
// string in, b int out".
void ASOAPWizardWindow::Report(const std::string& what)
{
    std::string line = "soap wizard: " + what + ": method " + GetTextVar("vSoapMethodName") + "; address "
        + GetTextVar("vSoapMethodURL") + "; action " + GetTextVar("vSoapSoapAction") + "; namespace "
        + GetTextVar("vSoapNameSpace") + "; parameters";
    const int32_t count = GetArraySize("hlSoapParamNameList");
    for (int32_t i = 1; i <= count; ++i)
        line += std::string(i > 1 ? "," : "") + " " + GetArrayText("hlSoapParamNameList", i) + " "
            + GetArrayText("hlSoapParamTypeList", i) + " " + GetArrayText("hlSoapParamInOutList", i);
    line += std::string("; create ") + (IsVarEnabled("bCreateUse") ? "on" : "off") + "; delete "
        + (IsVarEnabled("bDelete") ? "on" : "off");
    ReportOutputLine(line);
}

// --- discovery ---

void ASOAPWizardWindow::ShowDiscoveryProgress(int32_t kind, int32_t percent)
{
    // Indexed by kind - 1, so kind 4 shows status 25. A kind outside 1 to 6 leaves the status
    // text, and a percentage outside 0 to 100 the thermometer, as they are.
    static constexpr int16_t kStatusOfKind[] = {20, 22, 23, 25, 21, 24};
    if (percent >= 0 && percent <= 100)
        SetLongVar("Stat_vThermometer", percent);
    if (kind >= 1 && kind <= 6)
        SetTextVar("Stat_vStatus", ListItem(kSoapWizardStatuses, kStatusOfKind[kind - 1]));
    CommitVarChanges();
}

// Gets the document from a file or over HTTP, then parses it and builds the tree. Two values steer
// the later blocks: done means the matter is settled, with nothing to parse, and a nonzero error
// leads to the message at the end. The function has no early return, so the URL field is shown
// again after each outcome.
void ASOAPWizardWindow::DiscoverWsdl()
{
    DialogRecord* record = HostDialogRecord(Context());
    ShowProgress(true);
    SetThermometer(0);
    SetStatus(kStatusStarting);
    // The XML library is part of the program here: it is always loaded.
    const std::string url = GetDialogArrayElementText(record, "vSoapURL", 0);
    *sURLText = url;
    // Recorded before anything is fetched, so an address that fails is remembered as well.
    AddUrlToHistory(sHistory.get(), url);
    SetThermometer(5);
    // The pointer goes first, as the next line destroys the definition it points into.
    fSelected = nullptr;
    sAnalyzer.reset();

    const bool isFile = StartsWithNoCase(url, "file://");
    const std::string target = isFile ? url.substr(7) : url;
    std::string bytes;
    int16_t error = 0;
    bool done = false;
    std::string outcome;
    if (isFile) {
        SetThermometer(15);
        SetStatus(kStatusFile);
        std::ifstream in(target, std::ios::binary);
        in.seekg(0, std::ios::end);
        // A file that cannot be opened leaves the stream failed, and -1 marks that. The size
        // serves only as this test: an empty file gives 0 and goes on to the parser.
        const std::streamoff size = in ? std::streamoff(in.tellg()) : std::streamoff(-1);
        if (size < 0) {
            SetThermometer(100);
            error = kErrFileUnreadable;
        } else {
            SetThermometer(40);
            SetStatus(kStatusReadingFile);
            in.seekg(0, std::ios::beg);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in && !in.eof())
                error = kErrFileUnreadable;
        }
    }
    // Holds for files and web addresses alike. A file has been read by now, and setting done drops
    // its bytes unparsed; one that could not be read does not get here.
    if (error == 0 && !target.empty() && IsShiftKeyDown()) {
        // Shift held: the URL opens with the system's shell instead.
        (void)NativeOpenWithDesktop(target, "KQ_WEB_BROWSER");   // nothing is reported either way
        done = true;
        outcome = "opened outside";
    } else if (error == 0 && !isFile && !target.empty()) {
        HTTP http(url, false, nullptr, false, false, true);
        SetThermometer(15);
        SetStatus(kStatusConnecting);
        http.SetProgress([this](int32_t kind, int32_t value) { ShowDiscoveryProgress(kind, value); });
        Net_BufferPool pool;
        pool.AddBuffer(Net_BufferPool::kRawBytes);
        http.SetBodyPool(&pool);
        error = http.SendRequest(HTTP::kGet);
        if (error == 0) {
            const int32_t status = http.GetStatusCode();
            // A status of 0 is accepted like 200. Everything else, other 2xx codes included, ends
            // the discovery with an alert.
            if (status != 200 && status != 0) {
                SetThermometer(100);
                std::string message;
                // The redirect is not followed here; the user is told the new address if the
                // response names one.
                if (status >= 301 && status <= 399) {
                    std::string location;
                    message = ListItem(kSoapWizardFileTexts, kItemMoved);
                    if (http.GetHeaderValue("Location", &location))
                        message += location;
                } else {
                    // The reason: the status line after its code.
                    const std::string line = http.GetStatusLine();
                    // In "HTTP/1.1 404 Not Found" the second space stands after the code, so the
                    // alert says "Not Found". A line without a second space is shown whole.
                    const size_t space = line.find(' ');
                    const size_t reason = space == std::string::npos ? std::string::npos : line.find(' ', space + 1);
                    message = reason == std::string::npos ? line : line.substr(reason + 1);
                }
                Alert(message);
                // The error is still 0, so both the parsing and the error message below are passed
                // over.
                done = true;
                outcome = "status " + std::to_string(status);
            } else {
                bytes = http.ResponseBody();
                SetThermometer(40);
            }
        }
    }
    if (!done && error == 0) {
        // The history goes to "vSoapUrL", which is the URL list itself
        // (variable names compare without regard to case).
        SetArrayFromList("vSoapURL", *sHistory);
        // The typed text is set and the selection made again after the array has been refilled
        // from the history.
        SetDialogArrayElementText(record, "vSoapURL", 0, *sURLText);
        const int32_t found = FindDialogArrayText(record, "vSoapURL", *sURLText, 1);
        SetDialogArraySelection(record, "vSoapURL", int16_t(found < 0 ? 0 : found));
        // The analyzer is given a pointer into bytes, so they must stay unchanged until ParseWsdl
        // has returned; they are cleared only after that.
        sAnalyzer = std::make_unique<WSDLAnalyzer>(bytes.data(), bytes.size());
        sAnalyzer->progress = [this](int32_t percent) { SetThermometer(percent); };
        SetStatus(kStatusReadingWsdl);
        const int32_t parsed = sAnalyzer->ParseWsdl();
        SetThermometer(99);
        bytes.clear();
        if (parsed != kWsdlParsed || sAnalyzer->Definition() == nullptr) {
            SetThermometer(100);
            Alert(ListItem(kSoapWizardMessages, kItemNotWsdl));
            outcome = "not read";
        } else {
            // Unlike a failed parse, this alert does not end the work: the tree is still built
            // from the services the definition holds.
            if (sAnalyzer->HadNoService())
                Alert(ListItem(kSoapWizardMessages, kItemNotWsdl));
            SetThermometer(100);
            hier::HListClear(&sTree);
            outcome = "services";
            for (const auto& service : sAnalyzer->Definition()->services) {
                unsigned char text[256] = {};
                ToPascal(service->name, text, 255);
                // Appends at the top level through the tree's own first and last pointers. The
                // operations below use the service's firstChild and a last pointer that starts
                // null for each service.
                hier::HListItem* item = hier::HListAppendItem(&sTree, text, 0, 0, 0, 0, 0, 0, &sTree.firstItem,
                    &sTree.lastItem);
                if (item == nullptr)
                    break;
                item->icon = kServiceIcon;
                outcome += " " + service->name + " (";
                hier::HListItem* last = nullptr;
                for (size_t i = 0; i < service->operations.size(); ++i) {
                    const WSDL_OperationInfo& info = *service->operations[i];
                    // Without operation data the row is still added, with an empty name and the
                    // icon for other operations.
                    const std::string name = info.operation != nullptr ? info.operation->name : std::string();
                    ToPascal(name, text, 255);
                    hier::HListItem* child = hier::HListAppendItem(&sTree, text, 0, 0, 0, 0, 0, 0,
                        &item->firstChild, &last);
                    if (child == nullptr)
                        break;
                    const int32_t style = info.operation != nullptr ? info.operation->style : 0;
                    child->icon = style >= 1 && style <= 5 ? kOperationIcon : kOtherOperationIcon;
                    outcome += (i > 0 ? " " : "") + name;
                }
                outcome += ")";
                // Expanded once the children are in place; the visible rows are rebuilt a single
                // time after the loop.
                hier::HListSetExpanded(item, &sTree, 1);
            }
            hier::HListRebuildVisible(&sTree);
            SetLongVar("hlSoapWebServiceDetails", sTree.reference);
            SetTextVar("saSoapMethoddetails", "");
        }
    }
    if (error != 0) {
        SetThermometer(100);
        std::string message;
        // A missing address is recognized first; any other error is told apart only by where the
        // document was to come from.
        if (error == kErrNoAddress)
            message = ListItem(kSoapWizardMessages, kItemNoAddress);
        else if (isFile)
            message = ListItem(kSoapWizardFileTexts, kItemFileUnreadable);
        else
            message = ListItem(kSoapWizardMessages, kItemNotSent);
        SetTextVar("saSoapMethoddetails", message);
        // Removes the rows of an earlier document, whose analyzer was already released at the
        // start.
        hier::HListClear(&sTree);
        hier::HListRebuildVisible(&sTree);
        SetLongVar("hlSoapWebServiceDetails", sTree.reference);
        Alert(message);
        outcome = "error " + std::to_string(error);
    }
    // Every path comes through here, so the progress objects give way to the URL field whatever
    // the outcome.
    SetThermometer(100);
    ShowProgress(false);
    CommitVarChanges();
    Report("discovered " + outcome);
}

// --- the selected operation ---

void ASOAPWizardWindow::ListParameters(const WSDL_Definition& definition, const WSDL_OperationInfo& info,
    const WSDL_ArgumentInfo& argument, const char* direction, int32_t* index)
{
    // Fills the rows as ListSoapParameters builds its list: a document style part that names an
    // element is replaced by the element's fields, any other part takes one row. *index is the
    // next free row and moves on with each row written.
    const bool document = info.operation != nullptr && info.operation->style == kWsdlStyleDocument;
    if (document && definition.schema != nullptr && !argument.element.empty() && sAnalyzer != nullptr) {
        for (const WSDL_ArgumentInfo& field : sAnalyzer->ListArguments(argument.element)) {
            SetArrayText("hlSoapParamNameList", *index, field.name);
            // "xsd:int" is stored as "int" here, whereas a part listed directly keeps its type as
            // it stands.
            SetArrayText("hlSoapParamTypeList", *index, WithoutPrefix(field.type));
            SetArrayText("hlSoapParamInOutList", *index, direction);
            ++*index;
        }
        return;
    }
    SetArrayText("hlSoapParamNameList", *index, argument.name);
    SetArrayText("hlSoapParamTypeList", *index, argument.type);
    SetArrayText("hlSoapParamInOutList", *index, direction);
    ++*index;
}

void ASOAPWizardWindow::ShowOperation()
{
    // Rows can outlast their analyzer, for instance after a discovery that ended with an HTTP
    // status; a click on one is then ignored.
    if (sAnalyzer == nullptr || sAnalyzer->Definition() == nullptr)
        return;
    (void)hier::HListUpdateIfDirty(&sTree);   // the rows are read below either way
    const hier::HListItem* item = hier::HListGetSelectedItem(&sTree);
    if (item == nullptr)
        return;
    const WSDL_Definition& definition = *sAnalyzer->Definition();
    const std::string name = PascalString(item->text);
    // An item without a parent is a service. Choosing one empties the fields and lists of the
    // operation shown before and turns the create button off.
    if (hier::HListParentOf(&sTree, item) == nullptr) {
        ClearOperationFields();
        for (const char* list : kParameterLists)
            MakeEmptyStringArray(list);
        SetVarEnabled("bCreateUse", false);
        std::string documentation;
        for (const auto& service : definition.services)
            if (service->name == name) {
                documentation = service->documentation;
                break;
            }
        SetTextVar("saSoapMethoddetails",
            documentation.empty() ? ListItem(kSoapWizardMessages, kItemChoose) : documentation);
        fSelected = nullptr;
        Report("service " + name);
        return;
    }
    fSelected = definition.FindOperationInfo(name);
    if (fSelected == nullptr)
        return;
    const WSDL_OperationInfo& info = *fSelected;
    // Kept apart from the method name, which gets the prefix and can be edited, because the
    // request must carry the service's own name: "GetPrice" beside "proxy_GetPrice".
    fOperationName = name.substr(0, 255);
    SetTextVar("vSoapMethodName", sProxyPrefix + name);
    SetTextVar("vSoapMethodURL", info.port != nullptr ? info.port->location : std::string());
    SetTextVar("vSoapSoapAction", info.operation != nullptr ? info.operation->soapAction : std::string());
    std::string nameSpace = info.operation != nullptr ? info.operation->inputNamespace : std::string();
    // An operation without an input namespace falls back on the document's target namespace,
    // provided there is a schema.
    if (nameSpace.empty() && definition.schema != nullptr)
        nameSpace = sAnalyzer->TargetNamespace();
    SetTextVar("vSoapNameSpace", nameSpace);
    const std::string& documentation = info.Documentation();
    SetTextVar("saSoapMethoddetails",
        documentation.empty() ? ListItem(kSoapWizardMessages, kItemNoDescription) : documentation);
    SetVarEnabled("bCreateUse", true);
    // Emptied first, so that an operation with fewer parameters leaves no rows of the one before.
    for (const char* list : kParameterLists)
        MakeEmptyStringArray(list);
    // Rows count from 1, and inputs and outputs share the index, so the outputs follow the inputs.
    // Three parameters leave it at 4; a value above 1 means there is something to delete.
    int32_t index = 1;
    for (const WSDL_ArgumentInfo& argument : info.inputs)
        ListParameters(definition, info, argument, "in", &index);
    for (const WSDL_ArgumentInfo& argument : info.outputs)
        ListParameters(definition, info, argument, "out", &index);
    if (index > 1)
        SetVarEnabled("bDelete", true);
    Report("operation " + name);
}

// --- the parameter lists ---

void ASOAPWizardWindow::SelectParameter()
{
    DialogRecord* record = HostDialogRecord(Context());
    // The name list's selection stands for the row, so callers first bring the three lists to the
    // same selection.
    const int16_t selected = DialogArraySelection(record, "hlSoapParamNameList");
    EnableParameterEditor(true);
    SetTextVar("vSoapParamName", GetArrayText("hlSoapParamNameList", selected));
    SetDialogArrayElementText(record, "vSoapParamType", 0, GetArrayText("hlSoapParamTypeList", selected));
    // Any direction other than "in" shows as output, and exactly one of the two buttons is set.
    const bool in = GetArrayText("hlSoapParamInOutList", selected) == "in";
    SetLongVar("vSoapParamIn", in ? 1 : 0);
    SetLongVar("vSoapParamOut", in ? 0 : 1);
}

void ASOAPWizardWindow::SetSelectedParameter(int32_t column, const std::string& text)
{
    DialogRecord* record = HostDialogRecord(Context());
    const int16_t selected = DialogArraySelection(record, "hlSoapParamNameList");
    // Without a selection, or with one past the last row, the edit is dropped and no list changes.
    if (selected >= 1 && selected <= GetArraySize("hlSoapParamNameList"))
        SetArrayText(kParameterLists[column], selected, text);
}

void ASOAPWizardWindow::OnBeforeKeystroke(const std::string& object, int32_t /*page*/, uint16_t /*character*/,
    uint16_t /*modifiers*/)
{
    // A keystroke in another object does not clear these marks; they stay until DoObjectAction
    // handles the field.
    fNameTyped = fNameTyped || object == "vSoapParamName";
    fTypeTyped = fTypeTyped || object == "vSoapParamType";
}

// Stores a name or type that was typed but not yet handled as an action. The calls lead back into
// DoObjectAction, which for these two objects clears the mark and does not come here again, so the
// recursion ends after one level.
void ASOAPWizardWindow::TakeTypedParameter()
{
    if (fNameTyped)
        DoObjectAction("vSoapParamName", 0);
    if (fTypeTyped)
        DoObjectAction("vSoapParamType", 0);
}

// Each object of the window has its branch here, and whatever it changes is committed once at the
// end. An object without a branch changes nothing itself, though text typed before is still taken
// over.
void ASOAPWizardWindow::DoObjectAction(const std::string& object, int32_t /*page*/)
{
    DialogRecord* record = HostDialogRecord(Context());
    if (record == nullptr)
        return;
    if (object == "vSoapParamName" || object == "vSoapParamType") {
        (object == "vSoapParamName" ? fNameTyped : fTypeTyped) = false;
    } else if (object != "bCancel") {
        // A selection changes below: what was typed goes to the one chosen before.
        TakeTypedParameter();
    }
    if (object == "bCancel") {
        SetVarEnabled("bCreateUse", false);
        CancelDialog();
        fSelected = nullptr;
        sAnalyzer.reset();
        // Cleared at once, which ends the loop in ShowSoapWizardFromOption and lets OpenSoapWizard
        // make a new window.
        sWizard = nullptr;
        ReportOutputLine("soap wizard: closed");
    } else if (object == "bCreateUse") {
        const std::string name = GetTextVar("vSoapMethodName");
        SoapProxyRequest request;
        // The parameters come from the lists as the user left them, not from the WSDL; only the
        // style and the root element below are taken from the selected operation.
        const int32_t count = GetArraySize("hlSoapParamNameList");
        for (int32_t i = 1; i <= count; ++i)
            request.parameters.push_back({GetArrayText("hlSoapParamNameList", i),
                GetArrayText("hlSoapParamTypeList", i), GetArrayText("hlSoapParamInOutList", i)});
        request.methodName = name;
        request.wsdlURL = GetDialogArrayElementText(record, "vSoapURL", 0);
        request.methodURL = GetTextVar("vSoapMethodURL");
        request.soapAction = GetTextVar("vSoapSoapAction");
        request.nameSpace = GetTextVar("vSoapNameSpace");
        request.operation = fOperationName;
        request.prefix = sProxyPrefix;
        // With no selected operation the request keeps its default, RPC style.
        if (fSelected != nullptr && fSelected->operation != nullptr)
            request.documentStyle = fSelected->operation->style == kWsdlStyleDocument;
        if (fSelected != nullptr && !fSelected->inputs.empty()) {
            // An operation without inputs leaves this false, and the generated method then has no
            // line creating a root element.
            request.hasFirstInput = true;
            request.firstInputElement = fSelected->inputs.front().element;
        }
        CodeGenerator generator;
        generator.Append(GenerateClientMethod(request));
        if (name.empty()) {
            Alert(ListItem(kSoapWizardMessages, kItemNoName));
            ReportOutputLine("soap wizard: no method created");
        } else {
            const int16_t err = generator.CreateMethod(name);
            // A used name has had its alert; any other failure (a server
            // that refuses the change) gets the text of its code.
            if (err != 0 && err != kErrMethodNameUsed) {
                unsigned char text[256] = {};
                ErrorCodeText(err, text);
                Alert(PascalString(text));
            }
            // On success the name is cut as CreateMethodFromText stored it; on failure it is given
            // in full.
            ReportOutputLine(err == 0 ? "soap wizard: created " + name.substr(0, kMethodNameMax)
                                      : "soap wizard: not created " + name + " (error " + std::to_string(err) + ")");
        }
    } else if (object == "bSoapDiscover") {
        if (!GetDialogArrayElementText(record, "vSoapURL", 0).empty())
            DiscoverWsdl();
    } else if (object == "bBrowse") {
        std::string path;
        // A nonzero result or an empty path leaves the address alone and starts nothing.
        if (AskOpenDocumentFile(kWsdlDocumentType, &path) == 0 && !path.empty()) {
            // The prefix is what makes DiscoverWsdl take the path as a file.
            SetDialogArrayElementText(record, "vSoapURL", 0, "file://" + path);
            DiscoverWsdl();
        }
    } else if (object == "hlSoapWebServiceDetails") {
        // Another operation replaces the parameter lists, so the editor must not stay open on a
        // row of the old ones.
        EnableParameterEditor(false);
        ShowOperation();
    } else if (object == "hlSoapParamNameList" || object == "hlSoapParamTypeList"
        || object == "hlSoapParamInOutList") {
        // The three lists are one: the row chosen in any is the parameter.
        const int16_t selected = DialogArraySelection(record, object.c_str());
        for (const char* list : kParameterLists)
            SetDialogArraySelection(record, list, selected);
        SelectParameter();
        Report("parameter " + std::to_string(selected));
    } else if (object == "bNew") {
        // One past the last row, so with two parameters the new one is row 3. All three lists get
        // a value, which keeps them equally long.
        const int32_t index = GetArraySize("hlSoapParamNameList") + 1;
        SetArrayText("hlSoapParamNameList", index, "new_arg");
        SetArrayText("hlSoapParamTypeList", index, "string");
        SetArrayText("hlSoapParamInOutList", index, "in");
        for (const char* list : kParameterLists)
            SetDialogArraySelection(record, list, int16_t(index));
        EnableParameterEditor(true);
        SetTextVar("vSoapParamName", "new_arg");
        SetDialogArrayElementText(record, "vSoapParamType", 0, "string");
        SetLongVar("vSoapParamIn", 1);
        SetLongVar("vSoapParamOut", 0);
        SetVarEnabled("bDelete", true);
        Report("new parameter");
    } else if (object == "vSoapParamName") {
        SetSelectedParameter(0, GetTextVar("vSoapParamName"));
        Report("parameter name");
    } else if (object == "vSoapParamType") {
        SetSelectedParameter(1, GetDialogArrayElementText(record, "vSoapParamType", 0));
        Report("parameter type");
    } else if (object == "vSoapParamIn" || object == "vSoapParamOut") {
        // Both buttons are handled alike: the output button decides, and any value but 1 means
        // "in".
        SetSelectedParameter(2, GetLongVar("vSoapParamOut") == 1 ? "out" : "in");
        Report("parameter direction");
    } else if (object == "bDelete") {
        const int16_t selected = DialogArraySelection(record, "hlSoapParamNameList");
        // The row goes from all three lists, or those below it would no longer belong together.
        if (selected >= 1 && selected <= GetArraySize("hlSoapParamNameList"))
            for (const char* list : kParameterLists)
                DeleteArrayElements(list, selected, 1);
        if (GetArraySize("hlSoapParamNameList") <= 0)
            SetVarEnabled("bDelete", false);
        Report("deleted parameter");
    }
    CommitVarChanges();
}

// --- opening ---

void OpenSoapWizard()
{
    // One wizard at a time: a second call brings the open window forward and leaves its contents
    // and prefix as they are.
    if (sWizard != nullptr) {
        sWizard->BringToFront();
        return;
    }
    sProxyPrefix = ReadWebSettings().soapPrefix;
    auto* wizard = new ASOAPWizardWindow();
    // Registered before it opens, so that code reached during the opening can already find the
    // window.
    sWizard = wizard;
    // The window deletes itself when it closes; one that did not open is
    // deleted here.
    if (!wizard->OpenModeless()) {
        sWizard = nullptr;
        delete wizard;
    }
}

// Null when no wizard is open.
ASOAPWizardWindow* OpenSoapWizardWindow()
{
    return sWizard;
}

// Takes "form" or "form;address" and returns false only when the form is another one. A wizard
// that could not be opened still returns true, since the option was meant for it.
bool ShowSoapWizardFromOption(const std::string& value)
{
    const size_t semicolon = value.find(';');
    // Without a semicolon substr takes the whole value. Only the first one divides, so the address
    // may contain more.
    if (value.substr(0, semicolon) != kSoapWizardForm)
        return false;
    OpenSoapWizard();
    ASOAPWizardWindow* wizard = sWizard;
    if (wizard == nullptr) {
        ReportLine(std::string("no dialog form ") + kSoapWizardForm);
        return true;
    }
    if (semicolon != std::string::npos)
        wizard->SetTypedURL(value.substr(semicolon + 1));
    // The wizard's window takes the process's events until it closes.
    while (sWizard != nullptr && VDialKQ::IsLive(wizard) && DialogsCanBeAnswered() && !QuitRequested) {
        RunModelessDialogIdle();
        TbEventRecord event{};
        // No event within the wait goes back to the top, so the idle work and the end conditions
        // are seen to regularly.
        if (!ProcessWaitIdleEvent(kEveryProcessEventMask, &event, 5))
            continue;
        if (IsSessionQuitEvent(event)) {
            // Set for the whole program, so the quit goes on after this loop has ended.
            QuitRequested = true;
            break;
        }
        (void)RouteEventToModelessDialog(event);   // the wizard's events; others have nobody to take them here
    }
    // The loop can also end with the window still open, as on a quit, and the window is then
    // closed here. After a cancel sWizard is null, and the block is passed over.
    if (sWizard != nullptr && VDialKQ::IsLive(wizard)) {
        sWizard = nullptr;
        sAnalyzer.reset();
        wizard->CloseModeless();
    }
    ReportOutputLine(std::string("dialog ") + kSoapWizardForm + " closed");
    return true;
}
