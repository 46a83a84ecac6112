// The server progress exchange and the progress dial's entry points.
//
// The exchange, after the reply of a continuing request:
// 1. clear the stop flag, open (or nest) the dial; result true;
// 2. read a header; a failed read ends the exchange with false;
// 3. answer -1 (result false) to a negative kind or while the stop flag is
//    up, 0 otherwise; a negative kind raises the stop flag;
// 4. the value -1, or an answer that could not be sent, ends the exchange;
// 5. otherwise show the value and read the next header.
// The server may only end the exchange with -1, so a stopped exchange goes
// on reading (and refusing) until then: the connection is left where the
// trailer of the operation starts.
#include "net/ServerProgress.h"

#include "net/RequestChannel.h"

#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/HookRegistry.h"

#include <cstring>

namespace {

NullServerProgressDial sNullDial;
ServerProgressDial* sDial = &sNullDial;
int32_t sNesting = 0;
bool sStopFlag = false;
uint32_t sExchangesEnded = 0;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDialSlotListed = (RegisterDelegateSlot("ServerProgressDial",
    [](const void*) { return sDial != &sNullDial; }, nullptr), true);

// The answer in the server's order.
void PutAnswer(uint8_t out[2], int16_t answer)
{
    uint16_t word = uint16_t(answer);
    if (ConnectionByteOrder == kConnectionOtherOrder)
        word = uint16_t(word >> 8 | word << 8);
    std::memcpy(out, &word, 2);
}

} // namespace

bool NullServerProgressDial::Update(int32_t, int32_t, int16_t)
{
    SchedulerCheckTimeSlice();
    return true;
}

void SetServerProgressDial(ServerProgressDial& dial)
{
    sDial = &dial;
}

void ResetServerProgressDial()
{
    sDial = &sNullDial;
}

void OpenProgress(const unsigned char* title, int16_t kind, int16_t options, int16_t windowStyle)
{
    ++sNesting;
    sDial->Open(title, kind, options, windowStyle);
}

void OpenProgressForKind(const unsigned char* title, int16_t kind)
{
    constexpr int16_t kCornerKind = 1;
    constexpr int16_t kCornerOptions = 3;
    constexpr int16_t kStructureStyle = -1;
    OpenProgress(title, kind, kind == kCornerKind ? kCornerOptions : 0, kStructureStyle);
}

bool UpdateProgress(int32_t value, int32_t maximum, int16_t flags)
{
    const bool goOn = sDial->Update(value, maximum, flags);
    if (!goOn)
        sStopFlag = true;
    return goOn;
}

void CloseProgress()
{
    if (sNesting > 0)
        --sNesting;
    sDial->Close();
}

int32_t ProgressNestingLevel()
{
    return sNesting;
}

bool ServerStopFlag()
{
    return sStopFlag;
}

void SetServerStopFlag(bool stop)
{
    sStopFlag = stop;
}

uint32_t EndedProgressExchanges()
{
    return sExchangesEnded;
}

bool RunServerProgressExchange(int16_t dialParameter, int32_t maximum, const unsigned char* title)
{
    sStopFlag = false;
    OpenProgress(title, dialParameter, kProgressExchangeOptions, kProgressExchangeWindowStyle);
    bool result = true;
    int32_t previous = 0;
    for (;;) {
        uint8_t header[6];
        if (ReceiveHeaderSkippingNotices(header) != 0) {
            result = false;
            break;
        }
        int16_t kind = 0;
        int32_t value = 0;
        std::memcpy(&kind, header, 2);
        std::memcpy(&value, header + 2, 4);
        int16_t answer = kProgressGoOn;
        if (kind < 0)
            sStopFlag = true;
        if (sStopFlag) {
            answer = kProgressStop;
            result = false;
        }
        uint8_t wire[2];
        PutAnswer(wire, answer);
        // The answer to the final header changes nothing on the server: it
        // leaves with the client's next request.
        if ((value == kProgressEnd ? HoldAnswerToServer(wire) : SendToServer(wire, 2)) != 0) {
            result = false;
            break;
        }
        if (value == kProgressEnd) {
            ++sExchangesEnded;
            break;
        }
        const int32_t shown = value < previous && maximum < INT32_MAX ? maximum + 1 : maximum;
        (void)UpdateProgress(value, shown, 0);   // a stop raises sStopFlag, read at the next header
        previous = value;
    }
    CloseProgress();
    return result;
}
