// An IFF chunk file over a stream (the stream stays the caller's and must be
// open): the chunk layer of IffChunks.h with the object keeping its current
// group context itself (each group open pushes one, each close pops it).
// Readers derive from it and replace the four group operations, which are
// called while the group's header is the current one. Numbers and strings
// are written in the host's order and read back in either order.
#pragma once

#include "framework/files/IffChunks.h"

#include <vector>

class SharedUniString;
class VString;

class CIFF_File {
public:
    explicit CIFF_File(VStream* stream);
    virtual ~CIFF_File();
    CIFF_File(const CIFF_File&) = delete;
    CIFF_File& operator=(const CIFF_File&) = delete;

    // Where the chunk data begin in the stream (after a preface); 0 at first.
    void SetStartOffset(uint32_t offset) { fStartOffset = offset; }

    // --- group operations for readers (each answers 0 here) ---
    virtual int32_t HandleForm();
    virtual int32_t HandleCat();
    virtual int32_t HandleList();
    virtual int32_t HandleProp();

    // --- writing ---
    int32_t OpenWrite(int32_t bound = kIffSizeUnknown);
    int32_t PushChunk(int32_t id, int32_t size);
    int32_t WriteBytes(const void* data, int32_t count);
    int32_t PopChunk();
    // A group context inside the current chunk becomes the current one.
    int32_t OpenWriteGroup();
    // Ends the current group context; at the top level the stream is cut at
    // the end of what was written and the file is closed.
    int32_t CloseWriteGroup();
    int32_t StartWriteGroup(int32_t groupId, int32_t size, int32_t subtype);
    int32_t EndWriteGroup();
    int32_t PutChunk(int32_t id, int32_t size, const void* data);
    int32_t WriteByte(uint8_t v) { return WriteBytes(&v, 1); }
    int32_t WriteWord(int16_t v) { return WriteBytes(&v, 2); }
    int32_t WriteLong(int32_t v) { return WriteBytes(&v, 4); }
    // Byte length, character set (0 Mac Roman, 1 ANSI, 2 UTF-16), characters.
    int32_t WriteString(const VString& text);
    int32_t WriteUniText(const SharedUniString& text);

    // --- reading ---
    int32_t OpenRead();
    int32_t GetChunkHeader();
    int32_t ReadBytes(void* buffer, int32_t count);
    int32_t ReadBytes16(void* buffer, int32_t count);
    int32_t ReadBytes32(void* buffer, int32_t count);
    // A group context for the current group chunk becomes the current one.
    int32_t OpenReadGroup();
    // Ends the current group context; at the top level the file is closed
    // (refused with -6 while a group operation runs).
    int32_t CloseReadGroup();
    // Opens the file and hands its first group to its operation.
    int32_t ReadIFF();
    // The groups of the current LIST or CAT, each to its operation.
    int32_t ReadList();
    int32_t HandleNestedGroup();
    // A string written by WriteString or WriteUniText. A count past the
    // chunk's end gives -8 before anything is allocated.
    int32_t ReadString(VString& target);
    int32_t ReadString(SharedUniString& target);

    bool IsOpen() const { return fOpen; }
    // The current context (null when closed): its id, size, subtype, order.
    const IffContext* Current() const { return fCurrent; }

private:
    class ProcsBridge;
    int32_t CallGroupOperation(IffContext* context, int32_t id);
    // Reads the two fields; *length then holds a count the chunk can give.
    int32_t ReadStringHeader(int32_t* length, int32_t* charSet);
    // The characters into a block (stack or memory manager) handed to take.
    template <typename Take>
    int32_t ReadStringChars(int32_t length, int32_t charSet, Take take);
    IffContext* PushContext();
    void PopContext();
    void CloseAll();

    VStream* fStream;
    bool fOpen = false;
    IffContext* fCurrent = nullptr;
    uint32_t fStartOffset = 0;
    IffChannel* fChannel = nullptr;
    IffClientProcs fProcs;
    std::vector<IffContext*> fOwned;
    int32_t fOperationDepth = 0;      // group operations running
};
