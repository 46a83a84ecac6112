/*
 * Sends one SOAP request over HTTP and hands the reply's values back to variables or parameters of
 * the running method. Arguments collect in fArguments until Call writes them into an envelope,
 * sends it and sorts the reply into results, a raw body block, a fault or an error. GetResult then
 * converts a stored result into the type of its target, and GetInfo reports the last error, HTTP
 * status and fault. The mode given to Call is kept, because GetResult reads the reply according to
 * it. Credentials, headers and arguments must be set again before each Call.
 */
#include "language/xml/SoapClient.h"

#include "language/xml/SoapValues.h"
#include "language/xml/XmlDocumentRegistry.h"

#include "xml/soap/HttpClient.h"
#include "xml/soap/SoapMessageReader.h"
#include "xml/soap/SoapValueMapping.h"
#include "xml/XmlLibrary.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ServiceErrorReporters.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include <cctype>
#include <cstring>

namespace {

// Compared with the first byte of the argument's record when AddArgument accepts a variable.
constexpr uint8_t kVariableToken = 9;
// A parameter of the running method ($1, $2...): the method's own table
// of locals, reached by number rather than through the variable sets.
constexpr uint8_t kParameterToken = 13;
// The result of Send that selects the message kItemNoAddress in place of kItemNotSent.
constexpr int16_t kNoAddressError = -10021;

// Items of the SOAP client's messages (string list 94).
constexpr int16_t kItemArrayToLocal = 1;
// Used when a target's type can't take the result, when a parameter number is out of range and
// when an array can't be built.
constexpr int16_t kItemCannotAssign = 2;
constexpr int16_t kItemNoResult = 3;
constexpr int16_t kItemBadName = 4;
constexpr int16_t kItemNotSent = 5;
// Reported for the statuses 301 to 399, with the Location header as its extra text.
constexpr int16_t kItemMoved = 6;
constexpr int16_t kItemBadStatus = 7;
constexpr int16_t kItemFault = 8;
constexpr int16_t kItemBadReply = 9;
constexpr int16_t kItemNoAddress = 10;
constexpr int16_t kItemNoType = 11;

// The cell of the running method's parameter that the reference record
// names ($0 the method's result), null when the record is no parameter or
// its number lies outside the method's parameters.
ValueCell* ParameterCellOf(const CommandFrame* frame, const uint8_t* record)
{
    // The kind of token is checked first, because the bytes at the name offset are read as a
    // number only for a parameter.
    if (record == nullptr || !IsReferenceArg(record) || record[kArgTokenKindOffset] != kParameterToken)
        return nullptr;
    int16_t k = 0;
    // Copied byte by byte, since the record gives no promise of alignment for an int16_t.
    std::memcpy(&k, record + kArgVariableNameOffset, sizeof k);
    MethodFrame* call = frame->callFrame != nullptr ? frame->callFrame : CurrentMethodFrame;
    // Cell 0 is the method's result, so k may equal parameterCount: with three parameters, 0 to 3
    // are accepted.
    if (call == nullptr || call->parameterCells == nullptr || k < 0 || k > call->parameterCount)
        return nullptr;
    // The count alone isn't relied on; the handle must really hold k + 1 cells. For k = 3 that is
    // four times the size of a ValueCell.
    if (TbGetHandleSize(call->parameterCells) < int32_t((k + 1) * int32_t(sizeof(ValueCell))))
        return nullptr;
    // The pointer leads into the handle's block, not to a copy, so writing through it changes the
    // parameter itself. It holds only as long as that block stays where it is.
    return reinterpret_cast<ValueCell*>(*call->parameterCells) + k;
}

// Also true for a parameter number outside the method's table. Together with a null from
// ParameterCellOf, this tells a missing parameter from an ordinary variable.
bool IsParameterRecord(const uint8_t* record)
{
    return record != nullptr && IsReferenceArg(record) && record[kArgTokenKindOffset] == kParameterToken;
}

// The name becomes an element's tag, so it can't be empty, contain a space or start with a digit:
// "item2" passes, "2item" doesn't. Other characters aren't checked here.
bool IsValidName(const std::string& name)
{
    return !name.empty() && name.find(' ') == std::string::npos
        && !std::isdigit(static_cast<unsigned char>(name[0]));
}

// The envelope's escaping: markup characters as references, a tab as a
// numeric one, other control bytes dropped.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\t': out += "&#009;"; break;
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            // Line feed and carriage return are kept. The test uses the unsigned byte, because a
            // Mac character above 127 could be negative as a char and would then be dropped as a
            // control byte.
            if (byte < 32 && c != '\n' && c != '\r')
                break;
            out += c;
        }
    }
    return out;
}

