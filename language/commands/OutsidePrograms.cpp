// Launch external process, the launch's environment, and shortcuts.
#include "language/commands/OutsidePrograms.h"

#include "language/commands/ArgumentHandles.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "process/LanguageProcess.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VString.h"
#include "framework/core/VText.h"
#include "framework/files/VProcessLauncher.h"
#include "framework/util/ValueCell.h"
#include "platform/native/NativeSpawn.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The pairs Set environment variable kept, by the creation serial of the
// language context that set them (0 outside any process). A launch takes
// its process's pairs away; the pairs of ended contexts are dropped when
// the table is next touched.
std::map<uint32_t, std::vector<std::pair<std::string, std::string>>> sEnvironments;

uint32_t CurrentContextKey()
{
    const taskuser* context = CurrentLanguageContext();
    return context != nullptr ? context->creationSerial : 0;
}

void DropEndedEnvironments()
{
    for (auto it = sEnvironments.begin(); it != sEnvironments.end();) {
        bool live = it->first == 0;
        for (int16_t i = 1; !live && i <= CountLanguageContexts(); ++i) {
            const taskuser* context = GetLanguageContext(i);
            live = context != nullptr && !context->ended && context->creationSerial == it->first;
        }
        it = live ? std::next(it) : sEnvironments.erase(it);
    }
}

// Stores bytes into variable argument n: a BLOB takes them all, a text (or
// a variable without a value yet) at most kLaunchTextLimit characters, any
// other type nothing.
void StoreBytes(const CommandFrame* frame, int16_t n, const std::string& bytes)
{
    if (ArgRecord(frame, n) == nullptr || IsArgOmitted(frame, n))
        return;
    const uint8_t* argument = GetVarArg(frame, n);
    if (argument == nullptr)
        return;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return;
    }
    const uint8_t type = CellType(VariableValueCell());
    if (type == kCellBlob) {
        Handle data = TbNewHandle(int32_t(bytes.size()));
        if (data == nullptr) {
            ReleaseVariableValue(false);
            return;
        }
        if (!bytes.empty())
            std::memcpy(*data, bytes.data(), bytes.size());
        ValueCell* scratch = ScratchCell();
        ResetCell(scratch);
        SetCellType(scratch, kCellBlob);
        SetCellLong(scratch, kCellDataSizeOffset, int32_t(bytes.size()));
        SetCellHandle(scratch, kCellDataHandleOffset, data);
        AssignVariableArgument(argument, scratch);
        return;
    }
    ReleaseVariableValue(false);
    if (type == kCellText || type == kCellString || type == kCellUndefined) {
        const int32_t length = std::min<int32_t>(int32_t(bytes.size()), kLaunchTextLimit);
        SetVarArgBytes(frame, n, bytes.data(), length);
    }
}

// The pairs of the running process, taken away whatever the launch does.
std::vector<std::pair<std::string, std::string>> TakeEnvironment()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    auto it = sEnvironments.find(CurrentContextKey());
    if (it != sEnvironments.end()) {
        pairs = std::move(it->second);
        sEnvironments.erase(it);
    }
    return pairs;
}

void SetOK(bool ok)
{
    SetOKStatus(ok ? 1 : 0);
}

bool EndsWithShortcutExtension(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".lnk";
}

std::string ShortcutPath(std::string path)
{
    if (!EndsWithShortcutExtension(path))
        path += ".lnk";
    return path;
}

// The text argument n, whole (a text longer than a Pascal string too).
std::string ArgText(const CommandFrame* frame, int16_t n)
{
    return ArgBytes(frame, n);
}

// Mac Roman bytes of a method's text as a string of the framework.
VText MacText(const std::string& bytes)
{
    VText text;
    text.FromChars(bytes.data(), 0, int32_t(bytes.size()), kCharSetMacRoman);
    return text;
}

// Mac Roman bytes of a method's text in the system's character set (UTF-8),
// whole; a zero byte passes as it is.
std::string SystemText(const std::string& mac)
{
    std::string converted;
    size_t start = 0;
    while (start <= mac.size()) {
        const size_t end = std::min(mac.find('\0', start), mac.size());
        if (end > start) {
            const VText text = MacText(mac.substr(start, end - start));
            std::vector<char> out((end - start) * 3 + 1);
            text.ToCString(out.data(), int32_t(out.size()), kCharSetUTF8);
            converted += out.data();
        }
        if (end == mac.size())
            break;
        converted.push_back('\0');
        start = end + 1;
    }
    return converted;
}

