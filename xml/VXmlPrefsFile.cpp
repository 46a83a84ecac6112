#include "xml/VXmlPrefsFile.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/files/VFile.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbFileReplace.h"

VXmlPrefsFile::VXmlPrefsFile(VFile* file, const char* namespaceURI)
    : fFile(file)
{
    SetNamespaceURI(namespaceURI);
}

VXmlPrefsFile::~VXmlPrefsFile() = default;

bool VXmlPrefsFile::Load()
{
    if (fFile == nullptr)
        return false;
    fFile->ResetState();
    const int16_t openError = fFile->Open(kFileOpenRead);
    const int32_t size = fFile->GetSize();
    if (openError != kFileNoErr || size < 0) {
        if (openError == kFileNoErr)
            (void)fFile->Close();   // a file only read closes without loss
        fFile->ResetState();
        if (!fFile->Exists() && !fFile->ExistsAsOtherKind()) {
            // No file yet: an empty set of preferences.
            fKeepFileOnDisk = false;
            return ParseText(nullptr);
        }
        fKeepFileOnDisk = true;
        return false;
    }
    fKeepFileOnDisk = true;
    Ptr buffer = gMemoryMgr->NewPtr(uint32_t(size) + 1);
    if (buffer == nullptr) {
        (void)fFile->Close();   // a file only read closes without loss
        return false;
    }
    int32_t count = size;
    const int16_t readError = fFile->ReadDataAt(buffer, &count, 0);
    (void)fFile->Close();   // a file only read closes without loss
    if (readError != kFileNoErr && readError != kFileErrEnd) {
        gMemoryMgr->DisposePtr(buffer);
        return false;
    }
    buffer[count] = 0;
    const bool parsed = ParseText(buffer);
    gMemoryMgr->DisposePtr(buffer);
    fKeepFileOnDisk = !parsed;
    return parsed;
}

int16_t VXmlPrefsFile::Save()
{
    if (fFile == nullptr)
        return kXmlPrefsErrNoFile;
    if (fKeepFileOnDisk)
        return kXmlPrefsErrUnparsedFile;
    if (fFile->GetOpenState() > kPathClosed)
        return kXmlPrefsErrFileOpen;
    if (HasDocument() && !Serialize(/*prettyPrint=*/true))
        return kXmlPrefsErrSerialize;

    char path[kNativePathSize];
    if (!fFile->GetNativePath(path, sizeof path, kCharSetUTF8))
        return kXmlPrefsErrNoFile;
    // A new file is created first, so that it records its type and creator
    // as every new file does; the replacement below keeps that record.
    if (!fFile->Exists() && !fFile->ExistsAsOtherKind() && fFile->Create(/*replace=*/false) == kFileNoErr)
        (void)fFile->Close();   // still empty: the replacement below writes it
    int32_t osError;
    if (HasDocument() && SerializedBytes() != nullptr) {
        Handle bytes = SerializedBytes();
        HandleLockGuard lock(bytes);
        osError = TbNativeReplaceFile(path, lock.Data(), int32_t(gMemoryMgr->GetHandleSize(bytes)));
    } else {
        osError = TbNativeReplaceFile(path, nullptr, 0);
    }
    fFile->ResetState();
    return osError == 0 ? kXmlPrefsNoErr : kXmlPrefsErrWrite;
}