// The envelope has its own declaration, and XML allows one only at the very start. Text up to the
// declaration's closing bracket is cut, so <?xml version="1.0"?><a/> becomes <a/>. Without a
// declaration the text comes back unchanged; a declaration that is never closed leaves an empty
// text.
std::string SkipDeclaration(const std::string& xml)
{
    const size_t declaration = xml.find("<?xml");
    if (declaration == std::string::npos)
        return xml;
    const size_t end = xml.find('>', declaration);
    return end == std::string::npos ? std::string() : xml.substr(end + 1);
}

// The element an element reference names, written as UTF-8 without its
// declaration; false when the reference names no element.
bool SerializeReferencedElement(const std::string& reference, std::string* out)
{
    // Another length can't be an element reference. WriteEnvelope relies on this refusal to treat
    // ordinary argument text as XML.
    if (reference.size() != 16)
        return false;
    uint32_t documentKey = 0;
    uint32_t nodeKey = 0;
    ParseElementReference(reference, &documentKey, &nodeKey);
    // The first key finds the document in the shared registry and the second finds the node inside
    // it. An unknown document gives a null node, and so false.
    XmlDomDocument* document = XmlDocumentRegistry::Shared().Find(documentKey);
    xercesc::DOMNode* node = document != nullptr ? document->NodeOfKey(nodeKey) : nullptr;
    if (node == nullptr || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return false;
    try {
        xercesc::DOMImplementation* implementation = xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
        xercesc::DOMLSSerializer* writer = implementation->createLSSerializer();
        xercesc::DOMLSOutput* output = implementation->createLSOutput();
        xercesc::MemBufFormatTarget target(1023);
        // Must be UTF-8: EnvelopeWriter::Raw adds these bytes to the pool without converting them.
        output->setEncoding(u"UTF-8");
        output->setByteStream(&target);
        writer->write(node, output);
        *out = SkipDeclaration(std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen()));
        output->release();
        writer->release();
    } catch (...) {
        return false;
    }
    return true;
}

// Builds an envelope: Mac text collected and converted at the end, XML
// and Base64 in UTF-8 as they are.
class EnvelopeWriter {
public:
    explicit EnvelopeWriter(Net_BufferPool* pool) : fPool(pool) {}
    // The last text reaches the pool here, so the writer must be gone before the pool is converted
    // or measured. WriteEnvelope ensures this by holding it as a local, on its early return as
    // well.
    ~EnvelopeWriter() { Flush(); }
    EnvelopeWriter(const EnvelopeWriter&) = delete;
    EnvelopeWriter& operator=(const EnvelopeWriter&) = delete;

    EnvelopeWriter& operator<<(const std::string& mac)
    {
        fText += mac;
        return *this;
    }
    void Raw(const std::string& utf8)
    {
        // Pending text goes into the pool first; otherwise the raw block would land ahead of the
        // tags written before it.
        Flush();
        fPool->AddBlock(utf8.data(), utf8.size(), Net_BufferPool::kRawBytes);
    }
    void Flush()
    {
        if (!fText.empty())
            fPool->AddBlock(fText.data(), fText.size(), Net_BufferPool::kMacText);
        fText.clear();
    }

private:
    // Not owned; the pool must outlive the writer, whose destructor still adds to it.
    Net_BufferPool* fPool;
    std::string fText;
};

// The leading space lets the result follow a tag name or another attribute directly.
std::string Attribute(const std::string& name, const std::string& value)
{
    return " " + name + "=\"" + value + "\"";
}

// The kind of the temporary cell that AssignArray fills for each item. Integer arrays go through a
// longint, and kinds not listed go through a text.
uint8_t ElementKindOfArray(uint8_t arrayKind)
{
    switch (arrayKind) {
    case kCellRealArray: return kCellReal;
    case kCellIntegerArray:
    case kCellLongintArray: return kCellLongint;
    case kCellDateArray: return kCellDate;
    case kCellBooleanArray: return kCellBoolean;
    default: return kCellText;
    }
}

