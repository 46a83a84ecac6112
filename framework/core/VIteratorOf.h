// The iterator interface of the list templates. An iterator holds a plain
// pointer to its list (never owned) and does not follow insertions or
// removals; it must not outlive the list. Its index is 1-based: -1 means
// before the first element and 0 off the list.
#pragma once

#include "framework/core/VObject.h"

template <typename T>
class VListOf;

template <typename T>
class VIteratorOf : public VObject {
public:
    VIteratorOf() = default;
    VIteratorOf(const VIteratorOf&) = delete;
    VIteratorOf& operator=(const VIteratorOf&) = delete;

    // Starts over on a list (null for none), before the first element.
    virtual void Init(VListOf<T>* list) = 0;
    virtual T Next() = 0;
    virtual T Current() = 0;
    virtual T Previous() = 0;
    virtual T First() = 0;
    virtual T Last() = 0;
    virtual void SeekTo(const T& element) = 0;
    virtual void SeekIndex(int32_t index) = 0;
    virtual int32_t GetIndex() const = 0;
};
