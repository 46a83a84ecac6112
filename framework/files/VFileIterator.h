// Lists the entries of one folder as new VFile and VFolder objects (the
// caller owns and deletes each), by the options of VFileIterator_Root.h.
// It is the framework's only way to enumerate a folder. Start with First,
// go on with Next until null; First starts a new listing at any time. A
// missing folder gives no item. Entries come in the file system's order.
#pragma once

#include "framework/core/VText.h"
#include "framework/files/VFileIterator_Root.h"

struct TbFolderScan;

class VFileIterator : public VFileIterator_Root {
public:
    // A non-zero type makes a type filter of that one type.
    VFileIterator(const VString& folderPath, int32_t options, uint32_t type = 0);
    ~VFileIterator() override;

    // Null before First and after the end.
    VPath* Next() override;
    // Starts over (a new listing) and answers the first item.
    VPath* First() override;
    // The number of items answered since First; 0 before any entry was read.
    int32_t GetIndex() const override;
    // True before First and after the end.
    bool IsDone() const override;

private:
    void CloseScan();

    VText fFolderPath;            // ends with "/"
    TbFolderScan* fScan = nullptr;
    int32_t fRawCount = -1;       // entries read; -1 before First and after the end
    int32_t fItemCount = 0;
};
