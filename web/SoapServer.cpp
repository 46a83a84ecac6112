/*
 * Answers a SOAP request inside a web process. HandleSoapRequest checks size, XML, settings and
 * URL, looks the method up in the registry, runs it through CallSoapMethod and turns the outcome
 * into a complete HTTP reply. Input entries become parameter cells or variables before the run,
 * and WriteSoapResponse reads the outputs back from the result cell and from variables afterwards.
 * Variables and LastLanguageError are thus shared with the method that runs, so binding, running,
 * checking for errors and writing the response must keep this order.
 */
#include "web/SoapServer.h"

#include "web/HTTPHeader.h"
#include "web/PublishedMethods.h"
#include "web/VWebContext.h"
#include "web/WebHelpers.h"

#include "app/shell/WebServerSettings.h"
#include "language/commands/ArrayArguments.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"
#include "language/xml/SoapValues.h"
#include "language/xml/XmlSoapCommands.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "xml/XmlLibrary.h"
#include "xml/soap/HttpClient.h"
#include "xml/soap/SoapMessageReader.h"
#include "xml/soap/SoapValueMapping.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The writers below print the SOAP-ENV, SOAP-ENC, xsd and xsi prefixes as fixed text, so both
// envelopes must declare these same prefixes. The Envelope element stays open here; the writer
// closes it.
const char kSoap12Envelope[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " SOAP-ENV:encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\">\n";
const char kSoap11Envelope[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<SOAP-ENV:Envelope SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";

// Serves element text, attribute values and element names alike, hence both kinds of quote. It
// runs before MacToUtf8, so bytes from 0x80 up must pass unchanged; the control test uses the
// unsigned value because a signed char would put them below 0x20.
std::string XmlEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Control characters other than tab and line ends have no place in XML.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                break;
            out.push_back(c);
            break;
        }
    }
    return out;
}

// A null request counts as SOAP 1.1, so a fault can be written before there is a parsed message.
bool IsSoap12(const SOAP_Handlers* request)
{
    return request != nullptr && request->Version() == 1;
}

// SOAP 1.1 calls the Sender Client and the Receiver Server. kSoapFaultReceiver and unknown kinds
// share the default branch.
const char* FaultName(int32_t kind, bool soap12)
{
    switch (kind) {
    case kSoapFaultVersionMismatch: return "VersionMismatch";
    case kSoapFaultMustUnderstand: return "MustUnderstand";
    case kSoapFaultSender: return soap12 ? "Sender" : "Client";
    default: return soap12 ? "Receiver" : "Server";
    }
}

// Builds the length-prefixed form that the variable calls take: "abc" becomes the byte 3 followed
// by abc. One byte holds the length, so count and copy are both cut at 255 to stay in step.
std::string Pascal(const std::string& text)
{
    std::string p(1, char(std::min<size_t>(text.size(), 255)));
    p.append(text.substr(0, 255));
    return p;
}

// Reads a process or interprocess variable by name into the cell (a
// shallow copy: the variable keeps what it owns); false when there is none.
bool ReadVariable(const std::string& name, ValueCell* cell)
{
    // Reset first, so that the cell is defined on the early refusals too: WriteSoapResponse goes
    // on to use it after a false.
    ResetCell(cell);
    if (name.empty() || name[0] == '$')
        return false;
    // "<>total" is looked up among the interprocess variables as "total"; the marker is not part
    // of the name passed on.
    const bool interprocess = name.rfind("<>", 0) == 0;
    const std::string pascal = Pascal(interprocess ? name.substr(2) : name);
    return GetVarRefValue(interprocess ? kInterprocessVariableKind : kProcessVariableKind,
        reinterpret_cast<const unsigned char*>(pascal.data()), cell, 0);
}

// Stores the cell into the variable, which takes it over.
bool WriteVariable(const std::string& name, ValueCell* cell)
{
    // After a false the cell still belongs to the caller, which has to clear it, as
    // SetArrayVariable and CallSoapMethod do.
    if (name.empty() || name[0] == '$')
        return false;
    const bool interprocess = name.rfind("<>", 0) == 0;
    const std::string pascal = Pascal(interprocess ? name.substr(2) : name);
    return SetVarRefValue(interprocess ? kInterprocessVariableKind : kProcessVariableKind,
        reinterpret_cast<const unsigned char*>(pascal.data()), cell, 0);
}

