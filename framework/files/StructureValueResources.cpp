// Small values in the current pseudo resource file, and the wrappers of the
// pseudo resource layer. Handles got from the layer stay its own: they are
// marked purgeable again after use and never disposed here.
#include "framework/files/StructureValueResources.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// The manager is tested before it is used, so a program without a pseudo resource layer answers
// like one with no current file. The value functions below ask this first, which lets them tell a
// missing file from a missing resource.
bool HaveCurrentFile()
{
    return gPseudoResManager != nullptr && gPseudoResManager->CurrentFile() != nullptr;
}

// The resource of the current pseudo file, loaded; null when missing.
Handle CurrentFileResource(uint32_t type, int16_t id)
{
    // A handle whose master pointer is null counts as missing too, so a caller may dereference the
    // result without a further test.
    Handle h = PseudoGet1Resource(type, id);
    return h != nullptr && *h != nullptr ? h : nullptr;
}

// Copies the layer's error even when it is "none", so a success here also clears an older
// LastToolboxError.
int16_t KeepPseudoError()
{
    LastToolboxError = PseudoResError;
    return PseudoResError;
}

} // namespace

// --- small values ---

int16_t StructureReadResourceInto(uint32_t type, int16_t id, void* destination, int32_t length)
{
    if (!HaveCurrentFile())
        return kResValueErrNoFile;
    Handle h = CurrentFileResource(type, id);
    if (h == nullptr)
        return kResValueErrNoResource;
    int16_t result = kResValueNoErr;
    // A resource shorter than the request leaves the destination untouched: asking 4 bytes of a
    // 2-byte resource gives kResValueErrTooShort. A longer one gives its first length bytes.
    if (TbGetHandleSize(h) < length)
        result = kResValueErrTooShort;
    else if (length > 0)
        std::memcpy(destination, *h, size_t(length));
    PseudoSetResourceFlag(h);
    return result;
}

int16_t StructureResourceCopy(uint32_t type, int16_t id, Handle* out)
{
    if (!HaveCurrentFile())
        return kResValueErrNoFile;
    Handle h = CurrentFileResource(type, id);
    if (h == nullptr)
        return kResValueErrNoResource;
    Handle copy = nullptr;
    // The copy is made before the original is marked purgeable. It is the caller's to dispose,
    // while the original stays the layer's.
    CloneHandleQuiet(h, &copy);
    PseudoSetResourceFlag(h);
    // The fallback code keeps a failed copy from being reported as success when no toolbox error
    // was set; *out is not written in that case.
    if (copy == nullptr)
        return LastToolboxError != kTbNoErr ? LastToolboxError : kTbMemFullErr;
    *out = copy;
    return kResValueNoErr;
}

int16_t StructureWriteResourceData(uint32_t type, int16_t id, const void* data, int32_t length)
{
    if (!HaveCurrentFile())
        return kResValueErrNoFile;
    Handle h = CurrentFileResource(type, id);
    if (h != nullptr) {
        // The block takes exactly the new length, so a shorter value leaves no tail of the old one
        // behind.
        OSErr err = SetHandleSizeQuiet(h, length);
        if (err != kTbNoErr) {
            PseudoSetResourceFlag(h);
            return err;
        }
        if (length > 0)
            std::memmove(*h, data, size_t(length));
        PseudoWriteResource(h);
        // The server's answer to the write is the result: marking the block
        // purgeable afterwards must not clear it.
        const int16_t writeErr = PseudoResError;
        PseudoSetResourceFlag(h);
        if (writeErr != kPseudoErrNone) {
            (void)SetPseudoResError(writeErr);   // answers whether the code is 0
            return KeepPseudoError();
        }
    } else {
        Handle added = NewHandleQuiet(length);
        if (added == nullptr)
            return LastToolboxError != kTbNoErr ? LastToolboxError : kTbMemFullErr;
        if (length > 0)
            std::memcpy(*added, data, size_t(length));
        // The file owns the handle from here on, whatever the outcome.
        PseudoAddResource(OwnedHandle(added), type, id);
    }
    // The file is updated only after a successful write or add; the result is then the update's
    // own error.
    if (PseudoResError == kPseudoErrNone)
        PseudoUpdateResFile(PseudoCurResFile());
    return KeepPseudoError();
}

int16_t StructureRemoveResource(uint32_t type, int16_t id)
{
    if (!HaveCurrentFile())
        return kResValueErrNoFile;
    Handle h = CurrentFileResource(type, id);
    if (h == nullptr)
        return kResValueErrNoResource;
    // The handle is not marked purgeable afterwards, unlike in the functions above, because its
    // resource has just been removed.
    PseudoRemoveResource(h);
    if (PseudoResError == kPseudoErrNone)
        PseudoUpdateResFile(PseudoCurResFile());
    return KeepPseudoError();
}

// --- wrappers of the pseudo resource layer ---

void PseudoResWriteKeepErr(Handle resource, bool clear)
{
    // With clear false a successful write leaves LastToolboxError as it was, so an error from an
    // earlier step survives a run of writes. A failed write replaces it either way.
    PseudoWriteResource(resource);
    if (PseudoResError != kPseudoErrNone)
        LastToolboxError = PseudoResError;
    else if (clear)
        LastToolboxError = kTbNoErr;
}

int16_t UniquePseudoResID(uint32_t type)
{
    return PseudoUniqueID(type);
}

void FlushStructureFile()
{
    CPseudoResFile* structure = PseudoStructureFile();
    if (gPseudoResManager == nullptr || structure == nullptr) {
        LastToolboxError = kPseudoErrNoFile;
        return;
    }
    // The lookup and the add below work on the current file, so the structure file is made current
    // for their duration and the previous one, possibly null, is put back.
    CPseudoResFile* saved = gPseudoResManager->CurrentFile();
    gPseudoResManager->SetCurrentFile(structure);
    Handle marker = CurrentFileResource(kStructureMarkerType, kStructureMarkerID);
    if (marker != nullptr) {
        PseudoSetResourceFlag(marker);
        // Finding the marker is enough: any error left by the steps before is cleared, as it would
        // otherwise stop the update below.
        SetPseudoResError(kPseudoErrNone);
    } else {
        Handle added = NewHandleQuiet(1);
        if (added == nullptr) {
            LastToolboxError = kTbMemFullErr;
            gPseudoResManager->SetCurrentFile(saved);
            return;
        }
        **added = 0;
        PseudoAddResource(OwnedHandle(added), kStructureMarkerType, kStructureMarkerID);
    }
    if (PseudoResError == kPseudoErrNone)
        PseudoUpdateResFile(structure->RefNum());
    KeepPseudoError();
    // A saved file that is no longer in the chain must not become current again; the structure
    // file then stays current.
    if (saved == nullptr || gPseudoResManager->IsInChain(saved))
        gPseudoResManager->SetCurrentFile(saved);
}

void ReleaseTableListOnServer()
{
    PseudoReleaseOnServerID(kStructureMarkerType, kStructureTableListID);
}
