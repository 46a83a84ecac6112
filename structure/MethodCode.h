// The tokenized code of the structure's methods, kept as resource 'CCKQ'
// with the method's code id: an 8-byte header (the editor's rectangle), a
// signed chunk count n, then |n| chunks, each an i16 length and that many
// bytes. In memory a method's code is a chunk array (a block of Handle
// slots, one per chunk) with the signed count beside it; the token format
// inside a chunk belongs to the language runtime, this layer only cuts the
// resource into chunks and joins them again. Every length is checked against
// the bytes present; a length field that cannot hold what would be written
// is refused before anything is written.
#pragma once

#include <cstdint>

#include "platform/toolbox/TbTypes.h"

class VStream;
struct Rect;

constexpr uint32_t kMethodCodeType = FourCC("CCKQ");
constexpr uint32_t kMethodCodeCompanionType = FourCC("CCHE");
// The resource of a new, empty method: zero header and count 0.
constexpr int32_t kMethodCodeHeaderSize = 8;
constexpr int32_t kMethodCodeFixedSize = 10;
// A chunk's own header; its word at offset 2 measures the rest, so a chunk
// takes that word plus this many bytes.
constexpr int32_t kCodeChunkHeaderSize = 18;
constexpr int32_t kCodeChunkLengthWord = 2;
// Truncated or corrupt chunk lengths.
constexpr int16_t kErrMethodCodeDamaged = -1;

// What loading and saving need of the layers above: compiled mode, the
// debugger's registry of method code, the design environment's save
// suppression, the table list's cached code and the cursor. The null one:
// compiled mode is off, nothing is registered or suppressed and the cursor
// stays as it is. (A process in its first dialog-context state reads code
// from the open resource files; SharedServices.h answers that.)
class MethodCodeDelegate {
public:
    virtual ~MethodCodeDelegate() = default;
    // Whether CompiledMode is asked (kept code then cannot count on the
    // lookup changes alone).
    virtual bool AnswersCompiledMode() = 0;
    // Compiled code runs: method code is not loaded.
    virtual bool CompiledMode() = 0;
    // Whether the debugger keeps a registry of method code, so break points
    // can be placed: every load is then registered (RegisterMethodCode).
    virtual bool RegistersMethodCode() = 0;
    virtual void RegisterMethodCode(int16_t codeId, Handle chunks, int16_t count) = 0;
    // The design environment's save-suppression word is non-zero.
    virtual bool SaveSuppressed() = 0;
    // Drops every table's cached copy of the code with this id.
    virtual void DropCachedCode(int16_t codeId) = 0;
    virtual void ShowWatchCursor() = 0;
    // Puts the cursor back; the result is SaveMethodCode's.
    virtual int16_t RestoreCursor() = 0;
};
class NullMethodCodeDelegate : public MethodCodeDelegate {
public:
    bool AnswersCompiledMode() override { return false; }
    bool CompiledMode() override { return false; }
    bool RegistersMethodCode() override { return false; }
    void RegisterMethodCode(int16_t, Handle, int16_t) override {}
    bool SaveSuppressed() override { return false; }
    void DropCachedCode(int16_t) override {}
    void ShowWatchCursor() override {}
    int16_t RestoreCursor() override { return 0; }
};
// The delegate must outlive its use; Reset returns to the null one. Both
// count as a change of the method code.
void SetMethodCodeDelegate(MethodCodeDelegate& delegate);
void ResetMethodCodeDelegate();

// The next LoadMethodCode fetches the code fresh from the server (once).
void SetMethodCodeFreshFetch();