// Picks the type of a new array from the reply's entry. A kind outside the list, a single value's
// kind included, gives a text array.
uint8_t ArrayKindOfEntry(uint8_t kind)
{
    switch (kind) {
    case kCellRealArray:
    case kCellIntegerArray:
    case kCellLongintArray:
    case kCellDateArray:
    case kCellBooleanArray:
    case kCellStringArray:
        return kind;
    default:
        return kCellTextArray;
    }
}

} // namespace

// Clears the error state only. The results, the fault and the HTTP status stay, which is why
// GetResult can begin with it and still find the reply of the last Call.
void SoapClient::Reset()
{
    SetOKStatus(1);
    fErrorCode = 0;
    fErrorText.clear();
}

void SoapClient::SetError(int16_t code, int16_t item, const std::string& extra)
{
    SetOKStatus(0);
    fErrorCode = code;
    OwnedHandle text(TbNewHandle(0));
    // The reporter may put the full message into the handle. If it leaves the handle empty, the
    // extra text itself becomes the error text.
    ReportSoapClientError(item, code, extra.data(), int32_t(extra.size()), text.Get());
    if (text && TbGetHandleSize(text.Get()) > 0)
        fErrorText.assign(*text.Get(), size_t(TbGetHandleSize(text.Get())));
    else
        fErrorText = extra;
}

// Takes the argument's value at the time of the call, as text, so later changes to the variable
// don't reach the request. Returns 0 when the argument was added and 1 when it was refused.
int16_t SoapClient::AddArgument(const std::string& name, const CommandFrame* frame, int16_t n, const char* typeName)
{
    Reset();
    // An empty name is let through, since modes 1 and 3 write no argument names. A bad name also
    // drops the arguments collected so far, so a partial list can't be sent.
    if (!name.empty() && !IsValidName(name)) {
        SetError(kSoapErrValue, kItemBadName);
        fArguments.clear();
        return 1;
    }
    const uint8_t* record = ArgRecord(frame, n);
    const ValueCell* parameter = ParameterCellOf(frame, record);
    if (parameter == nullptr) {
        if (record == nullptr || !IsReferenceArg(record) || record[0] != kVariableToken)
            return 1;
        if (GetVarArg(frame, n) == nullptr)
            return 1;
    }
    // A parameter is read in place from the method's table. A variable has been loaded by
    // GetVarArg into the shared cell that VariableValueCell returns.
    const ValueCell* value = parameter != nullptr ? parameter : VariableValueCell();
    Entry entry;
    entry.name = name;
    entry.kind = CellType(value);
    if (typeName != nullptr) {
        entry.typeName = typeName;
        entry.hasTypeName = true;
    }
    if (entry.kind >= kCellArrayOfArrays && entry.kind <= kCellBooleanArray) {
        entry.isArray = true;
        // Elements are numbered from 1 here and element 0 isn't sent. A last index of 3 gives
        // three items, and 0 gives an array entry with no items.
        const int32_t last = ArrayLastIndex(value);
        for (int32_t i = 1; i <= last; ++i)
            entry.items.push_back(ArrayElementToSoapText(value, i));
    } else {
        entry.value = ValueToSoapText(value);
        entry.hasValue = true;
    }
    // Only the variable path loaded a value, so only that path releases one. This comes after the
    // conversion to text, which still reads the cell.
    if (parameter == nullptr)
        ReleaseVariableValue(false);
    fArguments.push_back(std::move(entry));
    return 0;
}

