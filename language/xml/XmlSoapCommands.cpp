/*
 * Connects the web service commands to two separate pieces of per-process state. On the calling
 * side, arguments, headers, options and credentials are handed to the process's SoapClient by
 * earlier commands, CallWebService then makes the call through it, and the results are read from
 * the same client. On the answering side, a map keyed by the process's unique id holds the request
 * being served; SetProcessSoapRequest fills and clears it, and the fault and information commands
 * do nothing without an entry. The Base64 commands use neither and work on their own argument.
 */
#include "language/xml/XmlSoapCommands.h"

#include "language/xml/SoapClient.h"
#include "language/xml/XmlCommandText.h"
#include "language/xml/XmlProcessObjects.h"

#include "xml/soap/HttpClient.h"
#include "xml/soap/SoapMessageReader.h"

#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/ValueBlobCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"

#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <map>

namespace {

constexpr int32_t kFaultFromClient = 1;
// The kinds SetFault takes: the language's 1 becomes 3, while 2, 0 or 7 become 4.
constexpr int32_t kClientFaultKind = 3;
constexpr int32_t kServerFaultKind = 4;

// The reader is borrowed and not deleted here, so the entry must be cleared before the reader goes
// away; the two texts are copies.
struct SoapRequest {
    SOAP_Handlers* reader = nullptr;
    std::string method;
    std::string action;
};

// Built at first use, so it does not depend on the order in which static objects are initialized.
std::map<uint32_t, SoapRequest>& Requests()
{
    static std::map<uint32_t, SoapRequest> requests;
    return requests;
}

// The pointer leads into the map and holds only until the entry is erased, so callers use it at
// once and do not keep it.
const SoapRequest* CurrentRequest()
{
    auto found = Requests().find(GetProcessUniqueId(CurrentProcessNumber()));
    return found != Requests().end() && found->second.reader != nullptr ? &found->second : nullptr;
}

// An omitted argument and an empty one look the same to the callers.
std::string OptionalString(const CommandFrame* frame, int16_t n)
{
    return HasArg(frame, n) ? ArgPStringText(frame, n) : std::string();
}

void SetWebServiceParameter(CommandFrame* frame)
{
    SoapClient* client = ProcessSoapClient();
    if (frame->argumentCount < 2)
        return;
    std::string name = GetArgAsText(frame, 1);
    // Longer names are cut, not refused: one of 300 bytes keeps its first 255.
    if (name.size() > 255)
        name.resize(255);
    // An omitted type goes to the client as null, which keeps it distinct from an empty one.
    const bool typed = HasArg(frame, 3);
    const std::string type = typed ? ArgPStringText(frame, 3) : std::string();
    (void)client->AddArgument(name, frame, 2, typed ? type.c_str() : nullptr);   // the client reports its own errors
}

void CallWebService(CommandFrame* frame)
{
    // Cleared before the call, so OK becomes 1 only when the client returns 0.
    SetOKStatus(0);
    SoapClient* client = ProcessSoapClient();
    int32_t mode = 0;
    (void)GetOptionalArgLong(frame, 5, &mode);   // absent: 0
    const int16_t result = client->Call(OptionalString(frame, 1), OptionalString(frame, 2), OptionalString(frame, 3),
        OptionalString(frame, 4), mode);
    SetOKStatus(result == 0 ? 1 : 0);
}

void GetWebServiceResult(CommandFrame* frame)
{
    // Only an existing client is asked: a process that has none has no result to read, and the
    // command ends without making one.
    SoapClient* client = ExistingSoapClient();
    if (client == nullptr || frame->argumentCount < 1)
        return;
    // Without a name the client gets null and true; with one, the last value is true only when
    // argument 3 is an asterisk.
    if (!HasArg(frame, 2)) {
        client->GetResult(frame, 1, nullptr, true);
        return;
    }
    const std::string name = ArgPStringText(frame, 2);
    client->GetResult(frame, 1, &name, IsAsteriskArg(frame, 3));
}

void GetWebServiceInfo(CommandFrame* frame)
{
    SoapClient* client = ProcessSoapClient();
    const std::string text = client->GetInfo(frame->argumentCount >= 1 ? GetArgLong(frame, 1) : 0);
    OwnedHandle handle(TbNewHandle(int32_t(text.size())));
    // The copy is skipped when the allocation failed or the text is empty.
    if (handle && !text.empty())
        std::memcpy(*handle.Get(), text.data(), text.size());
    SetResultTextHandle(frame, handle.Get());
}

void SendSoapFault(CommandFrame* frame)
{
    const SoapRequest* request = CurrentRequest();
    if (request == nullptr || frame->argumentCount < 2)
        return;
    // The fault is handed to the request's reader; this command sends nothing itself.
    const int32_t kind = GetArgLong(frame, 1) == kFaultFromClient ? kClientFaultKind : kServerFaultKind;
    request->reader->SetFault(kind, GetArgAsText(frame, 2));
}

void SoapNoEffect(CommandFrame* frame)
{
    // At most two arguments are read; a third is not touched.
    for (int16_t n = 1; n <= frame->argumentCount && n <= 2; ++n)
        (void)GetArgLong(frame, n);   // evaluated, as the command always did
}

void IsSoapRequest(CommandFrame* frame)
{
    SetResultLong(frame, CurrentRequest() != nullptr ? 1 : 0);
}

void GetSoapRequestInfo(CommandFrame* frame)
{
    const SoapRequest* request = CurrentRequest();
    if (request == nullptr || frame->argumentCount < 1)
        return;
    // Selector 2 gives an empty text, and a number outside 1 to 3 sets no result.
    switch (GetArgLong(frame, 1)) {
    case 1: SetResultStringText(frame, request->method); break;
    case 2: SetResultStringText(frame, std::string()); break;
    case 3: SetResultStringText(frame, request->action); break;
    default: break;
    }
}

void SetWebServiceAuthentication(CommandFrame* frame)
{
    SoapClient* client = ProcessSoapClient();
    client->SetAuthentication(OptionalString(frame, 1), OptionalString(frame, 2));
}

void SetWebServiceOption(CommandFrame* frame)
{
    SoapClient* client = ProcessSoapClient();
    if (frame->argumentCount < 2)
        return;
    // Argument 2 is read only once the selector is known, because option 2 takes a text and the
    // others a number.
    switch (GetArgLong(frame, 1)) {
    case 1: client->SetTimeout(GetArgLong(frame, 2)); break;
    case 2: client->AddHeader(ArgPStringText(frame, 2)); break;
    case 3: client->SetSoapVersion(GetArgLong(frame, 2)); break;
    default: break;
    }
}

// --- the Base64 commands, through the SOAP layer's encoder ---

// The bytes of argument 1: a BLOB, or a text variable's characters; false
// (the command does nothing) for anything else.
bool Base64Source(const CommandFrame* frame, std::string* bytes)
{
    BlobBytes blob;
    if (LoadBlob(frame, 1, &blob)) {
        bytes->assign(blob.begin(), blob.end());
        return true;
    }
    // An error raised while loading the BLOB ends the attempt here, before the argument is tried
    // as a variable.
    if (LastLanguageError != 0 || GetVarArg(frame, 1) == nullptr)
        return false;
    bool text = false;
    // Fetching the variable can raise an error too, hence the second check. A fetched value is
    // released whether or not it was text; after an error the cell is only reset.
    if (LastLanguageError == 0) {
        const ValueCell* cell = VariableValueCell();
        if (CellType(cell) == kCellText || CellType(cell) == kCellFixedString) {
            *bytes = TextCellCharacters(cell);
            text = true;
        }
        ReleaseVariableValue(false);
    } else {
        ResetCell(VariableValueCell());
    }
    return text;
}

// The library's lines, a line feed after every 60 characters and none after
// the last, stored back into the argument as a BLOB.
void EncodeBase64Command(CommandFrame* frame)
{
    std::string bytes;
    if (!Base64Source(frame, &bytes))
        return;
    // A source of 75 bytes encodes to 100 characters, so 101 bytes are stored: lines of 60 and 40
    // with one line feed between them.
    const std::string encoded = Base64EncodeLines(bytes);
    (void)StoreBlob(frame, 1, BlobBytes(encoded.begin(), encoded.end()));   // a failure is reported as it happens
}

// A text that is not Base64 leaves the argument as it was.
void DecodeBase64Command(CommandFrame* frame)
{
    std::string bytes;
    if (!Base64Source(frame, &bytes))
        return;
    // Decoded into a text of its own, so that the argument is overwritten only after the whole
    // input proved valid.
    std::string decoded;
    if (!Base64Decode(bytes, &decoded))
        return;
    (void)StoreBlob(frame, 1, BlobBytes(decoded.begin(), decoded.end()));   // a failure is reported as it happens
}

} // namespace