// A method's code by code id: the chunk array (the caller disposes it with
// DisposeHandleArray) and the signed count; null with count 0 for code id 0,
// a missing resource or an empty method; null with count 1 while compiled
// code runs. The header receives the editor's rectangle when not null. The
// resource layer's error, or kErrMethodCodeDamaged, is in LastToolboxError.
Handle LoadMethodCode(int16_t codeId, int16_t* count, Rect* header);
// Whether the method with this code id has code where LoadMethodCode reads
// it: the structure file's map (nothing is fetched or loaded), or the open
// resource files for a process in its first dialog-context state and when
// no structure file is open. False for code id 0. The resource layers'
// error words stay as they were.
bool MethodCodePresent(int16_t codeId);
// Whether the session's structure file holds code for the method, whichever
// process asks (the open resource files when no structure file is open):
// what the session's method index lists.
bool MethodCodeInStructure(int16_t codeId);
// Method code kept between calls. HoldMethodCode answers what LoadMethodCode
// answers (without the header), from the code kept for the id while
// MethodCodeChangeCount holds, else from a load that it keeps. The caller
// hands the code back to ReleaseHeldMethodCode (never disposes or changes
// it); code still in use when the count moves lives on until its last use
// ends, and the next hold loads the code again. Nothing is kept (each hold
// is a plain load, each release disposes) while compiled code runs, while
// the debugger's registry wants every load, for a fresh fetch, and for a
// process in its first dialog-context state.
Handle HoldMethodCode(int16_t codeId, int16_t* count);
// Whether HoldMethodCode keeps code now (for the running process).
bool KeepsMethodCode();
void ReleaseHeldMethodCode(int16_t codeId, Handle chunks, int16_t count);
// Moves whenever a method's code may have changed: the resource layer's
// change count (a resource written, a server's change notice, a file
// opened or closed), a save here, a fresh fetch asked for, new hooks.
uint64_t MethodCodeChangeCount();
// MethodCodeChangeCount while HoldMethodCode keeps code for the running
// process, else 0: what the language's code-change hook answers, in one
// call.
uint64_t KeptMethodCodeChangeCount();
// Whether every change of KeptMethodCodeChangeCount's answer also moves
// CodeLookupChangeCount: no compiled-mode hook here is asked, and the dialog
// context's hooks count their changes. It moves itself only when the hooks
// are set again, which moves that count too.
bool MethodCodeChangesCounted();
// The same from the open resource files (a process in dialog context).
Handle LoadMethodCodeFromResFile(int16_t codeId, int16_t* count, Rect* header);
// Cuts resource data (host order) into a new chunk array. False, with
// LastToolboxError kErrMethodCodeDamaged (or the memory error) and nothing
// kept, when a length runs past the data.
bool DecodeMethodChunks(const void* data, int32_t size, Handle* chunks, int16_t* count, Rect* header);
// Writes the code into the method's resource, creating it with a free id
// when *codeId is 0 or the resource is missing (the new id goes to *codeId).
// 0, or the cursor-restore result; the first error in LastToolboxError.
int16_t SaveMethodCode(int16_t* codeId, Handle chunks, int16_t count, const Rect* header);
// Replaces the resource block's bytes with the header, the count and |count|
// chunks. 0, the first memory error, or kErrMethodCodeDamaged when a chunk
// is shorter than its length word says, the array holds fewer chunks than
// the count, or the result would pass 32-bit sizes.
[[nodiscard]] int16_t EncodeMethodChunks(const Rect& header, int16_t count, Handle chunks, Handle resource);
// A new block in the resource layout for code made by the program (the form
// wizard, new methods): header (80, 40, 400, 400), count minus the number of
// chunks. With dispose, the chunks and the array are disposed afterwards.
// Null when memory is short or a chunk is damaged.
Handle PackMethodChunks(Handle chunks, bool dispose);
// A 32-bit size, then that many bytes into a new block (*out, null on
// failure). A stream in the other byte order has the chunk's header and
// tokens converted. The stream's result, kErrMethodCodeDamaged for a size
// the stream cannot hold or a chunk that does not convert, or -108.
[[nodiscard]] int16_t ReadCodeChunkFromStream(VStream* stream, Handle* out);