// What the launcher read from one of the program's pipes, to its end.
std::string ReadToEnd(VProcessLauncher& launcher, bool error)
{
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const int32_t n = error ? launcher.ReadError(buffer, int32_t(sizeof buffer))
                                : launcher.ReadOutput(buffer, int32_t(sizeof buffer));
        if (n < 0)
            return bytes;
        bytes.append(buffer, size_t(n));
    }
}

std::string CellBytes(const ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellText: {
        const int16_t length = CellWord(cell, kCellTextLengthOffset);
        Handle text = CellHandle(cell, kCellTextHandleOffset);
        if (text == nullptr || *text == nullptr || length <= 0)
            return {};
        return std::string(*text, size_t(std::min<int32_t>(length, TbGetHandleSize(text))));
    }
    case kCellBlob: {
        const int32_t size = CellLong(cell, kCellDataSizeOffset);
        Handle data = CellHandle(cell, kCellDataHandleOffset);
        if (data == nullptr || *data == nullptr || size <= 0)
            return {};
        return std::string(*data, size_t(std::min<int32_t>(size, TbGetHandleSize(data))));
    }
    default: {
        unsigned char pascal[256] = {};
        if (!ValueToPString(cell, pascal))
            return {};
        return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
    }
    }
}

} // namespace

std::string ArgBytes(const CommandFrame* frame, int16_t n)
{
    if (ArgRecord(frame, n) == nullptr || IsArgOmitted(frame, n))
        return {};
    if (const ValueCell* value = ArgValue(frame, n))
        return CellBytes(value);
    if (GetVarArg(frame, n) == nullptr)
        return {};
    std::string bytes = LastLanguageError == 0 ? CellBytes(VariableValueCell()) : std::string();
    ReleaseVariableValue(false);
    return bytes;
}

void CmdLaunchExternalProcess(CommandFrame* frame)
{
    SetOK(false);
    DropEndedEnvironments();
    const auto pairs = TakeEnvironment();
    if (frame->argumentCount < 1)
        return;
    const std::string commandLine = ArgText(frame, 1);
    // A text input reaches the program in the system's character set; a
    // BLOB's bytes go as they are, so that binary input arrives unchanged.
    std::string input = frame->argumentCount >= 2 ? ArgBytes(frame, 2) : std::string();
    if (LastLanguageError != 0)
        return;
    if (!input.empty() && GetArgValueType(frame, 2) != kCellBlob)
        input = SystemText(input);
    if (LastLanguageError != 0)
        return;

    // The launcher splits the command line into the program and its
    // arguments and hands them over as a list: no shell reads them.
    VProcessLauncher launcher;
    // A zero byte would end the line early: such a line starts nothing.
    if (commandLine.find('\0') == std::string::npos)
        launcher.SetCommandLineMac(commandLine.c_str());
    VArrayString names;
    VArrayString values;
    for (const auto& [name, value] : pairs) {
        if (name == "_KQ_OPTION_CURRENT_DIRECTORY")
            launcher.SetCurrentDirectory(MacText(value));
        else if (name == "_KQ_OPTION_HIDE_CONSOLE")
            // Kept for the launcher, which starts no console window on this
            // system either way: "true" as written is enough to carry it.
            launcher.SetHideWindow(value == "true");
        else if (!name.empty()) {
            names.AppendString(MacText(name), /*synchronized=*/false);
            values.AppendString(MacText(value), /*synchronized=*/false);
        }
    }
    launcher.SetEnvironment(names, values);
    launcher.SetRedirectInput(!input.empty());
    const bool wantsOutput = frame->argumentCount >= 3;
    launcher.SetRedirectOutput(wantsOutput);

    const bool started = launcher.Launch() == kLaunchStarted;
    std::string output;
    std::string errors;
    if (started) {
        // The input in pieces, the other processes running between them;
        // the program sees its end once all of it is written.
        if (!input.empty())
            launcher.WriteInput(input.data(), int32_t(std::min<size_t>(input.size(), INT32_MAX)));
        launcher.BeforeReading();
        // The launcher drains the error pipe while the output is read, so
        // a program that fills one while the other is read never stalls.
        if (wantsOutput) {
            output = ReadToEnd(launcher, /*error=*/false);
            errors = ReadToEnd(launcher, /*error=*/true);
        }
    }
    StoreBytes(frame, 3, output);
    if (LastLanguageError == 0)
        StoreBytes(frame, 4, errors);
    SetOK(started);
}