// Modes 1 and 3 take the arguments themselves as the XML of the body; modes 0 and 2 wrap them in
// an element named after the method. It returns nothing, so an argument without a type is reported
// through SetError, and Call checks fErrorCode before sending.
void SoapClient::WriteEnvelope(Net_BufferPool* pool, const std::string& method, const std::string& nameSpace,
    int32_t mode)
{
    EnvelopeWriter out(pool);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope";
    if (!IsSoap12()) {
        out << Attribute("SOAP-ENV:encodingStyle", SoapNamespaceUri(0, 1))
            << Attribute("xmlns:SOAP-ENV", SoapNamespaceUri(0, 0)) << Attribute("xmlns:SOAP-ENC", SoapNamespaceUri(0, 1))
            << Attribute("xmlns:xsd", kXsdNamespace2001) << Attribute("xmlns:xsi", kXsiNamespace2001);
    } else {
        out << Attribute("xmlns:SOAP-ENV", SoapNamespaceUri(1, 0)) << Attribute("xmlns:SOAP-ENC", SoapNamespaceUri(1, 1))
            << Attribute("xmlns:xsd", kXsdNamespace2001) << Attribute("xmlns:xsi", kXsiNamespace2001)
            << Attribute("SOAP-ENV:encodingStyle", SoapNamespaceUri(1, 1));
    }
    out << ">\n";
    if (!fHeaders.empty()) {
        out << "<SOAP-ENV:Header>\n";
        for (const std::string& reference : fHeaders) {
            std::string element;
            // A reference that names no element is left out, and the other headers are still
            // written.
            if (SerializeReferencedElement(reference, &element))
                out.Raw(element);
        }
        out << "</SOAP-ENV:Header>\n";
    }
    out << "<SOAP-ENV:Body>\n";
    if (mode == 1 || mode == 3) {
        for (const Entry& argument : fArguments) {
            std::string element;
            // An element reference is replaced by its element. Any other text goes in unescaped,
            // because it is meant to be markup already. Arrays are left out in these modes.
            if (!argument.isArray && SerializeReferencedElement(argument.value, &element))
                out.Raw(element);
            else if (!argument.isArray)
                out << SkipDeclaration(argument.value);
        }
        out << "</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>";
        return;
    }
    // The method's element carries the caller's namespace under the prefix mns; the closing tag
    // must repeat the same escaped name.
    out << "<mns:" << Escape(method) << Attribute("xmlns:mns", Escape(nameSpace)) << ">\n";
    for (const Entry& argument : fArguments) {
        const char* known = XsdTypeName(argument.kind, 1);
        // A type name given with the argument wins over the one derived from the value's kind.
        // With neither, the type stays empty and the error set next keeps the envelope from being
        // sent.
        const std::string type = argument.hasTypeName ? argument.typeName : known != nullptr ? known : "";
        if (!argument.hasTypeName && known == nullptr)
            SetError(kSoapErrValue, kItemNoType);
        const std::string name = Escape(argument.name);
        if (!argument.isArray) {
            out << "<" << name << Attribute("xsi:type", "xsd:" + type) << ">";
            // Base64 is plain ASCII, so it can skip both the escaping and the conversion from Mac
            // text.
            if (argument.kind == kCellBlob)
                out.Raw(Base64Encode(argument.value));
            else
                out << Escape(argument.value);
            out << "</" << name << ">\n";
            continue;
        }
        const std::string count = std::to_string(argument.items.size());
        // SOAP 1.2 gives type and count in two attributes, SOAP 1.1 in one: three strings give
        // arrayType="xsd:string[3]".
        if (fVersion == 1)
            out << "<" << name << Attribute("SOAP-ENC:itemType", "xsd:" + type)
                << Attribute("SOAP-ENC:arraySize", count) << ">\n";
        else
            out << "<" << name << Attribute("SOAP-ENC:arrayType", "xsd:" + type + "[" + count + "]") << ">\n";
        for (size_t i = 0; i < argument.items.size(); ++i) {
            // SOAP 1.2 items share one name, while 1.1 items are numbered from 0, so three items
            // become item0, item1 and item2.
            const std::string item = fVersion == 1 ? "item" : "item" + std::to_string(i);
            out << "\t<" << item << ">" << Escape(argument.items[i]) << "</" << item << ">\n";
        }
        out << "</" << name << ">\n";
    }
    out << "</mns:" << Escape(method) << ">\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>";
}