// Elements count from 1, so the index of the last one is also the count; a negative value reads as
// empty.
int32_t ArrayCount(const ValueCell* cell)
{
    return std::max<int32_t>(0, CellLong(cell, kCellArrayLastOffset));
}

// The element type a text of an array of that type is read as.
uint8_t ElementTypeOf(uint8_t arrayType)
{
    switch (arrayType) {
    case kCellRealArray: return kCellReal;
    case kCellIntegerArray:
    case kCellLongintArray: return kCellLongint;
    case kCellDateArray: return kCellDate;
    case kCellBooleanArray: return kCellBoolean;
    default: return kCellText;
    }
}

// A parameter's text into the cell, which keeps the type it has.
void SetFromParameter(const SoapValueEntry& entry, uint8_t type, ValueCell* cell)
{
    // The old content is released before the reset, because ResetCell just forgets what a cell
    // held.
    ClearValue(cell);
    ResetCell(cell);
    SetCellType(cell, type == 0 || type == kCellUndefined ? kCellText : type);
    std::string text = entry.value;
    // A BLOB parameter arrives as Base64. Text that does not decode is passed on as it came
    // instead of failing the request.
    if (type == kCellBlob) {
        std::string bytes;
        if (Base64Decode(text, &bytes))
            text = bytes;
    }
    SoapTextToValue(text, cell);
}

// The items of an array parameter become the array variable's elements,
// each converted to the array's element type. A variable that is no array
// yet takes the argument's declared array type. The items replace what the
// variable held: a pooled web process keeps its variables from one request
// to the next, and a list of an earlier call must not run into this one.
void SetArrayVariable(const std::string& variable, uint8_t declaredType, const SoapValueEntry& entry)
{
    // Only the type of this shallow copy is used. It must not be cleared, since its content still
    // belongs to the variable.
    ValueCell array;
    uint8_t type = ReadVariable(variable, &array) ? CellType(&array) : uint8_t(kCellUndefined);
    if (!IsPublishedArrayType(type))
        type = declaredType;
    if (!IsPublishedArrayType(type))
        return;
    // The new array is built aside and written at the end, so a failed declaration or element
    // leaves the variable with its old list.
    ValueCell fresh;
    ResetCell(&fresh);
    if (!DeclareArrayVariable(&fresh, type, int32_t(entry.items.size()), /*silent=*/true, 255, /*force=*/true))
        return;
    const uint8_t elementType = ElementTypeOf(type);
    for (size_t i = 0; i < entry.items.size(); ++i) {
        ValueCell element;
        ResetCell(&element);
        SetCellType(&element, elementType);
        SoapTextToValue(entry.items[i], &element);
        // Items count from 0 and array elements from 1, so items[0] goes to element 1. The
        // temporary element is released whether or not it was stored.
        const bool stored = StoreArrayElement(&fresh, int32_t(i + 1), &element);
        ClearValue(&element);
        if (!stored) {
            ClearValue(&fresh);
            return;
        }
    }
    if (!WriteVariable(variable, &fresh))
        ClearValue(&fresh);
}

// What CallSoapMethod hands back. ran tells that the method was started, not that it succeeded:
// errors inside it show in LastLanguageError. The result cell owns its content, so the holder must
// clear it once the response is written.
struct MethodRun {
    int16_t error = 0;          // the method's result code
    bool ran = false;
    ValueCell result;           // $0 after the run
    std::string resultText;
    uint8_t resultType = kCellUndefined;
};

