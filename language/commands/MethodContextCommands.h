// Commands that tell a method in which situation it runs: the event its
// call was made for, and the running method's name. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandInBeforePhase = 29;
constexpr int16_t kCommandInDuringPhase = 30;
constexpr int16_t kCommandInAfterPhase = 31;
constexpr int16_t kCommandInHeaderPhase = 112;
constexpr int16_t kCommandInDetailPhase = 113;
constexpr int16_t kCommandInBreakPhase = 191;
constexpr int16_t kCommandIsOutsideCall = 328;
constexpr int16_t kCommandIsWindowActivated = 346;
constexpr int16_t kCommandIsWindowDeactivated = 347;
constexpr int16_t kCommandCurrentMethodName = 684;
constexpr int16_t kCommandCallFrameEvent = 388;

// Whether an event code counts for a phase command (29, 30 and the single
// code tests); the form-phase flag makes code 23 a before-phase event.
bool EventMatchesPhase(int16_t command, uint8_t eventCode, bool formPhase);

// 29, 30, 31, 112, 113, 191, 328, 346, 347: Boolean by the running call's
// event code.
void CmdIsPhaseEvent(CommandFrame* frame);
// 388: the event code the running call was made for (0 outside events).
void CmdCallFrameEvent(CommandFrame* frame);
// 684: the running method's name.
void CmdCurrentMethodName(CommandFrame* frame);

void RegisterMethodContextCommands();