// Returns 0 when the call brought a usable reply and 1 otherwise, with the reason in the error
// code and text. What the last call left in the status, fault and results is cleared first, so a
// refused method name doesn't leave old results to be read.
int16_t SoapClient::Call(const std::string& url, const std::string& action, const std::string& method,
    const std::string& nameSpace, int32_t mode)
{
    Reset();
    // Modes 1 and 3 send the arguments as ready XML; modes 2 and 3 keep the reply's body as one
    // block. Mode 3 does both, and a value outside 1 to 3 counts as 0, typed values both ways.
    fMode = mode >= 1 && mode <= 3 ? mode : 0;
    fHttpStatus = 0;
    fFaultString.clear();
    fHasFault = false;
    fFaultKind = 0;
    fResults.clear();
    int16_t result = 1;
    if (!IsValidName(method)) {
        SetError(kSoapErrValue, kItemBadName);
    } else {
        std::string contentType = "text/xml; charset=utf-8";
        // SOAP 1.2 carries the action inside the content type, while 1.1 sends it in a quoted
        // header of its own. The action urn:x becomes "application/soap+xml; action=urn:x" in 1.2.
        if (IsSoap12())
            contentType = action.empty() ? "application/soap+xml" : "application/soap+xml; action=" + action;
        // Declared before http, so it is destroyed after it; http is given a pointer to this pool.
        Net_BufferPool pool;
        pool.AddBuffer(Net_BufferPool::kRawBytes);
        HTTP http(MacToUtf8(url), false, MacToUtf8(contentType).c_str(), true, false, true);
        WriteEnvelope(&pool, method, nameSpace, fMode);
        if (!IsSoap12())
            http.AddHeader("SoapAction", "\"" + MacToUtf8(action) + "\"");
        if (fHasUser)
            (void)http.SetBasicAuthorization(MacToUtf8(fUser).c_str(), MacToUtf8(fPassword).c_str());   // a user is set: always 0
        // Must come before TotalSize is read for the request head: a Mac character above 127 takes
        // more than one byte in UTF-8, so the length would otherwise be too small.
        pool.ConvertTextToUtf8();
        http.SetBodyPool(&pool);
        http.SetTimeout(fTimeout);
        http.WriteRequestHead(HTTP::kPost, pool.TotalSize());
        // Send is skipped if writing the envelope reported an error. The 1 only fills the
        // variable, since the next test looks at fErrorCode first and keeps the error already set.
        const int16_t sent = fErrorCode == 0 ? http.Send() : int16_t(1);
        if (fErrorCode != 0) {
            // an argument without a type: reported, nothing sent
        } else if (sent != 0) {
            SetError(kSoapErrNetwork, sent == kNoAddressError ? kItemNoAddress : kItemNotSent, http.Host());
        } else if (!http.HasResponseBody()) {
            fHttpStatus = http.GetStatusCode();
            result = 0;
        } else {
            fHttpStatus = http.GetStatusCode();
            const std::string& body = http.ResponseBody();
            // Status 500 is parsed along with 200, because SOAP servers send their faults with it.
            if (fHttpStatus == 200 || fHttpStatus == 500) {
                std::unique_ptr<SOAP_Handlers> reader = ParseSoapMessage(body.data(), body.size());
                const bool fault = reader->HasFaultText() || reader->FaultKind() != 0;
                // A fault counts even under status 200. Status 500 without a fault text is
                // reported as a bad status with the body as its text, whether or not the body is
                // well formed.
                if (fHttpStatus == 500 || fault) {
                    if (reader->ErrorState() == SOAP_Handlers::kNotWellFormed) {
                        SetError(kSoapErrStatus, kItemBadStatus, Utf8ToMac(body));
                    } else if (fault && reader->HasFaultText()) {
                        // The block modes keep the body of a fault too: GetResult hands it over in
                        // modes 2 and 3, although Call itself fails.
                        if (fMode >= 2)
                            fHasResultBlock = ExtractSoapBody(body.data(), body.size(), &fResultBlock);
                        fFaultKind = reader->FaultKind();
                        fFaultString = reader->FaultText();
                        fHasFault = true;
                        SetError(kSoapErrFault, kItemFault, fFaultString);
                    } else {
                        SetError(kSoapErrStatus, kItemBadStatus, Utf8ToMac(body));
                    }
                } else if (reader->ErrorState() == SOAP_Handlers::kNotWellFormed) {
                    SetError(kSoapErrReply, kItemBadReply, reader->ErrorText());
                } else if (fMode >= 2) {
                    fHasResultBlock = ExtractSoapBody(body.data(), body.size(), &fResultBlock);
                    result = 0;
                } else if (reader->ErrorState() == SOAP_Handlers::kUnsupported) {
                    SetError(kSoapErrReply, kItemBadReply, reader->ErrorText());
                } else {
                    for (int32_t i = 0; i < reader->CountEntries(); ++i) {
                        const SoapValueEntry& value = reader->EntryAt(i);
                        Entry entry;
                        entry.name = value.name;
                        entry.kind = value.kind;
                        entry.isArray = value.isArray;
                        // An array counts as having a value even with no items; GetResult would
                        // otherwise report an empty array as a missing result.
                        entry.hasValue = value.hasValue || value.isArray;
                        entry.value = value.value;
                        entry.items = value.items;
                        fResults.push_back(std::move(entry));
                    }
                    result = 0;
                }
            } else if (fHttpStatus >= 301 && fHttpStatus <= 399) {
                std::string location;
                (void)http.GetHeaderValue("Location", &location);   // absent: the empty text
                SetError(kSoapErrStatus, kItemMoved, location);
            } else {
                SetError(kSoapErrStatus, kItemBadStatus, http.GetStatusLine());
            }
        }
    }
    // Credentials, headers and arguments serve one call.
    fUser.clear();
    fPassword.clear();
    fHasUser = false;
    // No branch above returns early, so these are dropped after a failed call as well, and a retry
    // has to add them again.
    fHeaders.clear();
    fArguments.clear();
    // An error reported anywhere during the call makes the result 1.
    return fErrorCode == 0 ? result : int16_t(1);
}

