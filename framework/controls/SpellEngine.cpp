// The spelling engine over Hunspell: the module-wide instance, its
// dictionaries and word lists, and the search for questioned words.
#include "framework/controls/SpellEngine.h"

#include "platform/native/NativeSpell.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

VSpellEngineHost gNullHost;
// Never null: SpellEngineSetHost puts the null host back when given null, so the calls through
// this pointer need no check.
VSpellEngineHost* gHost = &gNullHost;

// All that lives as long as one opened language. SpellEngineShutdown replaces the whole struct
// with a fresh one, so any field added here is reset along with the rest.
struct EngineState {
    // Null means the engine is off; every public query tests this, through SpellEngineEnsure,
    // before using it.
    NativeSpellDictionary* handle = nullptr;
    int32_t language = 0;
    // Set once an opening has been attempted, so a failed one is not repeated on every word
    // checked.
    bool tried = false;
    std::string personalPath;
    std::set<std::u16string> ignored;
    std::map<std::u16string, std::u16string> replacements;
};

EngineState gEngine;

struct LanguageEntry {
    int32_t index;
    const char* folder;                  // the sub-folder of its word lists
    std::vector<const char*> dictionaries;   // Hunspell names, first found wins
};

const std::vector<LanguageEntry>& Languages()
{
    static const std::vector<LanguageEntry> table = {
        {1, "English", {"en_US", "en_GB", "en_CA", "en_AU"}},
        {2, "German", {"de_DE", "de_AT", "de_CH"}},
        {3, "Spanish", {"es_ES", "es"}},
        {4, "French", {"fr_FR", "fr"}},
        {9, "Norsk", {"nb_NO", "no_NO", "nn_NO"}},
    };
    return table;
}

const LanguageEntry* EntryOf(int32_t language)
{
    // The variant bits fall away: 0x90100 >> 16 is 9, so every Norwegian code shares one entry and
    // one list of dictionary names.
    const int32_t index = language >> 16;
    for (const LanguageEntry& e : Languages())
        if (e.index == index)
            return &e;
    return nullptr;
}

// Adds every line of a word list to the running engine.
void AddWordList(const std::filesystem::path& path)
{
    // A file that cannot be opened makes the first getline fail, so a personal dictionary not yet
    // written simply adds nothing.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the carriage return of CRLF files and trailing spaces, which would otherwise
        // become part of the word. Leading spaces are kept.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        NativeSpellAddUtf8(gEngine.handle, line);
    }
}

void AddWordLists(const std::filesystem::path& folder)
{
    std::error_code error;
    std::vector<std::filesystem::path> lists;
    // With the error code passed in, a folder that cannot be opened gives an empty iteration
    // instead of an exception, so a language without a sub-folder is no failure. The extension
    // must be ".txt" in exactly this case.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && entry.path().extension() == ".txt")
            lists.push_back(entry.path());
    // Directory order is unspecified; sorting makes the lists load in the same order on each run.
    std::sort(lists.begin(), lists.end());
    for (const auto& path : lists)
        AddWordList(path);
}

// The answer of an opening step that found nothing to open.
constexpr int16_t kSpellNothingOpened = 1;

