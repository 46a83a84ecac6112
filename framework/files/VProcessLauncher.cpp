// The launcher over the native spawn layer. Texts go to the system as UTF-8.
// Every wait on the program is cut into short slices with a turn of the host
// between them; the native layer drains the program's other pipes meanwhile.
#include "framework/files/VProcessLauncher.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VMemoryMgr.h"
#include "platform/native/NativeSpawn.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Longest single wait on a pipe before the host gets a turn.
constexpr int32_t kWaitSliceMs = 50;
// Longest wait of GetStatus for a program that closed its output.
constexpr int32_t kStatusWaitMs = 5000;

std::string Utf8Of(const VString& text)
{
    // Reads the text in place without a copy, so the view must not outlive this call.
    UniTextView view(text, /*copy=*/false);
    const int32_t length = view.Length();
    if (length <= 0)
        return std::string();
    // A UTF-16 unit needs at most 3 UTF-8 bytes, and a surrogate pair takes 4 for its two units,
    // so the buffer cannot run short. 10 units get 31 bytes, of which the conversion may fill 30.
    std::vector<uint8_t> bytes(size_t(length) * 3 + 1, 0);
    int32_t produced = 0;
    ConvertUnitsToBytes(view.Units(), length, kCharSetUTF8, nullptr, bytes.data(), int32_t(bytes.size()) - 1,
        &produced);
    return std::string(reinterpret_cast<const char*>(bytes.data()), size_t(std::max(produced, 0)));
}

// A new manager handle holding the bytes; null when memory is short.
Handle NewHandleWithBytes(const std::string& bytes)
{
    if (gMemoryMgr == nullptr)
        return nullptr;
    return gMemoryMgr->NewHandleFromData(bytes.data(), uint32_t(bytes.size()));
}

void DisposeHandle(Handle& h)
{
    if (h != nullptr && gMemoryMgr != nullptr)
        gMemoryMgr->DisposeHandle(h);
    // Clearing the caller's variable makes a second call harmless, which the setters and the
    // destructor rely on.
    h = nullptr;
}

// The bytes of a manager handle.
std::string BytesOf(Handle h)
{
    if (h == nullptr || *h == nullptr || gMemoryMgr == nullptr)
        return std::string();
    // Manager blocks can move, so the handle stays locked while the bytes are copied out.
    HandleLockGuard lock(h);
    return std::string(*h, gMemoryMgr->GetHandleSize(h));
}

// Bytes of multi-byte UTF-8 characters are all 0x80 or above and never match, so splitting cannot
// cut a character in two.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// The header only forward-declares the types held by the unique_ptr members. Destroying them needs
// the full types, so constructor and destructor are defined here.
VProcessLauncher::VProcessLauncher() = default;

VProcessLauncher::~VProcessLauncher()
{
    fChild.reset();
    DisposeHandle(fCommandLine);
    DisposeHandle(fEnvironment);
    fArguments.reset();
}

// --- setting up ---

void VProcessLauncher::StoreCommandLine(const VString* text)
{
    // The old text goes first. With null text the handle stays null, and Launch then finds no
    // words and fails.
    DisposeHandle(fCommandLine);
    if (text != nullptr)
        fCommandLine = NewHandleWithBytes(Utf8Of(*text) + '\0');
}

void VProcessLauncher::SetCommandLine(const VString* text)
{
    StoreCommandLine(text);
}

void VProcessLauncher::SetCommandLineMac(const char* text)
{
    if (text == nullptr) {
        StoreCommandLine(nullptr);
        return;
    }
    VText converted;
    converted.FromChars(text, 0, int32_t(std::strlen(text)), kCharSetMacRoman);
    StoreCommandLine(&converted);
}

void VProcessLauncher::AddArgument(const VString& text)
{
    // The list is made on first use. Launch does not empty it, so a second Launch passes the same
    // arguments again.
    if (fArguments == nullptr)
        fArguments.reset(new (std::nothrow) VArrayString(0));
    if (fArguments != nullptr)
        fArguments->AppendString(text, /*synchronized=*/false);
}

void VProcessLauncher::AddArgumentMac(const char* text)
{
    VText converted;
    // Null text still adds an empty argument, so the arguments after it keep their positions.
    if (text != nullptr)
        converted.FromChars(text, 0, int32_t(std::strlen(text)), kCharSetMacRoman);
    AddArgument(converted);
}

void VProcessLauncher::SetCurrentDirectory(const VString& folder)
{
    fStartFolder.FromVString(folder);
}