// Acts on the process running at the time of the call, so setting and clearing must both happen in
// the process that serves the request; clearing from another would leave this entry with its old
// reader. A second request replaces the first, they do not nest.
void SetProcessSoapRequest(SOAP_Handlers* request, const std::string& method, const std::string& action)
{
    const uint32_t key = GetProcessUniqueId(CurrentProcessNumber());
    if (request == nullptr)
        Requests().erase(key);
    else
        Requests()[key] = SoapRequest {request, method, action};
}

void RegisterXmlSoapCommands()
{
    RegisterCommand(kCommandSetWebServiceParameter, &SetWebServiceParameter);
    RegisterCommand(kCommandCallWebService, &CallWebService);
    RegisterCommand(kCommandGetWebServiceResult, &GetWebServiceResult);
    RegisterCommand(kCommandGetWebServiceInfo, &GetWebServiceInfo);
    RegisterCommand(kCommandSendSoapFault, &SendSoapFault);
    RegisterCommand(kCommandSoapNoEffect, &SoapNoEffect);
    RegisterCommand(kCommandIsSoapRequest, &IsSoapRequest);
    RegisterCommand(kCommandGetSoapRequestInfo, &GetSoapRequestInfo);
    RegisterCommand(kCommandSetWebServiceAuthentication, &SetWebServiceAuthentication);
    RegisterCommand(kCommandSetWebServiceOption, &SetWebServiceOption);
    RegisterCommand(kCommandEncodeBase64, &EncodeBase64Command);
    RegisterCommand(kCommandDecodeBase64, &DecodeBase64Command);
}