// Runs the method of the cell with the request's parameters.
void CallSoapMethod(ProcInfoCell* cell, SOAP_Handlers* request, MethodRun* run)
{
    // Done before the first return, because HandleSoapRequest clears the result even when the
    // method never ran.
    ResetCell(&run->result);
    const int16_t id = cell->MethodId();
    const int16_t parameters = cell->MaxInputIndex();
    int16_t lineCount = 0;
    // Once loaded, the code must be given back through ReleaseMethodCode with the same id and line
    // count, on the out-of-memory exit as well as after the run.
    Handle code = LoadMethodCode(id, &lineCount);
    if (code == nullptr) {
        run->error = -43;
        return;
    }
    // Cell 0 is for the result and cells 1 up to MaxInputIndex for the parameters, so 3 parameters
    // need 4 cells.
    OwnedHandle block(TbNewHandleClear((parameters + 1) * kValueCellSize));
    if (!block) {
        ReleaseMethodCode(id, code, lineCount);
        run->error = -108;
        return;
    }
    // A parameter that the request leaves out reaches the method as one of these reset cells.
    for (int32_t i = 0; i <= parameters; ++i)
        ResetCell(reinterpret_cast<ValueCell*>(*block.Get()) + i);
    // Entries are matched by name, so their order in the request does not matter, and names the
    // method does not declare are ignored.
    for (int32_t e = 0; e < request->CountEntries(); ++e) {
        const SoapValueEntry& entry = request->EntryAt(e);
        ProcInfoArgument* argument = cell->FindInputArgument(entry.name);
        if (argument == nullptr)
            continue;
        // A scalar sent for an array argument is skipped, not turned into a list of one.
        if (!entry.isArray) {
            if (IsPublishedArrayType(argument->Type()))
                continue;
            // The sign of the index tells where the value goes: above 0 is a cell of the block,
            // below 0 a variable named by the argument. Index 0 is the result and takes no input.
            if (argument->Index() > 0) {
                auto* cells = reinterpret_cast<ValueCell*>(*block.Get());
                SetFromParameter(entry, argument->Type(), &cells[argument->Index()]);
            } else if (argument->Index() < 0) {
                // The variable keeps its type; one that does not exist yet
                // takes the declared one.
                ValueCell value;
                const bool found = ReadVariable(argument->GetVariableText(), &value);
                const uint8_t type = !found || CellType(&value) == kCellUndefined ? argument->Type() : CellType(&value);
                // Until here the cell is a shallow copy of the variable. Resetting it drops that
                // copy without releasing it; otherwise the ClearValue in SetFromParameter would
                // free content the variable still owns.
                ResetCell(&value);
                SetFromParameter(entry, type, &value);
                if (!WriteVariable(argument->GetVariableText(), &value))
                    ClearValue(&value);
            }
            continue;
        }
        // Array parameters reach array variables only.
        if (argument->Index() < 0)
            SetArrayVariable(argument->GetVariableText(), argument->Type(), entry);
    }
    // Cleared right before the run, so that an error found afterwards is not left over from
    // earlier work.
    LastLanguageError = 0;
    RunMethodOrFormula(code, lineCount, parameters, block.Get(), id);
    ReleaseMethodCode(id, code, lineCount);
    run->ran = true;
    // The address is taken from the handle again instead of being kept from before the run, as a
    // handle's block may move in between.
    auto* cells = reinterpret_cast<ValueCell*>(*block.Get());
    run->resultType = CellType(&cells[0]);
    // The result moves by a byte copy, and cell 0 is then reset so that run->result is its one
    // owner. The parameter cells are released here, the block itself by its OwnedHandle.
    std::memcpy(&run->result, &cells[0], sizeof run->result);
    ResetCell(&cells[0]);
    for (int32_t i = 1; i <= parameters; ++i)
        ClearValue(&cells[i]);
}