void VProcessLauncher::SetEnvironment(const VArrayString& names, const VArrayString& values)
{
    // Done before the checks, so that arrays refused below leave no earlier environment behind.
    FreeEnvironment();
    const int32_t count = names.GetCount();
    if (count == 0 || count != values.GetCount())
        return;
    std::vector<std::pair<std::string, std::string>> pairs;
    // String array elements are numbered from 1.
    for (int32_t i = 1; i <= count; ++i) {
        const VString* name = names.GetStringElement(i);
        const VString* value = values.GetStringElement(i);
        if (name == nullptr || value == nullptr)
            continue;
        std::string nameText = Utf8Of(*name);
        // The first "=" ends the name in an entry and a zero ends the entry, so a name holding
        // either would be read back as something else.
        if (nameText.empty() || nameText.find('=') != std::string::npos || nameText.find('\0') != std::string::npos)
            continue;
        std::string valueText = Utf8Of(*value);
        if (valueText.find('\0') != std::string::npos)
            continue;
        pairs.emplace_back(std::move(nameText), std::move(valueText));
    }
    // By name; among pairs of one name the last given stays.
    std::stable_sort(pairs.begin(), pairs.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::string>> unique;
    for (auto& pair : pairs) {
        // The stable sort keeps equal names in the order given, so overwriting the last entry lets
        // the later pair win. A=1, B=2, A=3 sorts to A=1, A=3, B=2 and ends as A=3, B=2.
        if (!unique.empty() && unique.back().first == pair.first)
            unique.back() = std::move(pair);
        else
            unique.push_back(std::move(pair));
    }
    // The caller's variables first, less those given here.
    std::vector<std::string> given;
    // Taken from the sorted list, so the names are in the order that binary_search below requires.
    for (const auto& pair : unique)
        given.push_back(pair.first);
    std::vector<std::string> inherited;
    // The caller's variables are captured now, not at Launch; changes made to them in between do
    // not reach the program.
    NativeCurrentEnvironment(&inherited);
    std::string block;
    for (const std::string& entry : inherited) {
        const bool replaced = std::binary_search(given.begin(), given.end(), entry.substr(0, entry.find('=')));
        // An empty entry would look like the closing zero and cut the block short for Launch.
        if (!replaced && !entry.empty())
            block += entry + '\0';
    }
    for (const auto& pair : unique)
        block += pair.first + "=" + pair.second + '\0';
    // The extra zero ends the list. A=3 and B=2 alone give "A=3", zero, "B=2", zero, zero: 9
    // bytes.
    block += '\0';
    fEnvironment = NewHandleWithBytes(block);
}

void VProcessLauncher::FreeEnvironment()
{
    DisposeHandle(fEnvironment);
}

uint8_t VProcessLauncher::GetOption(int32_t which) const
{
    return which >= 0 && which < 4 ? fOptions[which] : 0;
}

void VProcessLauncher::SetOption(int32_t which, uint8_t value)
{
    if (which >= 0 && which < 4)
        fOptions[which] = value;
}

// --- running ---

bool VProcessLauncher::SplitCommandLine(const char* text, std::vector<std::string>* words)
{
    if (words == nullptr)
        return false;
    words->clear();
    if (text == nullptr)
        return true;
    std::string word;
    // Kept apart from the word's text so that an empty pair of quotes counts as a word: a '' b
    // gives three words, the second empty.
    bool inWord = false;
    for (const char* p = text; *p != 0; ++p) {
        const char c = *p;
        if (IsSpace(c)) {
            if (inWord)
                words->push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            // Stopping here also keeps the loop's own step from running past the terminating zero.
            if (*++p == 0)
                return false;
            word += *p;
        } else if (c == '\'') {
            // Ends on the closing quote, which the outer loop then steps over. The word stays
            // open, so a'b c'd is the single word ab cd.
            while (*++p != '\'') {
                if (*p == 0)
                    return false;
                word += *p;
            }
        } else if (c == '"') {
            while (*++p != '"') {
                if (*p == 0)
                    return false;
                // Before any other character the backslash is kept: "a\n" yields a, backslash, n.
                if (*p == '\\' && (p[1] == '"' || p[1] == '\\'))
                    ++p;
                word += *p;
            }
        } else {
            word += c;
        }
    }
    if (inWord)
        words->push_back(word);
    return true;
}

int16_t VProcessLauncher::Launch()
{
    // The earlier child is released and its end marks cleared before anything can fail, so after a
    // failed launch the other methods find no child.
    fChild.reset();
    fOutputEnded = false;
    fErrorEnded = false;

    NativeSpawnRequest request;
    const std::string commandLine = BytesOf(fCommandLine);
    // The first word names the program, so a command line of blanks alone fails even though it
    // splits without error.
    if (!SplitCommandLine(commandLine.c_str(), &request.arguments) || request.arguments.empty())
        return kLaunchFailed;
    const int32_t count = fArguments != nullptr ? fArguments->GetCount() : 0;
    for (int32_t i = 1; i <= count; ++i) {
        const VString* argument = fArguments->GetStringElement(i);
        request.arguments.push_back(argument != nullptr ? Utf8Of(*argument) : std::string());
    }
    if (fStartFolder.GetLength() > 0)
        request.folder = Utf8Of(fStartFolder);
    // Declared outside the block below because the request holds only a pointer to it, which must
    // stay valid until Start.
    std::vector<std::string> environment;
    if (fEnvironment != nullptr) {
        const std::string block = BytesOf(fEnvironment);
        // Stops at the empty entry that closes the block. In the 9-byte example of SetEnvironment,
        // entries start at 0 and 4 and the loop ends at 8.
        for (size_t at = 0; at < block.size() && block[at] != 0;) {
            const size_t end = block.find('\0', at);
            if (end == std::string::npos)
                break;
            environment.push_back(block.substr(at, end - at));
            at = end + 1;
        }
        request.environment = &environment;
    }
    request.pipeInput = fRedirectInput;
    request.pipeOutput = fRedirectOutput;

    fChild.reset(new (std::nothrow) NativeChildProcess());
    if (fChild == nullptr)
        return kLaunchFailed;
    if (fChild->Start(request) != 0) {
        fChild.reset();
        return kLaunchFailed;
    }
    return kLaunchStarted;
}

bool VProcessLauncher::WriteWhole(const char* bytes, int32_t count)
{
    while (count > 0) {
        const int32_t written = fChild->Write(bytes, count, kWaitSliceMs);
        if (written < 0)
            return false;
        // Nothing was taken within the slice. The loop has no overall limit: it goes on until the
        // program reads or the write fails.
        if (written == 0)
            SchedulerTakeTurns(-1);
        bytes += written;
        count -= written;
    }
    return true;
}

int32_t VProcessLauncher::WriteInput(const void* bytes, int32_t count)
{
    SchedulerTakeTurns(-1);
    if (fChild == nullptr || !fChild->HasInput())
        return -1;
    int32_t written = 0;
    if (bytes != nullptr) {
        const char* data = static_cast<const char*>(bytes);
        while (written < count) {
            // 20000 bytes go out as 8192, 8192 and 3616, with a turn after each of the two full
            // blocks.
            const int32_t block = std::min(kLaunchInputBlock, count - written);
            if (!WriteWhole(data + written, block))
                break;
            // Only whole blocks are counted; one that fails partway adds nothing to the result.
            written += block;
            if (block == kLaunchInputBlock)
                SchedulerTakeTurns(-1);
        }
    }
    // Reached after a failed write and for null bytes too, so one call always uses up the input.
    fChild->CloseInput();
    return written;
}

void VProcessLauncher::BeforeReading()
{
}

int32_t VProcessLauncher::ReadStream(int32_t stream, void* buffer, int32_t size)
{
    SchedulerTakeTurns(-1);
    if (fChild == nullptr || !fRedirectOutput)
        return -1;
    // Returns 0 rather than -1, and leaves the end marks alone, because the stream has not ended.
    if (buffer == nullptr || size <= 0)
        return 0;
    for (;;) {
        const int32_t count = fChild->Read(stream, buffer, size, kWaitSliceMs);
        // The mark is set only by reading up to this point, and GetStatus waits only when both
        // streams have theirs. A caller must therefore read output and error to -1 to get that
        // wait.
        if (count < 0) {
            (stream == kNativeChildOutput ? fOutputEnded : fErrorEnded) = true;
            return -1;
        }
        if (count > 0)
            return count;
        SchedulerTakeTurns(-1);
    }
}

int32_t VProcessLauncher::ReadOutput(void* buffer, int32_t size)
{
    return ReadStream(kNativeChildOutput, buffer, size);
}

int32_t VProcessLauncher::ReadError(void* buffer, int32_t size)
{
    return ReadStream(kNativeChildError, buffer, size);
}

int32_t VProcessLauncher::GetStatus()
{
    // 0 is also the answer when nothing was launched or the wait runs out, so by itself it does
    // not prove a successful end.
    if (fChild == nullptr)
        return 0;
    int32_t code = 0;
    if (fChild->CheckExit(&code))
        return code;
    if (!fRedirectOutput || !fOutputEnded || !fErrorEnded)
        return 0;
    // The program closed its output: it is ending.
    for (int32_t waited = 0; waited < kStatusWaitMs; waited += kWaitSliceMs) {
        // 5000 ms in slices of 50 makes at most 100 waits. Time spent in the host's turns is not
        // counted, so the call can last longer.
        if (fChild->WaitExit(kWaitSliceMs, &code))
            return code;
        SchedulerTakeTurns(-1);
    }
    return 0;
}
