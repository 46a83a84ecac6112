// The process-wide picture number counter.
#include "structure/WebPictureNumbers.h"

#include "platform/toolbox/TbRandom.h"
#include "platform/toolbox/TbTime.h"

namespace {

// The number answered last; 0 until the first use.
int32_t sLastPictureNumber = 0;

// The starting value, kept within 1 .. INT32_MAX: a negative sum is
// negated (INT32_MIN, which has no positive twin, folds to 0 and so to 1).
int32_t StartingPictureNumber()
{
    const int64_t sum = int64_t(TbRandom()) + int64_t(TbTickCount());
    int64_t value = static_cast<int32_t>(static_cast<uint32_t>(sum));
    if (value < 0)
        value = -value;
    if (value > INT32_MAX)
        value = 0;
    return value == 0 ? 1 : int32_t(value);
}

} // namespace

int32_t NextPictureNumber(Handle /*picture*/)
{
    if (sLastPictureNumber == 0)
        sLastPictureNumber = StartingPictureNumber();
    else
        sLastPictureNumber = sLastPictureNumber == INT32_MAX ? 1 : sLastPictureNumber + 1;
    return sLastPictureNumber;
}

void SetLastPictureNumber(int32_t last)
{
    sLastPictureNumber = last < 0 ? 0 : last;
}
