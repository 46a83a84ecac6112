// The commands that read the HTTP request a web process serves and shape
// its reply, as they answer in a program without a web server (the web
// server registers its own handlers over the ones it serves): no process
// is a web process and none has a request. The questions answer
// false, the arrays and the header text come back empty, the reply
// commands leave OK at 0, and the commands that change a web process's
// request or reply do nothing. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandReplyWithFile = 619;
constexpr int16_t kCommandIsContextualWebProcess = 657;
constexpr int16_t kCommandGetWebCacheStatistics = 658;
constexpr int16_t kCommandReplyWithRedirect = 659;
constexpr int16_t kCommandSetHttpHeader = 660;
constexpr int16_t kCommandReplyWithHtmlText = 677;
constexpr int16_t kCommandGetWebFormVariables = 683;
constexpr int16_t kCommandGetHttpHeader = 697;
constexpr int16_t kCommandIsWebConnectionSecured = 698;
constexpr int16_t kCommandSetWebContextTexts = 813;

void RegisterWebProcessCommands();