// Tries the target as a parameter first, then as a parameter number that doesn't exist, and last
// as a variable. The order matters: GetVarArg is reached only with a record that is no parameter.
void SoapClient::AssignScalar(const CommandFrame* frame, int16_t n, const Entry& entry)
{
    std::string text = entry.value;
    if (entry.kind == kCellBlob) {
        std::string bytes;
        // Text that isn't valid Base64 is kept as it came.
        if (Base64Decode(text, &bytes))
            text = bytes;
    }
    if (ValueCell* parameter = ParameterCellOf(frame, ArgRecord(frame, n))) {
        AssignParameter(parameter, text);
        return;
    }
    if (IsParameterRecord(ArgRecord(frame, n))) {
        SetError(kSoapErrValue, kItemCannotAssign);   // no such parameter
        return;
    }
    if (GetVarArg(frame, n) == nullptr)
        return;
    // Type and capacity are copied out before the loaded value is released, because ResultCell
    // needs them to convert the text into the variable's present type.
    const uint8_t type = CellType(VariableValueCell());
    const int16_t capacity = CellWord(VariableValueCell(), kCellFixedCapacityOffset);
    ReleaseVariableValue(false);
    ValueCell cell;
    if (!ResultCell(type, capacity, text, &cell))
        return;
    WriteVarArgCell(frame, n, &cell);
}

// The result's text as a value of the type (a fixed string of the
// capacity); false with error 9914 for a type no result becomes.
bool SoapClient::ResultCell(uint8_t type, int16_t capacity, const std::string& text, ValueCell* cell)
{
    // Checked before the cell is touched, so on false the caller has nothing to clear.
    if (IsArrayCellType(type) || type == kCellPicture || type == kCellPointer) {
        SetError(kSoapErrValue, kItemCannotAssign);
        return false;
    }
    ResetCell(cell);
    SetCellType(cell, type);
    if (type == kCellFixedString)
        SetCellWord(cell, kCellFixedCapacityOffset, capacity);
    SoapTextToValue(text, cell);
    return true;
}

// A parameter takes the result converted into its own type (a text
// parameter or an undefined one becomes a text); a BLOB parameter keeps
// the bytes of a text or BLOB result as they are. The argument kind of
// the cell stays.
void SoapClient::AssignParameter(ValueCell* parameter, const std::string& text)
{
    const uint8_t type = CellType(parameter) == kCellUndefined ? kCellText : CellType(parameter);
    ValueCell cell;
    if (!ResultCell(type, CellWord(parameter, kCellFixedCapacityOffset), text, &cell))
        return;
    // The copy below overwrites the whole cell, so the argument kind is saved first and put back
    // afterwards. The old value is cleared only once the conversion has succeeded; a refused
    // result leaves the parameter as it was.
    const uint8_t argumentKind = parameter->bytes[kCellArgumentKindOffset];
    ClearValue(parameter);
    // The parameter takes over whatever the local cell holds, so that cell must not be cleared
    // here.
    std::memcpy(parameter, &cell, sizeof(ValueCell));
    parameter->bytes[kCellArgumentKindOffset] = argumentKind;
}

