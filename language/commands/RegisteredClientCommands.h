// Methods run elsewhere: a method started in a new process of the server,
// and the registration of this client under a name so that other clients
// can have methods run on it. The registration is a process of its own
// that registers with the server, asks it at each period for the calls
// waiting for this client and runs each call's project method with the
// call's parameters, and ends the registration when it is stopped. One
// thread; the registration process runs on its own fiber.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandNewServerProcess = 373;
constexpr int16_t kCommandRegisterClient = 648;
constexpr int16_t kCommandUnregisterClient = 649;
constexpr int16_t kCommandGetRegisteredClients = 650;
constexpr int16_t kCommandRunOnRegisteredClient = 651;

// The longest method, process and registration name sent.
constexpr int32_t kRemoteNameLimit = 31;
// The polling period of a registration, in ticks, when none is given, and
// the shortest one taken (a shorter one gives the default).
constexpr int32_t kDefaultPollTicks = 60;
constexpr int32_t kShortestPollTicks = 57;

// Method; stack; [process name or *]; [parameters; *]: the negated number
// of the server's new process, 0 when it started none.
void CmdNewServerProcess(CommandFrame* frame);
// Name; [period in seconds or *]; [*]: registers this client; OK 1 when
// the registration is in place, 0 when the name is empty, this client is
// registered already or the server refused the name. * makes the
// registration process a local one ("$" before its name).
void CmdRegisterClient(CommandFrame* frame);
// Ends the registration and waits until its process has ended; OK 0 when
// there was none or it was ending already.
void CmdUnregisterClient(CommandFrame* frame);
// Text array; number array: the names of the registered clients and a
// number for each; OK 1 when the server answered.
void CmdGetRegisteredClients(CommandFrame* frame);
// Client name; method name; [parameters]: asks the server to have that
// client run the method with the parameters; OK 1 when the call was sent.
void CmdRunOnRegisteredClient(CommandFrame* frame);

// Whether a registration process runs (0 when none), for the tests.
int16_t RegistrationProcessNumber();

void RegisterRegisteredClientCommands();