void CmdSetEnvironmentVariable(CommandFrame* frame)
{
    DropEndedEnvironments();
    const std::string name = ArgText(frame, 1);
    const std::string value = ArgText(frame, 2);
    if (LastLanguageError != 0 || name.find('=') != std::string::npos || name.find('\0') != std::string::npos
        || value.find('\0') != std::string::npos)
        return;
    auto& pairs = sEnvironments[CurrentContextKey()];
    for (auto& pair : pairs) {
        if (pair.first == name) {
            pair.second = value;
            return;
        }
    }
    if (int32_t(pairs.size()) < kLaunchEnvironmentLimit)
        pairs.emplace_back(name, value);
}

void CmdCreateAlias(CommandFrame* frame)
{
    SetOK(false);
    const std::string target = ArgText(frame, 1);
    const std::string shortcut = ShortcutPath(ArgText(frame, 2));
    if (LastLanguageError != 0 || shortcut.size() <= 3 || target.empty())
        return;
    struct stat info {};
    if (stat(target.c_str(), &info) != 0)
        return;
    // An existing shortcut is never replaced.
    SetOK(symlink(target.c_str(), shortcut.c_str()) == 0);
}

void CmdResolveAlias(CommandFrame* frame)
{
    unsigned char empty[1] = {0};
    SetVarArgString(frame, 2, empty);
    SetOK(false);
    if (LastLanguageError != 0)
        return;
    const std::string shortcut = ShortcutPath(ArgText(frame, 1));
    struct stat info {};
    if (lstat(shortcut.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return;
    char* resolved = realpath(shortcut.c_str(), nullptr);
    if (resolved == nullptr)
        return;
    const std::string target = resolved;
    std::free(resolved);
    SetVarArgBytes(frame, 2, target.data(), int32_t(std::min<size_t>(target.size(), size_t(kLaunchTextLimit))));
    if (LastLanguageError == 0)
        SetOK(true);
}

void CmdShowNotification(CommandFrame* frame)
{
    SetOKStatus(0);
    OwnedHandle title(GetArgTextHandle(frame, 1));
    OwnedHandle message(GetArgTextHandle(frame, 2));
    if (!title || !message)
        return;
    auto textOf = [](Handle text) {
        return MacTextToUtf8(std::string(*text, size_t(TbGetHandleSize(text))));
    };
    int32_t seconds = 0;
    const bool timed = GetOptionalArgLong(frame, 3, &seconds) && seconds > 0;
    const char* notifier = std::getenv("KQ_NOTIFY_PROGRAM");
    NativeSpawnRequest request;
    request.arguments = {notifier != nullptr && notifier[0] != 0 ? notifier : "notify-send"};
    if (timed)
        request.arguments.insert(request.arguments.end(),
            {"--expire-time", std::to_string(int64_t(seconds) * 1000)});
    request.arguments.insert(request.arguments.end(), {"--", textOf(title.Get()), textOf(message.Get())});
    NativeChildProcess child;
    if (child.Start(request) == 0)
        SetOKStatus(1);
}

void RegisterOutsideProgramCommands()
{
    RegisterCommand(kCommandShowNotification, CmdShowNotification);
    RegisterCommand(kCommandCreateShortcut, CmdCreateAlias);
    RegisterCommand(kCommandResolveShortcut, CmdResolveAlias);
    RegisterCommand(kCommandLaunchExternalProcess, CmdLaunchExternalProcess);
    RegisterCommand(kCommandSetEnvironmentVariable, CmdSetEnvironmentVariable);
}
