// One recorded operating-system failure of a file: the file's path, the
// system's message, the system's error number and the framework file error
// code it became. Kept on a VFileErrorStack.
#pragma once

#include "framework/core/VText.h"

class VFileError : public VObject {
public:
    VFileError() = default;
    VFileError(const VFileError& other);
    VFileError& operator=(const VFileError& other);

    // Texts are copied out and in.
    void GetPath(VString& out) const { out.FromVString(fPath); }
    void SetPath(const VString& path) { fPath.FromVString(path); }
    void GetMessage(VString& out) const { out.FromVString(fMessage); }
    void SetMessage(const VString& message) { fMessage.FromVString(message); }
    int32_t GetOSError() const { return fOSError; }
    void SetOSError(int32_t error) { fOSError = error; }
    int32_t GetError() const { return fError; }
    void SetError(int32_t error) { fError = error; }

private:
    VText fPath;
    VText fMessage;
    int32_t fOSError = 0;
    int32_t fError = 0;
};
