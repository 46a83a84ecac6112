// The encryption commands: the command frame as the SSL binding's
// arguments.
#include "language/commands/EncryptionCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/VariableSets.h"

#include "process/ProcessScheduler.h"
#include "transport/Security.h"

#include "framework/util/ValueCell.h"

#include <string>
#include <vector>

namespace {

// Lets the SSL binding read a command's arguments and hand back results without knowing the
// command frame. Each handler passes its frame and a binding command number to RunSecurityCommand,
// which wraps the frame and runs the binding with the wrapper. The wrapper borrows the frame and
// lives only for that call, so a reference to it must not be kept.
class FrameArguments final : public SecurityCommandArgs {
public:
    explicit FrameArguments(CommandFrame* frame) : fFrame(frame) {}

    int32_t CountArguments() const override { return fFrame->argumentCount; }
    bool Blob(int32_t index, std::vector<uint8_t>* bytes) const override
    {
        return LoadBlob(fFrame, int16_t(index), bytes);
    }
    void SetBlob(int32_t index, const std::vector<uint8_t>& bytes) override
    {
        (void)StoreBlob(fFrame, int16_t(index), bytes);   // a failure is reported by the store
    }
    int32_t Long(int32_t index) const override
    {
        // The count is tested first, so IsArgOmitted is not asked about an argument past the last.
        // A missing or omitted argument reads as 0, the same as a passed 0.
        return index <= fFrame->argumentCount && !IsArgOmitted(fFrame, int16_t(index))
            ? GetArgLong(fFrame, int16_t(index)) : 0;
    }
    bool LongArray(int32_t index, std::vector<int32_t>* values) const override
    {
        values->clear();
        ValueCell cell;
        ResetCell(&cell);
        // A negative count means failure: the loop is skipped, the values stay empty and the
        // result is false. A count of 0 is an empty array and still returns true.
        const int32_t last = GetNumericArrayArgCount(fFrame, int16_t(index), &cell);
        for (int32_t i = 1; i <= last; ++i)
            values->push_back(GetNumericArrayElement(&cell, i));
        // Reached after a failed count too, so the cell is released on both outcomes.
        ReleaseReadArray(&cell);
        return last >= 0;
    }
    bool TextArray(int32_t index, std::vector<std::string>* values) const override
    {
        values->clear();
        const int32_t last = GetStringArrayArgCount(fFrame, int16_t(index));
        for (int32_t i = 1; i <= last; ++i) {
            unsigned char text[256] = {};
            // Only the element number is passed, so the array read depends on the
            // GetStringArrayArgCount call before the loop; another such call must not come
            // between.
            GetScratchArrayString(i, text);
            values->emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
        }
        return last >= 0;
    }
    // The list number is dropped, as ReportRuntimeError is given only the item and the code.
    void RuntimeError(int16_t /*list*/, int16_t item, int16_t code) override { ReportRuntimeError(item, code); }
    void SetOK(bool ok) override
    {
        // UpdateOKVariable takes no value, so the status has to be set before it.
        SetOKStatus(ok ? 1 : 0);
        UpdateOKVariable();
    }
    // Without the leading :: the call would find this member and recurse endlessly.
    void CheckTimeSlice() override { ::CheckTimeSlice(); }

private:
    CommandFrame* fFrame;
};

// Runs the binding's command of that number; without the binding the
// command reports the binding's runtime error.
void RunSecurityCommand(CommandFrame* frame, int16_t bindingCommand)
{
    FrameArguments arguments(frame);
    // The load comes first, and the pointer is checked only once that succeeds; the call below
    // relies on both.
    if (!LoadSecurityLibrary() || GetSecurity() == nullptr) {
        arguments.RuntimeError(kSecurityErrorList, kSecurityErrorItem, kSecurityErrorCode);
        // The binding does not run on this path, so OK is cleared here.
        arguments.SetOK(false);
        return;
    }
    (void)GetSecurity()->RunCommand(bindingCommand, arguments);   // the number is always one of its own
}

void CmdGenerateKeyPair(CommandFrame* frame)
{
    RunSecurityCommand(frame, kCmdGenerateKeyPair);
}

void CmdEncryptBlob(CommandFrame* frame)
{
    RunSecurityCommand(frame, kCmdEncryptBlob);
}

void CmdDecryptBlob(CommandFrame* frame)
{
    RunSecurityCommand(frame, kCmdDecryptBlob);
}

void CmdRequestCertificate(CommandFrame* frame)
{
    RunSecurityCommand(frame, kCmdGenerateCertificateRequest);
}

} // namespace

void RegisterEncryptionCommands()
{
    // These numbers, 688 to 691, are the language's. The binding's own numbers appear only in the
    // handlers, which map one set to the other.
    RegisterCommand(kCommandGenerateKeyPair, CmdGenerateKeyPair);
    RegisterCommand(kCommandEncryptBlob, CmdEncryptBlob);
    RegisterCommand(kCommandDecryptBlob, CmdDecryptBlob);
    RegisterCommand(kCommandRequestCertificate, CmdRequestCertificate);
}
