// The server progress exchange of long operations and the process's
// progress dial it drives. A query, a sort, a relation-driven selection or
// a join does not end with its reply: the server then sends progress
// headers {s16 kind, s32 value} and waits after each for a two-byte answer
// (0 go on, -1 stop); the value -1 ends the exchange. The stop flag asks a
// running operation to stop; the dial's stop button and the
// connection-error alert raise it, and an exchange clears it when it
// starts.
//
// The dial itself (its window, its stop button) belongs to the layers
// above; they hand in a ServerProgressDial. The null dial shows nothing:
// an update only lets other processes run and never asks to stop.
#pragma once

#include <cstdint>

// --- the progress dial ---

class ServerProgressDial {
public:
    virtual ~ServerProgressDial() = default;
    // Opens the running process's dial, or nests one level deeper when one
    // is open (title: a Pascal string, null for the kind's own title).
    virtual void Open(const unsigned char* title, int16_t kind, int16_t options, int16_t windowStyle) = 0;
    // Shows value of maximum; false when the user asked to stop.
    virtual bool Update(int32_t value, int32_t maximum, int16_t flags) = 0;
    // Leaves one nesting level; the dial goes at level 0.
    virtual void Close() = 0;
};
class NullServerProgressDial final : public ServerProgressDial {
public:
    void Open(const unsigned char*, int16_t, int16_t, int16_t) override {}
    bool Update(int32_t value, int32_t maximum, int16_t flags) override;   // lets others run; goes on
    void Close() override {}
};
// The dial must outlive its use; Reset returns to the null one.
void SetServerProgressDial(ServerProgressDial& dial);
void ResetServerProgressDial();

void OpenProgress(const unsigned char* title, int16_t kind, int16_t options, int16_t windowStyle);
// The dial of an operation kind with the structure's window style: near the
// screen's corner with the window flag for kind 1, centred for the others.
void OpenProgressForKind(const unsigned char* title, int16_t kind);
// False when the user asked to stop; the stop flag is then raised too.
bool UpdateProgress(int32_t value, int32_t maximum, int16_t flags);
void CloseProgress();
// Open dial levels of the program (each OpenProgress counts one, each
// CloseProgress takes one away; never below 0).
int32_t ProgressNestingLevel();

// --- the stop flag ---

bool ServerStopFlag();
void SetServerStopFlag(bool stop);

// --- the exchange ---

// Dial options of the exchange.
constexpr int16_t kProgressExchangeOptions = 64;
constexpr int16_t kProgressExchangeWindowStyle = 255;
// The progress value that ends an exchange, and the two answers.
constexpr int32_t kProgressEnd = -1;
constexpr int16_t kProgressGoOn = 0;
constexpr int16_t kProgressStop = -1;

// Carries out the exchange on the running process's connection after the
// reply of a continuing request: reads each progress header (notices,
// progress values and messages the server sends in between are handled on
// the way), answers it, and shows its value on the dial (of maximum, or of
// maximum + 1 when the value went down). A negative kind or a raised stop
// flag is answered with -1, and the exchange goes on reading until the
// server's -1. The client error word holds the result of the last answer
// sent (or of the read that failed). True when the operation ran to its
// end; false after a stop, a server error, or a failed read or answer.
bool RunServerProgressExchange(int16_t dialParameter, int32_t maximum, const unsigned char* title);
// How many exchanges have read the server's final header and answered it:
// after one, stopped or not, the operation's trailer follows on the link.
uint32_t EndedProgressExchanges();