std::string LanguageErrorText(int16_t code)
{
    // text is length-prefixed: text[0] is the length and the characters start at text[1]. As the
    // buffer is zeroed, a code for which nothing is written falls to the numbered message, such as
    // "Error 54."
    unsigned char text[256] = {};
    ErrorCodeText(code, text);
    if (text[0] == 0)
        return "Error " + std::to_string(code) + ".";
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The status line and the reply headers, then the body.
std::string WriteReplyHead(int32_t status, const std::string& body, const std::string& realm)
{
    // The body must already be in its final encoding, because Content-Length counts its bytes. An
    // accented Mac character takes at least two bytes in UTF-8, so a size taken before MacToUtf8
    // would be too small.
    std::string head;
    WriteReplyStatusLine(&head, kHttpVersion11, status, nullptr);
    head += WriteReplyHeaders(status, int64_t(body.size()), realm);
    return head + body;
}

// Document style repeats one element name, while RPC style numbers them: two elements become item1
// and item2. An empty array writes nothing.
void WriteSoapArrayItems(const ValueCell* array, bool document, std::string* out)
{
    const int32_t count = ArrayCount(array);
    for (int32_t i = 1; i <= count; ++i) {
        const std::string text = XmlEscaped(ArrayElementToSoapText(array, i));
        if (document) {
            *out += "<ns1:item>" + text + "</ns1:item>\n";
        } else {
            const std::string name = "item" + std::to_string(i);
            *out += "<" + name + ">" + text + "</" + name + ">\n";
        }
    }
}

// Reads each output where the method left it: argument 0 from run.result, the others from their
// variables. It has to run before the result is cleared or other code changes those variables.
std::string WriteSoapResponse(SOAP_Handlers* request, ProcInfoCell* cell, MethodRun& run, bool document)
{
    std::string body = IsSoap12(request) ? kSoap12Envelope : kSoap11Envelope;
    // RPC arrays are collected apart: the wrapper holds just a reference to each, and the arrays
    // themselves follow its end tag.
    std::string arrays;
    body += "<SOAP-ENV:Body>\n";
    const bool prefixed = !request->ResponseNamespace().empty();
    const std::string method = XmlEscaped(cell->Name());
    body += std::string(prefixed ? "<ns1:" : "<") + method + "Response";
    if (prefixed)
        body += " xmlns:ns1=\"" + XmlEscaped(request->ResponseNamespace()) + "\"";
    body += ">\n";
    bool hasResult = cell->FindArgumentByIndex(0) != nullptr;
    bool resultNamed = false;
    int32_t arrayNumber = 0;
    for (int32_t a = 0; a < cell->CountArguments(); ++a) {
        ProcInfoArgument* argument = cell->ArgumentAt(a);
        // Direction 1 marks the outputs; other arguments are passed over.
        if (argument->Direction() != 1)
            continue;
        std::string name = argument->GetName();
        if (name.empty())
            name = "res1";
        name = XmlEscaped(name);
        // A shallow copy of the variable, so it is not cleared at the end of the loop; converted
        // owns its value and is.
        ValueCell read;
        ResetCell(&read);
        const ValueCell* value = &run.result;
        if (argument->Index() != 0) {
            (void)ReadVariable(argument->GetVariableText(), &read);   // a missing variable reads as undefined
            value = &read;
        }
        // A scalar of another type than the one declared (a number the
        // method computed as a real for a longint result) is sent as the
        // declared type.
        ValueCell converted;
        ResetCell(&converted);
        const uint8_t declared = argument->Type();
        // The conversion goes through the value's SOAP text and the same reader as incoming
        // parameters. Arrays, undefined values and declared types outside this list, BLOB among
        // them, are sent as they are.
        if (!IsArrayCellType(CellType(value)) && CellType(value) != kCellUndefined && CellType(value) != declared
            && (declared == kCellReal || declared == kCellText || declared == kCellDate || declared == kCellBoolean
                || declared == kCellInteger || declared == kCellLongint || declared == kCellTime)) {
            SetCellType(&converted, declared);
            SoapTextToValue(ValueToSoapText(value), &converted);
            value = &converted;
        }
        const uint8_t type = CellType(value);
        if (IsArrayCellType(type)) {
            ++arrayNumber;
            if (document) {
                body += "\t<ns1:" + name + ">";
                WriteSoapArrayItems(value, true, &body);
                body += "\t</ns1:" + name + ">";
            } else {
                // Reference and id must carry the same number: the first array is #ref-1 here and
                // ref-1 in the collected part. Three items of a type without an XSD name are
                // announced as xsd:string[3].
                body += "\t<" + name + " href=\"#ref-" + std::to_string(arrayNumber) + "\"/>";
                const char* item = XsdTypeName(type, 0);
                arrays += "<SOAP-ENC:Array id=\"ref-" + std::to_string(arrayNumber) + "\" SOAP-ENC:arrayType=\"xsd:"
                    + std::string(item != nullptr ? item : "string") + "[" + std::to_string(ArrayCount(value)) + "]\">";
                WriteSoapArrayItems(value, false, &arrays);
                arrays += "</SOAP-ENC:Array>";
            }
        } else {
            // SOAP 1.2 RPC names the return value in rpc:result, written at most once. Argument 0
            // is named if it is declared, otherwise the first scalar output: of an array followed
            // by two numbers, the first number.
            if (IsSoap12(request) && !document && !resultNamed && (argument->Index() == 0 || !hasResult)) {
                body += "\t<rpc:result xmlns:rpc=\"http://www.w3.org/2003/05/soap-rpc\">" + name + "</rpc:result>\n";
                resultNamed = true;
            }
            if (document)
                body += "\t<ns1:" + name + ">";
            else
                body += "\t<" + name + " xsi:type=\"xsd:" + SoapXsdTypeName(type, argument->Type()) + "\">";
            // An undefined value gives an empty element. Base64 uses no character that XML
            // reserves, so that branch needs no escaping.
            if (type != kCellUndefined) {
                const std::string text = ValueToSoapText(value);
                if (type == kCellBlob && argument->Type() != kCellText)
                    body += Base64Encode(text);
                else
                    body += XmlEscaped(text);
            }
            body += std::string(document ? "</ns1:" : "</") + name + ">\n";
        }
        ClearValue(&converted);
    }
    body += std::string(prefixed ? "</ns1:" : "</") + method + "Response>\n";
    body += arrays;
    body += "</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>";
    return body;
}

} // namespace