void SoapClient::AssignArray(const CommandFrame* frame, int16_t n, const Entry& entry)
{
    // The method's table of parameters holds no arrays.
    if (IsParameterRecord(ArgRecord(frame, n))) {
        // An existing parameter and a number outside the table get different messages.
        SetError(kSoapErrValue, ParameterCellOf(frame, ArgRecord(frame, n)) != nullptr ? kItemArrayToLocal
                                                                                        : kItemCannotAssign);
        return;
    }
    if (GetVarArg(frame, n) == nullptr)
        return;
    uint8_t type = CellType(VariableValueCell());
    ReleaseVariableValue(false);
    // A variable that is already an array of a supported type keeps that type, and the items are
    // converted to it. Otherwise the reply decides: a text variable given a real array becomes a
    // real array.
    if (type < kCellRealArray || type > kCellBooleanArray || type == kCellPictureArray || type == kCellPointerArray)
        type = ArrayKindOfEntry(entry.kind);
    ValueCell array;
    ResetCell(&array);
    const int32_t count = int32_t(entry.items.size());
    if (!DeclareArrayVariable(&array, type, count, /*silent=*/true, 255, /*force=*/true)) {
        SetError(kSoapErrValue, kItemCannotAssign);
        return;
    }
    const uint8_t elementKind = ElementKindOfArray(type);
    for (int32_t i = 0; i < count; ++i) {
        ValueCell item;
        ResetCell(&item);
        SetCellType(&item, elementKind);
        SoapTextToValue(entry.items[size_t(i)], &item);
        // Items count from 0 and array elements from 1, so items[0] goes to element 1. The
        // temporary item is cleared whether or not it was stored.
        const bool stored = StoreArrayElement(&array, i + 1, &item);
        ClearValue(&item);
        if (!stored) {
            // One failed element discards the new array, so a partly filled one is never written
            // to the variable.
            ClearValue(&array);
            SetError(kSoapErrValue, kItemCannotAssign);
            return;
        }
    }
    WriteVarArgCell(frame, n, &array);
}

// Without release the results stay, so several can be fetched by name after one Call; release
// drops them together with the fault.
void SoapClient::GetResult(const CommandFrame* frame, int16_t n, const std::string* name, bool release)
{
    Reset();
    if (fHasFault && fMode < 2) {
        // Reset has just cleared the code. Setting it again lets GetInfo answer from the fault
        // text and fault kind while they are kept.
        fErrorCode = kSoapErrFault;
    } else if (fMode >= 2) {
        if (GetVarArg(frame, n) != nullptr) {
            ReleaseVariableValue(false);
            ValueCell cell;
            ResetCell(&cell);
            SetCellType(&cell, kCellBlob);
            // If no block was extracted from the reply, the variable gets an empty BLOB.
            SoapTextToValue(fHasResultBlock ? fResultBlock : std::string(), &cell);
            WriteVarArgCell(frame, n, &cell);
        }
    } else {
        const Entry* found = nullptr;
        for (const Entry& entry : fResults) {
            // Without a name the first result is taken. With one, case is ignored and the first
            // match wins, so of two results "Total" and "total" only the earlier can be reached.
            if (name == nullptr || name->empty()) {
                found = &entry;
                break;
            }
            // Equal lengths are required first, which also keeps the index below within both
            // names.
            if (entry.name.size() != name->size())
                continue;
            bool same = true;
            for (size_t i = 0; i < name->size() && same; ++i)
                same = std::tolower(static_cast<unsigned char>(entry.name[i]))
                    == std::tolower(static_cast<unsigned char>((*name)[i]));
            if (same) {
                found = &entry;
                break;
            }
        }
        if (found == nullptr || !found->hasValue)
            SetError(kSoapErrValue, kItemNoResult);
        else if (found->isArray)
            AssignArray(frame, n, *found);
        else
            AssignScalar(frame, n, *found);
    }
    if (release) {
        fFaultString.clear();
        fHasFault = false;
        fFaultKind = 0;
        fResults.clear();
    }
}

std::string SoapClient::GetInfo(int32_t kind) const
{
    static const char* const kFaultNames[] = {"", "Version Mismatch", "Must Understand", "Client Fault",
        "Server Fault", "Unknown Encoding"};
    switch (kind) {
    case 0:
        return std::to_string(fErrorCode);
    case 1:
        return fErrorCode == kSoapErrFault ? fFaultString : fErrorText;
    case 2:
        return std::to_string(fHttpStatus);
    case 3:
        // The range check matches the six names, 0 to 5; kind 3 gives "Client Fault". Without a
        // current fault error the answer is empty.
        return fErrorCode == kSoapErrFault && fFaultKind >= 0 && fFaultKind <= 5 ? kFaultNames[fFaultKind] : "";
    default:
        return std::string();
    }
}

void SoapClient::SetAuthentication(const std::string& user, const std::string& password)
{
    fUser = user;
    fPassword = password;
    // Call tests this flag and not the user text, so an empty user name still sends an
    // authorization header.
    fHasUser = true;
}
