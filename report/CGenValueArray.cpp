#include "report/CGenValueArray.h"

#include "framework/core/VValue.h"
#include "platform/toolbox/TbMemory.h"

#include <vector>

namespace {

// The storage of arrays gone, for the next ones: a run makes and deletes
// an array a cell. Only storage of the first growth's size is kept, and no
// more than a few blocks.
constexpr int32_t kPooledBytes = 4 * int32_t(sizeof(VObject*));
constexpr size_t kMostPooled = 64;

std::vector<Handle>& Pool()
{
    static std::vector<Handle> pool;
    return pool;
}

} // namespace

CGenValueArray::CGenValueArray() : VObjectArray(4, NoStorageYet{})
{
    std::vector<Handle>& pool = Pool();
    if (!pool.empty()) {
        GiveStorage(pool.back());
        pool.pop_back();
    }
}

CGenValueArray::~CGenValueArray()
{
    // The values go at once, the array emptied first so that no value's
    // destructor finds itself still in it; the base has nothing left to
    // remove one element at a time.
    const int32_t count = GetCount();
    auto* const* objects = static_cast<VObject* const*>(GetDataPtr());
    if (count > 0 && objects != nullptr) {
        SetCount(0);
        for (int32_t i = 0; i < count; ++i)
            delete objects[i];   // the storage stays until the array goes
    }
    Handle storage = TakeStorage();
    if (storage == nullptr)
        return;
    std::vector<Handle>& pool = Pool();
    if (TbGetHandleSize(storage) == kPooledBytes && pool.size() < kMostPooled)
        pool.push_back(storage);
    else
        TbDisposeHandle(storage);
}

void CGenValueArray::AppendValue(VValueSingle* value)
{
    VObject* object = value;
    if (Append(&object) < 0)
        delete value;
}

VValueSingle* CGenValueArray::ValueAt(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return static_cast<VValueSingle*>(static_cast<VObject* const*>(GetDataPtr())[index]);
}