const char* SoapXsdTypeName(uint8_t valueType, uint8_t declaredType)
{
    if (valueType == kCellBlob && declaredType == kCellText)
        return "string";
    const char* name = XsdTypeName(valueType, 0);
    return name != nullptr ? name : "string";
}

bool IsSoapRequestURL(const std::string& url)
{
    // The text must stand at position 0: /KQSOAP/DOC passes, /app/KQSOAP does not.
    return FindText("/KQSOAP", url) == 0;
}

std::string WriteReplyHeaders(int32_t status, int64_t contentLength, const std::string& realm)
{
    std::string out = GetServerName(true) + "\r\n";
    out += "Date: " + FormatHTTPDate(int64_t(std::time(nullptr))) + "\r\n";
    if (status == 401)
        out += "WWW-Authenticate: Basic realm=\"" + realm + "\"\r\n";
    // An empty body gets neither a length nor a type.
    if (contentLength > 0) {
        out += "Content-Length: " + std::to_string(contentLength) + "\r\n";
        out += "Content-type: text/xml; charset=utf-8\r\n";
    }
    // The second line end is the empty line that closes the head, so the body must follow directly
    // and further fields belong above this.
    out += "Connection: close\r\n\r\n";
    return out;
}

std::string WriteSoapFault(const SOAP_Handlers* request, int32_t kind, const std::string& message)
{
    const bool soap12 = IsSoap12(request);
    // Callers pass plain text, which is escaped here; an empty message is replaced so that the
    // fault still states a reason.
    const std::string text = message.empty() ? "Undefined error." : XmlEscaped(message);
    std::string body = soap12 ? kSoap12Envelope : kSoap11Envelope;
    body += "<SOAP-ENV:Body>\n\t<SOAP-ENV:Fault>\n";
    if (soap12) {
        body += "\t\t<SOAP-ENV:Code>\n\t\t\t<SOAP-ENV:Value>SOAP-ENV:" + std::string(FaultName(kind, true))
            + "</SOAP-ENV:Value>\n\t\t</SOAP-ENV:Code>\n";
        body += "\t\t<SOAP-ENV:Reason>" + text + "</SOAP-ENV:Reason>\n";
    } else {
        body += "\t\t<faultcode>SOAP-ENV:" + std::string(FaultName(kind, false)) + "</faultcode>\n";
        body += "\t\t<faultstring>" + text + "</faultstring>\n";
    }
    body += "\t</SOAP-ENV:Fault>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>";
    // Converted once the body is complete; the tags are ASCII and come through unchanged.
    return WriteReplyHead(500, MacToUtf8(body), "");
}

