// The operating-system failures recorded for a file or a stream, oldest
// first. The stack owns its errors: Push takes one over, PushCopy keeps a
// copy, Clear and the destructor delete them. It grows until a caller clears
// it. Embedded in every VFile and every VStream; not copyable.
#pragma once

#include "framework/core/VObject.h"

class VFileError;

class VFileErrorStack : public VObject {
public:
    VFileErrorStack() = default;
    ~VFileErrorStack() override;

    VFileErrorStack(const VFileErrorStack&) = delete;
    VFileErrorStack& operator=(const VFileErrorStack&) = delete;

    // Takes ownership; an error that cannot be recorded for want of memory is
    // deleted. Null is ignored.
    void Push(VFileError* error);
    // Appends a new copy of both codes and both texts.
    void PushCopy(const VFileError& error);
    int32_t GetCount() const;
    // 1-based; null outside 1..count.
    VFileError* GetAt(int32_t index) const;
    // Deletes every error, newest first, and empties the stack.
    void Clear();

private:
    Handle fErrors = nullptr;    // VFileError* slots
};
