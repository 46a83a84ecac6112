/*
 * Makes a project method out of plain text in stages, each of which runs only while the error is
 * still 0. LineBlocks turns the text into one code block per line and lends them out as a chunk
 * array, from which the code resource is saved. CreateMethodFromText then appends an entry with
 * the name and the code's id to the stored method table and, if that fails, removes the code
 * again. The current resource files are put back on success and failure alike, and the program's
 * own table is replaced only after everything before it has worked.
 */
#include "web/wizard/CodeGenerator.h"

#include "app/shell/Diagnostics.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/ProgramMethodTable.h"
#include "language/runtime/Tokenizer.h"
#include "structure/MethodCode.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/StringLists.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/util/AlertHooks.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/RuntimeServices.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>
#include <vector>

namespace {

// Stands for more than a missing structure file: also for code saved without an id and for a
// method list that is not there though no resource error was given.
constexpr int16_t kErrNoStructure = -9972;

// The lines' code blocks, owned until the chunk array is saved.
class LineBlocks {
public:
    LineBlocks() = default;
    LineBlocks(const LineBlocks&) = delete;
    LineBlocks& operator=(const LineBlocks&) = delete;

    // 0, or the tokenizer's error (a line too long for a block).
    int16_t Tokenize(const std::string& text)
    {
        // Cuts at carriage returns, and one at the very end adds no line: "a\rb\r" gives two
        // blocks, "a\r\rb" three, and an empty text one empty block.
        size_t start = 0;
        for (;;) {
            const size_t end = text.find('\r', start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // The tokenizer takes the length as int16_t, so 32767 is the largest that fits.
            if (line.size() > 32767)
                return kTokenizeErrTooLong;
            OwnedHandle source(TbNewHandle(int32_t(line.size())));
            OwnedHandle code(NewCodeBlock());
            if (!source || !code)
                return kTokenizeErrMemory;
            if (!line.empty())
                std::memcpy(*source.Get(), line.data(), line.size());
            int16_t offset = 0;
            const int16_t err = CheckTokenizedText(nullptr, code.Get(), source.Get(), int16_t(line.size()), 0, &offset);
            if (err != 0)
                return err;
            // The vector owns the block from here on. If a later line fails, the blocks made so
            // far are freed with this object.
            fBlocks.push_back(std::move(code));
            if (end == std::string::npos || end + 1 >= text.size())
                break;
            start = end + 1;
        }
        return 0;
    }

    // A chunk array of the blocks (the blocks stay owned here).
    OwnedHandle Chunks() const
    {
        // At least one cleared slot, so the array is never a zero-sized handle.
        OwnedHandle chunks(TbNewHandleClear(int32_t(std::max<size_t>(fBlocks.size(), 1) * sizeof(Handle))));
        if (!chunks)
            return chunks;
        for (size_t i = 0; i < fBlocks.size(); ++i) {
            // Copies the handle itself and not the block, so the LineBlocks object must outlive
            // the chunk array. In CreateMethodFromText it is declared first and therefore
            // destroyed last.
            Handle line = fBlocks[i].Get();
            std::memcpy(*chunks.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        return chunks;
    }

    int16_t Count() const { return int16_t(fBlocks.size()); }

private:
    std::vector<OwnedHandle> fBlocks;
};

} // namespace

int16_t CodeGenerator::CreateMethod(const std::string& name) const
{
    return CreateMethodFromText(name, fText);
}

int16_t CreateMethodFromText(const std::string& name, const std::string& text)
{
    // Cut before the table is searched, so two names that differ only after the 30th character
    // count as the same name.
    const std::string kept = name.substr(0, kMethodNameMax);
    if (kept.empty())
        return kErrMethodNameEmpty;
    // A length byte, up to 30 characters and at least one zero behind them.
    unsigned char pascal[32] = {};
    pascal[0] = uint8_t(kept.size());
    std::memcpy(pascal + 1, kept.data(), kept.size());
    // This case shows its own alert. Callers can tell it by kErrMethodNameUsed and need not show a
    // second one.
    if (LookupMethodNumber(MethodTable, MethodTableCount, pascal, /*compiledOnly=*/false) > 0) {
        unsigned char message[256] = {};
        GetListString(message, kNewMethodMessages, 1);
        ShowAttentionAlert(message);
        return kErrMethodNameUsed;
    }
    if (PseudoStructureFile() == nullptr)
        return kErrNoStructure;
    // Saving makes the structure's file current: the files current before
    // come back, so that the method table's index sees the code as before.
    const int16_t savedToolboxFile = TbCurResFile();
    const int16_t savedPseudoFile = PseudoCurResFile();
    LineBlocks lines;
    int16_t err = lines.Tokenize(text);
    // A missing array counts as a memory error only if the tokenizer succeeded; otherwise the
    // tokenizer's error is kept.
    OwnedHandle chunks = err == 0 ? lines.Chunks() : OwnedHandle();
    if (err == 0 && !chunks)
        err = kTokenizeErrMemory;
    // The new code resource, with a free id.
    int16_t codeId = 0;
    if (err == 0) {
        const Rect header = {80, 40, 400, 400};
        (void)SaveMethodCode(&codeId, chunks.Get(), int16_t(-lines.Count()), &header);   // its error is the toolbox's
        err = LastToolboxError;
        // An id still 0 without an error is a failure as well, since the table entry would name no
        // code.
        if (err == 0 && codeId == 0)
            err = kErrNoStructure;
    }
    // The method table with the new entry, read fresh from the server.
    std::vector<uint8_t> table;
    if (err == 0) {
        PseudoUseResFile(PseudoStructureFile()->RefNum());
        Handle stored = PseudoGetResource(kMethodListType, kMethodListID, false);
        if (stored == nullptr) {
            err = PseudoResError != 0 ? PseudoResError : kErrNoStructure;
        } else {
            const int32_t size = TbGetHandleSize(stored);
            // Drops an incomplete entry at the end, so that the new one starts on an entry
            // boundary: three entries and 5 stray bytes keep three entries.
            const int32_t whole = size - size % kMethodListEntrySize;
            table.assign(reinterpret_cast<const uint8_t*>(*stored), reinterpret_cast<const uint8_t*>(*stored) + whole);
            // Zeros fill the rest of the entry; the name with its length byte stands at the start
            // and the code's id at its fixed offset.
            std::vector<uint8_t> entry(size_t(kMethodListEntrySize), 0);
            std::memcpy(entry.data(), pascal, size_t(pascal[0]) + 1);
            std::memcpy(entry.data() + kMethodEntryIdOffset, &codeId, 2);
            table.insert(table.end(), entry.begin(), entry.end());
            // Resizing may move the block, so the handle is dereferenced again afterwards and the
            // whole table copied back from the vector.
            TbSetHandleSize(stored, int32_t(table.size()));
            err = TbMemError();
            if (err == 0) {
                std::memcpy(*stored, table.data(), table.size());
                PseudoWriteResource(stored);
                err = PseudoResError;
            }
        }
        // This branch was entered with the code already saved, so codeId names the resource that
        // has to go.
        if (err != 0) {
            // The code resource without its entry goes again.
            PseudoRemoveResourceID(kMethodCodeType, codeId, false);
        }
    }
    PseudoUseResFile(savedPseudoFile);
    TbUseResFile(savedToolboxFile);
    if (err != 0) {
        ReportLine("the method " + kept + " could not be created (error " + std::to_string(err) + ")");
        return err;
    }
    // Reached only without an error. The division is exact, because the table was cut to whole
    // entries before one was added.
    StoreMethodTable(table.data(), int32_t(table.size() / size_t(kMethodListEntrySize)));
    return 0;
}