std::string HandleSoapRequest(VWebContext& context, const std::string& body, int16_t readError,
    const WebServerSettings& settings)
{
    // The SOAP version is unknown until the message is parsed, so these early faults pass no
    // request and go out as SOAP 1.1.
    if (readError != 0)
        return WriteSoapFault(nullptr, kSoapFaultReceiver, "Connection Problem.");
    const int64_t length = context.RequestContentLength();
    // The limit itself is refused: with a maximum of 1000, a declared length of 999 passes and
    // 1000 does not.
    if (length >= settings.requestMaximum)
        return WriteSoapFault(nullptr, kSoapFaultSender, "Request too big. Processing denied.");
    // VWebContext keeps -1 for a missing or unreadable Content-Length, so such a request ends here
    // even if a body was read.
    if (length <= 0 || body.empty())
        return WriteSoapFault(nullptr, kSoapFaultSender, "No XML was provided.");
    std::unique_ptr<SOAP_Handlers> request = ParseSoapMessage(body.data(), body.size());
    if (request == nullptr)
        return WriteSoapFault(nullptr, kSoapFaultReceiver, "Out Of Memory.");
    if (request->ErrorState() == SOAP_Handlers::kNotWellFormed)
        return WriteSoapFault(nullptr, kSoapFaultSender, request->ErrorText());
    if (!XmlLibraryInitialize())
        return WriteSoapFault(request.get(), kSoapFaultReceiver, "Xerces dll not loaded.");
    if (!settings.soapAllowed)
        return WriteSoapFault(request.get(), kSoapFaultReceiver, "SOAP is not activated on this Server.");
    const std::string url = context.URL();
    if (url.empty())
        return WriteSoapFault(request.get(), kSoapFaultSender, "Bad Url.");
    if (!IsSoapRequestURL(url))
        return WriteSoapFault(request.get(), kSoapFaultSender, "SOAP Urls must start with /KQSOAP");

    // The method.
    const std::string method = request->ResponseName();
    if (method.empty())
        return WriteSoapFault(request.get(), kSoapFaultSender, "Bad Request.");
    ProcInfoCell* cell = PublishedMethodRegistry != nullptr ? PublishedMethodRegistry->FindCellByName(method) : nullptr;
    if (cell == nullptr)
        return WriteSoapFault(request.get(), kSoapFaultSender, "No such function is published on this server.");
    std::string action;
    (void)context.GetRequestHeaderValue("SOAPAction", &action);   // none: an empty action
    // The process is given a raw pointer to a message that this function owns. A return added
    // between here and the matching call at the end would leave that pointer behind after the
    // message is destroyed.
    SetProcessSoapRequest(request.get(), cell->Name(), action);
    MethodRun run;
    CallSoapMethod(cell, request.get(), &run);
    std::string reply;
    // The order of the tests sets the precedence: a method that did not start, a language error, a
    // fault text set on the request, then the normal response. A language error therefore hides a
    // fault text from the same run.
    if (!run.ran) {
        reply = WriteSoapFault(request.get(), kSoapFaultReceiver, "A problem occurred while calling the remote method.");
    } else if (LastLanguageError != 0) {
        const int16_t error = LastLanguageError;
        LastLanguageError = 0;
        reply = WriteSoapFault(request.get(), kSoapFaultReceiver, LanguageErrorText(error));
    } else if (!request->GetFaultText().empty()) {
        reply = WriteSoapFault(request.get(), request->GetFaultKind(), request->GetFaultText());
    } else {
        // The URL chooses the style of the response alone; parameters are bound the same way for
        // both styles.
        const bool document = FindText("/KQSOAP/DOC", url) == 0;
        reply = WriteReplyHead(200, MacToUtf8(WriteSoapResponse(request.get(), cell, run, document)), "");
    }
    // Has to wait until the reply is built, since the response is written from this cell.
    ClearValue(&run.result);
    SetProcessSoapRequest(nullptr, "", "");
    return reply;
}
