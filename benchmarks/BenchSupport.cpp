/*
 * Supplies the benchmarks with scratch folders, repeatable input texts and a way to talk to a
 * private server. Each folder belongs to a function-local static, so it lasts from the first
 * request to program exit. Each text function starts its own generator from the caller's seed, so
 * calls don't influence one another. The server part swaps a link's record with the global main
 * one and sets the global server address; each swap has to be undone by a second one.
 */
#include "benchmarks/BenchSupport.h"

#include "net/tests/KqServerProcess.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <utility>

namespace bench {

namespace {

// Removes the scratch folder at exit.
struct ScratchFolderOwner {
    explicit ScratchFolderOwner(const std::filesystem::path& base)
    {
        std::string pattern = (base / "kqbenchXXXXXX").string();
        // mkdtemp fills in the pattern in place. On failure path stays empty, which the destructor
        // and MemoryScratchFolder both take to mean that there is no folder.
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~ScratchFolderOwner()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        if (!path.empty())
            std::filesystem::remove_all(path, error);
    }
    ScratchFolderOwner(const ScratchFolderOwner&) = delete;
    ScratchFolderOwner& operator=(const ScratchFolderOwner&) = delete;

    std::string path;
};

// Accented letters that Mac Roman and CP1252 both hold.
constexpr char16_t kAccented[] = {u'\u00E9', u'\u00C9', u'\u00E0', u'\u00FC', u'\u00D6', u'\u00F1',
    u'\u00E7', u'\u00C5', u'\u00EE', u'\u00DF'};

std::u16string RandomWord(std::mt19937& random)
{
    std::uniform_int_distribution<int> length(4, 16);
    std::uniform_int_distribution<int> letter(0, 51);
    std::uniform_int_distribution<int> accent(0, 15);
    std::u16string word;
    int n = length(random);
    for (int i = 0; i < n; ++i) {
        if (accent(random) == 0) {
            word += kAccented[letter(random) % std::size(kAccented)];
            continue;
        }
        int l = letter(random);
        // 0 to 25 give a to z and 26 to 51 give A to Z: 27 becomes B.
        word += char16_t(l < 26 ? u'a' + l : u'A' + (l - 26));
    }
    return word;
}

} // namespace

const std::string& ScratchFolder()
{
    static ScratchFolderOwner owner(std::filesystem::temp_directory_path());
    return owner.path;
}

const std::string& MemoryScratchFolder()
{
    // Where /dev/shm is missing or not writable, mkdtemp fails, the path stays empty and the
    // ordinary folder is returned.
    static ScratchFolderOwner owner(std::filesystem::path("/dev/shm"));
    return owner.path.empty() ? ScratchFolder() : owner.path;
}

std::vector<std::u16string> RandomWords(int32_t count, uint32_t seed, int32_t distinct)
{
    std::mt19937 random(seed);
    std::vector<std::u16string> words;
    words.reserve(size_t(count));
    if (distinct <= 0) {
        for (int32_t i = 0; i < count; ++i)
            words.push_back(RandomWord(random));
        return words;
    }
    // The values are drawn independently and may coincide, so distinct is an upper limit on the
    // number of different words.
    std::vector<std::u16string> values;
    for (int32_t i = 0; i < distinct; ++i)
        values.push_back(RandomWord(random));
    std::uniform_int_distribution<int32_t> pick(0, distinct - 1);
    for (int32_t i = 0; i < count; ++i)
        words.push_back(values[size_t(pick(random))]);
    return words;
}

std::vector<uint8_t> RandomSingleByteText(size_t size, uint32_t seed, bool macRoman)
{
    static const char kAscii[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.;:!?-'()";
    std::mt19937 random(seed);
    // sizeof counts the terminating null, so the last usable index is the size less 2.
    std::uniform_int_distribution<int> ascii(0, int(sizeof kAscii) - 2);
    std::uniform_int_distribution<int> high(0x80, 0xFF);
    std::uniform_int_distribution<int> eighth(0, 7);
    std::vector<uint8_t> text(size);
    for (size_t i = 0; i < size; ++i) {
        if (eighth(random) != 0) {
            text[i] = uint8_t(kAscii[ascii(random)]);
            continue;
        }
        int b = high(random);
        // CP1252 leaves five bytes unassigned; both sides would only
        // substitute them.
        while (!macRoman && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D))
            b = high(random);
        text[i] = uint8_t(b);
    }
    return text;
}

std::u16string MixedScriptText(size_t units, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> script(0, 3);
    std::uniform_int_distribution<int> latin(0x20, 0x7E);
    std::uniform_int_distribution<int> cyrillic(0x0410, 0x044F);
    std::uniform_int_distribution<int> cjk(0x4E00, 0x9FFF);
    std::uniform_int_distribution<int> emoji(0x1F600, 0x1F64F);
    std::u16string text;
    // The text can end one unit past the request, when a surrogate pair starts in the last free
    // place.
    text.reserve(units + 16);
    while (text.size() < units) {
        // Runs of 1 to 12 characters of one script, as mixed text has.
        int which = script(random);
        int run = 1 + int(random() % 12);
        for (int i = 0; i < run && text.size() < units; ++i) {
            switch (which) {
            case 0: text += char16_t(latin(random)); break;
            case 1: text += char16_t(cyrillic(random)); break;
            case 2: text += char16_t(cjk(random)); break;
            default: {
                // The offset's upper ten bits go into the high surrogate and its lower ten into
                // the low one: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
                uint32_t c = uint32_t(emoji(random)) - 0x10000;
                text += char16_t(0xD800 + (c >> 10));
                text += char16_t(0xDC00 + (c & 0x3FF));
                break;
            }
            }
        }
    }
    return text;
}

int16_t ServerLink::Connect(uint16_t port)
{
    void* before = ServerAddress();
    // The connection is opened while this link's record stands in the main place. The second swap
    // and the saved address put the globals back whether or not it succeeded.
    std::swap(MainConnectionRecord(), fRecord);
    const int16_t err = kqtest::ConnectToKqServer(port, &fAddress);
    std::swap(MainConnectionRecord(), fRecord);
    SetServerAddress(before);
    return err;
}

ServerScope::ServerScope(ServerLink& link) : fLink(link), fAddress(ServerAddress())
{
    // The initializer has already saved the old address, which must happen before it is
    // overwritten here.
    std::swap(MainConnectionRecord(), fLink.fRecord);
    SetServerAddress(fLink.fAddress);
}

ServerScope::~ServerScope()
{
    // Swapping again returns the records to their owners, so nested scopes have to end in reverse
    // order.
    std::swap(MainConnectionRecord(), fLink.fRecord);
    SetServerAddress(fAddress);
}

} // namespace bench
