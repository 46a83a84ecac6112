// Construction of an empty owning value by kind number. Each value class of
// the framework that can be made this way is listed here.
#include "framework/core/VValue.h"

#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayDate.h"
#include "framework/core/VArrayHour.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayReal.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VBigLong.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VReal.h"
#include "framework/core/VStr.h"
#include "framework/core/VWord.h"

// Each call allocates a new object, which the caller then has to delete.
VValue* NewValueOfKind(int32_t kind)
{
    switch (kind) {
    case kValueBoolean: return new VBoolean(false);
    case kValueWord: return new VWord(0);
    case kValueLong: return new VLong(0);
    case kValueBigLong: return new VBigLong(16, 0);
    case kValueReal: return new VReal(0.0);
    // A time starts at -1, where the word, long and real above start at 0, so a new time does not
    // hold the number 0.
    case kValueTime: return new VHour(-1);
    case kValueDate: return new VDate();
    // The array kinds are all constructed with 0, in contrast to the scalars, whose argument is
    // their starting value.
    case kValueArrayBoolean: return new VArrayBoolean(0);
    case kValueArrayWord: return new VArrayWord(0);
    case kValueArrayLong: return new VArrayLong(0);
    case kValueArrayReal: return new VArrayReal(0);
    case kValueArrayTime: return new VArrayHour(0);
    case kValueArrayDate: return new VArrayDate(0);
    case kValueArrayString: return new VArrayString(0);
    case kValueString: return new VStr<255>();
    default:
        // A kind number without a case still gives an object, so a null test cannot tell the
        // caller that the kind was unknown; the value's own type has to.
        return new VEmpty();
    }
}