bool IsLatinLetter(char16_t c)
{
    // The Latin-1 letters: the range from 0xC0 holds two signs that are not letters,
    // multiplication (0xD7) and division (0xF7), while 0xAA, 0xB5 and 0xBA stand alone below it.
    // Any unit above 0xFF ends a word.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == 0xAA || c == 0xB5 || c == 0xBA
        || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

bool IsDigitUnit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

void SpellEngineSetHost(VSpellEngineHost* host)
{
    // The host is kept by pointer, so it must outlive its use here. An engine already running
    // keeps its dictionaries; new folders count from the next opening.
    gHost = host != nullptr ? host : &gNullHost;
}

std::string SpellGetEngineFolder()
{
    return gHost->GetEngineFolder();
}

int16_t SpellEngineStart(int32_t language)
{
    // The engine is Hunspell on the language's main dictionary: the first
    // of its names the engine folder holds.
    const LanguageEntry* entry = EntryOf(language);
    const std::string folder = SpellGetEngineFolder();
    if (entry == nullptr || folder.empty())
        return kSpellNothingOpened;
    const std::filesystem::path base(folder);
    std::error_code error;
    for (const char* name : entry->dictionaries) {
        const auto aff = base / (std::string(name) + ".aff");
        const auto dic = base / (std::string(name) + ".dic");
        // Hunspell needs both the affix file and the word file, so a name with just one of them is
        // passed over. If a pair exists but does not open, the loop still goes on to the next
        // name.
        if (!std::filesystem::exists(aff, error) || !std::filesystem::exists(dic, error))
            continue;
        gEngine.handle = NativeSpellOpen(aff.c_str(), dic.c_str());
        if (gEngine.handle != nullptr)
            return 0;
    }
    return kSpellNothingOpened;
}

int16_t SpellOpenDictionaries(const std::string& folder, int32_t language)
{
    // SpellEngineLoad has already started the engine when it gets here; a direct caller may not
    // have, and the lists can only be added to an open handle.
    if (gEngine.handle == nullptr) {
        if (const int16_t started = SpellEngineStart(language); started != 0)
            return started;
    }
    const LanguageEntry* entry = EntryOf(language);
    const std::filesystem::path base(folder);
    AddWordLists(base);
    if (entry != nullptr)
        AddWordLists(base / entry->folder);
    return 0;
}

int16_t SpellOpenPersonalDictionary(int32_t language)
{
    gEngine.personalPath.clear();
    // Without a user folder there is no personal dictionary; the engine
    // runs on without it.
    const std::string user = gHost->GetUserFolder();
    if (user.empty())
        return 0;
    // The language code goes in as decimal: 0x10000 gives "perso65536.dic". Setting the path is
    // also what makes SpellAddWord write to the file.
    gEngine.personalPath = (std::filesystem::path(user) / ("perso" + std::to_string(language) + ".dic")).string();
    AddWordList(gEngine.personalPath);
    return 0;
}

void SpellClosePersonalDictionary()
{
    // Only the path is forgotten, so later words are no longer saved. Words already read stay in
    // the engine until it stops.
    gEngine.personalPath.clear();
}

void SpellEngineStop()
{
    NativeSpellClose(gEngine.handle);
    gEngine.handle = nullptr;
}

void SpellCloseDictionaries()
{
    // The word lists live in the engine: they close with it.
    SpellEngineStop();
}

bool SpellEngineLoad(int32_t language)
{
    const std::string folder = SpellGetEngineFolder();
    if (folder.empty())
        return false;
    // Set before the steps run; if one fails, the shutdown below returns it to 0. Callers come
    // here with the engine closed, since SpellEngineStart overwrites the handle.
    gEngine.language = language;
    if (SpellEngineStart(language) != 0 || SpellOpenDictionaries(folder, language) != 0
        || SpellOpenPersonalDictionary(language) != 0) {
        SpellEngineShutdown();
        return false;
    }
    return true;
}

bool SpellEngineConnect(int32_t language)
{
    if (gEngine.handle != nullptr)
        return true;
    return SpellEngineLoad(language != 0 ? language : gHost->GetDefaultLanguage());
}

bool SpellEngineIsLanguageSupported(int32_t language)
{
    const uint32_t code = uint32_t(language);
    static const uint32_t english[] = {0x10000, 0x10040, 0x10080, 0x10090, 0x10100, 0x10180, 0x10200, 0x10280, 0x10290, 0x11000};
    static const uint32_t german[] = {0x20000, 0x20001, 0x20010, 0x20011, 0x20020, 0x20030, 0x20100, 0x20120, 0x20200, 0x20220};
    static const uint32_t french[] = {0x40000, 0x40010, 0x40011, 0x40020, 0x40021, 0x40030, 0x40040, 0x40050, 0x40060, 0x40070};
    static const uint32_t norwegian[] = {0x90000, 0x90100, 0x90200};
    // Compares the whole code, variant included, unlike EntryOf. A supported code may still fail
    // to open when its dictionary is not installed.
    auto in = [code](const auto& list) { return std::find(std::begin(list), std::end(list), code) != std::end(list); };
    if (in(english) || in(german) || in(french) || in(norwegian))
        return true;
    if (code == 0x30000 || code == 0x30201 || (code >= 0x30100 && code <= 0x30113))
        return true;
    return code >= 0x40080 && code <= 0x40091;
}

bool SpellEngineEnsure()
{
    if (!gEngine.tried) {
        // An engine that does not open leaves the checker off until the
        // language is set again.
        (void)SpellEngineConnect(0);
        // Must follow the connect: a failed load ends in SpellEngineShutdown, which clears this
        // flag, and setting it earlier would let every later call search the folders again.
        gEngine.tried = true;
    }
    return gEngine.handle != nullptr;
}

void SpellEngineShutdown()
{
    SpellClosePersonalDictionary();
    SpellCloseDictionaries();
    SpellEngineStop();
    gEngine = EngineState{};
}

bool SpellEngineSetLanguage(int32_t language)
{
    if (!SpellEngineIsLanguageSupported(language))
        return false;
    // Closing first also drops the ignored words and the replacements, so they do not carry over
    // to the new language. An unsupported code has returned above and leaves the running engine as
    // it was.
    SpellEngineShutdown();
    gEngine.tried = true;
    if (SpellEngineLoad(language))
        return true;
    SpellEngineShutdown();   // the next use tries again
    return false;
}

int32_t SpellEngineGetLanguage()
{
    return gEngine.language;
}

void SpellGetSuggestions(const std::u16string& word, std::vector<std::u16string>& out)
{
    out.clear();
    if (!SpellEngineEnsure() || word.empty())
        return;
    NativeSpellSuggest(gEngine.handle, word, out);
}

void SpellIgnoreWord(const std::u16string& word)
{
    if (SpellEngineEnsure())
        gEngine.ignored.insert(word);
}

void SpellAddWord(const std::u16string& word)
{
    if (!SpellEngineEnsure() || word.empty())
        return;
    NativeSpellAdd(gEngine.handle, word);
    // The word counts at once through the engine; the appended UTF-8 line is what AddWordList
    // reads at the next opening. Without a user folder the word lasts only until the engine
    // closes.
    if (!gEngine.personalPath.empty()) {
        std::ofstream out(gEngine.personalPath, std::ios::app);
        out << NativeSpellUtf8Of(word) << '\n';
    }
}

void SpellAddAutoReplacement(const std::u16string& word, const std::u16string& replacement)
{
    if (SpellEngineEnsure())
        gEngine.replacements[word] = replacement;
}

bool SpellIsWordCorrect(const std::u16string& word)
{
    // With no engine every word passes, so a text is never marked merely because no dictionary was
    // found.
    if (!SpellEngineEnsure())
        return true;
    if (gEngine.ignored.count(word) != 0)
        return true;
    return NativeSpellCheck(gEngine.handle, word);
}

// Finds one word per call; to go on, pass the finding's offset plus its length as the next from.
// In "see teh cat" with "teh" unknown, the scan accepts "see", then stops with start 4 and i 7,
// giving offset 4 and length 3.
SpellFinding SpellCheckText(const std::u16string& text, int32_t from)
{
    SpellFinding finding;
    if (!SpellEngineEnsure())
        return finding;
    const int32_t n = int32_t(text.size());
    int32_t i = std::max(from, int32_t(0));
    while (i < n) {
        if (!IsLatinLetter(text[size_t(i)]) && !IsDigitUnit(text[size_t(i)])) {
            ++i;
            continue;
        }
        // A word: letters and digits, with apostrophes between letters.
        const int32_t start = i;
        bool digits = false;
        while (i < n) {
            const char16_t c = text[size_t(i)];
            if (IsLatinLetter(c)) {
                ++i;
            } else if (IsDigitUnit(c)) {
                digits = true;
                // An apostrophe joins only when a letter follows, so "don't" is one word while the
                // closing quote in "cats'" is left out. An opening quote never gets here, because
                // the outer loop skips it as a separator.
                ++i;
            } else if ((c == u'\'' || c == 0x2019) && i + 1 < n && IsLatinLetter(text[size_t(i + 1)]) && i > start) {
                ++i;
            } else {
                break;
            }
        }
        // Words with a digit, such as "3rd", are passed over whole; i already stands past them, so
        // the outer loop moves on.
        if (digits)
            continue;
        const std::u16string word = text.substr(size_t(start), size_t(i - start));
        // Replacements are looked up before the ignored words and the dictionary, so they apply
        // even to a word Hunspell accepts. The match is exact, case included.
        auto replacement = gEngine.replacements.find(word);
        if (replacement != gEngine.replacements.end()) {
            finding.status = SpellStatus::AutoReplace;
            finding.replacement = replacement->second;
        } else if (!SpellIsWordCorrect(word)) {
            finding.status = SpellStatus::Questioned;
        } else {
            continue;
        }
        finding.offset = start;
        finding.length = i - start;
        return finding;
    }
    return finding;
}
