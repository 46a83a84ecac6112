/*
 * Runs style sheets for the language through the XSLT transformer of the current process.
 * ApplyXslt decides from the kinds of its three arguments whether to work on BLOBs in memory or on
 * files named by texts, and refuses a mix. Failures are recorded in the transformer and reported
 * once at the end of the command. The record stays there for GetXsltError until the next ApplyXslt
 * or SetXsltParameter clears it.
 */
#include "language/xml/XmlXsltCommands.h"

#include "language/xml/XmlCommandText.h"
#include "language/xml/XmlProcessObjects.h"

#include "xml/XmlLibrary.h"
#include "xml/XsltTransformer.h"

#include "language/commands/ArgumentHandles.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"
#include "language/runtime/ServiceErrorReporters.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kLongestLocation = 254;
const char kExpectingBlobsOrTexts[] = "The command was expecting blob or str variables";
const char kNoInputFile[] = "Could not find input file";

// The value kind of argument n: a variable's current value, a field's
// kind, or the value given; 5 (undefined) for what is none of them.
uint8_t ArgKind(const CommandFrame* frame, int16_t n)
{
    const uint8_t* record = ArgRecord(frame, n);
    if (record == nullptr)
        return kCellUndefined;
    // A plain value carries its kind itself; a reference has to be asked what it refers to.
    if (!IsReferenceArg(record)) {
        const ValueCell* value = ArgValue(frame, n);
        return value != nullptr ? CellType(value) : kCellUndefined;
    }
    // A variable's current value, or a field's kind.
    const int16_t kind = GetArgValueType(frame, n);
    // A negative kind must be caught before the narrowing, which would turn -1 into 255.
    return kind < 0 ? kCellUndefined : uint8_t(kind);
}

bool IsTextKind(uint8_t kind)
{
    return kind == kCellString || kind == kCellText || kind == kCellFixedString;
}

// The first error of the transformation, reported once.
void ReportRecordedError(XSLTCommands* xslt)
{
    // Nothing was recorded, so OK keeps the 1 that ApplyXslt set at its start.
    if (xslt->ErrorCode() == 0)
        return;
    SetOKStatus(0);
    const std::string& text = xslt->ErrorText();
    OwnedHandle message(TbNewHandle(int32_t(text.size())));
    // If the handle could not be made, the error is still reported with its line and column, only
    // without the text.
    if (message && !text.empty())
        std::memcpy(*message.Get(), text.data(), text.size());
    ReportXsltError(1, message.Get(), xslt->ErrorLine(), xslt->ErrorColumn());
}

std::string LocationArg(const CommandFrame* frame, int16_t n, bool* exists)
{
    // The limit applies after the conversion and counts bytes: 200 characters of two bytes each
    // make 400 bytes and are cut to 254.
    std::string location = MacToUtf8(ResolveDocumentLocation(GetArgAsText(frame, n), exists));
    if (location.size() > kLongestLocation)
        location.resize(kLongestLocation);
    return location;
}

void ApplyXslt(CommandFrame* frame)
{
    XSLTCommands* xslt = ProcessXsltTransformer();
    if (xslt == nullptr)
        return;
    // The record outlives each command, so an error left from an earlier one would otherwise be
    // reported again as this one's.
    xslt->ClearError();
    SetOKStatus(1);
    if (frame->argumentCount < 3) {
        xslt->RecordError(1, kExpectingBlobsOrTexts, 0, 0);
        ReportRecordedError(xslt);
        return;
    }
    // Two BLOBs and a text satisfy neither test below and end in the last branch, before any
    // argument is loaded.
    const uint8_t kinds[3] = {ArgKind(frame, 1), ArgKind(frame, 2), ArgKind(frame, 3)};
    const bool allBlobs = kinds[0] == kCellBlob && kinds[1] == kCellBlob && kinds[2] == kCellBlob;
    const bool allTexts = IsTextKind(kinds[0]) && IsTextKind(kinds[1]) && IsTextKind(kinds[2]);
    if (allBlobs) {
        BlobBytes source;
        BlobBytes stylesheet;
        std::string output;
        // Starts as a failure, so a BLOB that cannot be loaded takes the error path without the
        // transformer being called.
        int32_t status = 1;
        if (LoadBlob(frame, 1, &source) && LoadBlob(frame, 2, &stylesheet))
            status = xslt->TransformBuffers(std::string(source.begin(), source.end()),
                std::string(stylesheet.begin(), stylesheet.end()), &output);
        // A transformation that met an error leaves an empty result.
        if (status != 0 || xslt->ErrorCode() != 0) {
            // Partial output is dropped but argument 3 is still stored, so an earlier result
            // cannot pass for this one's.
            output.clear();
            // The status can be 0 although an error was recorded; 1 is passed then, because a code
            // of 0 means no error.
            xslt->RecordError(status != 0 ? status : 1, "The transformation failed", 0, 0);
        }
        (void)StoreBlob(frame, 3, BlobBytes(output.begin(), output.end()));   // a failure is reported by StoreBlob
    } else if (allTexts) {
        bool sourceExists = false;
        bool stylesheetExists = false;
        const std::string source = LocationArg(frame, 1, &sourceExists);
        const std::string stylesheet = LocationArg(frame, 2, &stylesheetExists);
        // The result's location is resolved like the others, but null is passed for the existence
        // answer, since the file need not be there yet.
        const std::string result = LocationArg(frame, 3, nullptr);
        if (sourceExists && stylesheetExists) {
            const int32_t status = xslt->Transform(source, stylesheet, result);
            if (status != 0)
                xslt->RecordError(status, "The transformation failed", 0, 0);
        } else {
            xslt->RecordError(1, kNoInputFile, 0, 0);
        }
    } else {
        xslt->RecordError(1, kExpectingBlobsOrTexts, 0, 0);
    }
    ReportRecordedError(xslt);
}

void SetXsltParameter(CommandFrame* frame)
{
    XSLTCommands* xslt = ProcessXsltTransformer();
    if (xslt == nullptr)
        return;
    // This also drops the last transformation's error, so GetXsltError has to be called before the
    // next parameter is set.
    xslt->ClearError();
    SetOKStatus(1);
    if (frame->argumentCount < 2 || !IsTextKind(ArgKind(frame, 1)) || !IsTextKind(ArgKind(frame, 2)))
        return;
    (void)xslt->SetParameter(MacToUtf8(GetArgAsText(frame, 1)), MacToUtf8(GetArgAsText(frame, 2)));   // refused pairs leave no trace, as the library keeps none
}

void GetXsltError(CommandFrame* frame)
{
    // Does not make a transformer: where the process has none, the argument variables keep their
    // values.
    XSLTCommands* xslt = ExistingXsltTransformer();
    if (xslt == nullptr)
        return;
    // Reading leaves the record in place, so the command can be repeated with the same answer.
    const std::string& text = xslt->ErrorText();
    SetVarArgBytes(frame, 1, text.data(), int32_t(text.size()));
    if (frame->argumentCount >= 2)
        SetVarArgLong(frame, 2, xslt->ErrorLine());
    if (frame->argumentCount >= 3)
        SetVarArgLong(frame, 3, xslt->ErrorColumn());
}

} // namespace

void RegisterXmlXsltCommands()
{
    RegisterCommand(kCommandApplyXslt, &ApplyXslt);
    RegisterCommand(kCommandSetXsltParameter, &SetXsltParameter);
    RegisterCommand(kCommandGetXsltError, &GetXsltError);
}
