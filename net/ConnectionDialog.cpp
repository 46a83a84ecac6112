// The connection dialog's pages, searches and favourites. A search is open
// only for the page shown (SwitchToPage closes the previous one; the
// destructor closes what is left); the timer restarts it every 600 ticks
// and merges its replies into the page's lists.
#include "net/ConnectionDialog.h"

#include "net/ConnectionServices.h"

#include "net/ClientFolders.h"
#include "net/NetComponents.h"
#include "net/ServerFileCache.h"

#include "protocol/NetFileTypes.h"

#include "platform/native/NativeFileSecurity.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbNativeText.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Holds the connection dialog's state and logic without drawing anything: a runner shows the form
// and calls back with object actions, double clicks and timer ticks. RunModal fills the lists and
// favourites, builds the tabs, hands control to the runner, and stores the accepted choice as a
// favourite. The timer opens the search of the page shown and merges its replies into parallel
// lists, where one line number means the same server in each. ReadChoice turns the selected line
// or the typed address into a kind, name and address, and UpdateOk enables OK from that kind.
// After a change to the lists or the page, these two must run again in that order.
ServerSearchService* sSearch = nullptr;   // null: the component's own
NullConnectionDialogRunner sNullRunner;
ConnectionDialogRunner* sRunner = &sNullRunner;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kRunnerSlotListed = (RegisterDelegateSlot("ConnectionDialogRunner",
    [](const void*) { return sRunner != &sNullRunner; }, nullptr), true);
uint32_t sCreator = 0x4B51434Cu;   // 'KQCL'

constexpr int16_t kKindAppleTalk = 1;
constexpr int16_t kKindTcp = 2;
constexpr int16_t kKindIpx = 4;
constexpr int16_t kTabTitlesList = 1098;
constexpr int16_t kFirstTabTitle = 3;
constexpr int32_t kPageCount = 5;
constexpr int32_t kTimerTicks = 15;
constexpr uint32_t kSearchRestartTicks = 600;
constexpr int32_t kFirstSearchValue = 1000;
constexpr int32_t kLaterSearchValue = 3000;
constexpr int32_t kMaxListLines = 1000;
constexpr const char* kAnyZone = "*";

constexpr const char* kFavouriteLists[] = { "tFavoris", "tFavoris2", "tFavoris3" };
constexpr const char* kTcpLists[] = { "tIPList", "tIPList2", "tIPList3" };
constexpr const char* kIpxLists[] = { "tIPXList", "tIPXList2", "tIPXList3" };
constexpr const char* kAppleTalkLists[] = { "tNBPList", "tNBPList2", "tNBPList3" };
constexpr const char* kAppleTalkServerLists[] = { "tNBPList2", "tNBPList3" };
// Arrays whose selection moves together.
const std::vector<std::vector<std::string>> kParallelArrays = {
    { "tFavoris", "tFavoris2", "tFavoris3" },
    { "tIPList", "tIPList2", "tIPList3" },
    { "tIPXList", "tIPXList2", "tIPXList3" },
    { "tNBPList2", "tNBPList3" },
};

// The length byte is limited to the room in the field, so a damaged record cannot make the read
// run past it: in a 32-byte field a length of 200 yields 31 characters.
std::string FromPascal(const uint8_t* p, int32_t field)
{
    int32_t n = std::min<int32_t>(p[0], field - 1);
    return std::string(reinterpret_cast<const char*>(p + 1), size_t(n));
}

bool ToPascal(const std::string& text, uint8_t* field, int32_t size)
{
    // One byte of the field is the length, so a 32-byte field takes at most 31 characters. Longer
    // text is refused, not cut. The length is a single byte, so size may not exceed 256.
    if (int32_t(text.size()) > size - 1)
        return false;
    field[0] = uint8_t(text.size());
    std::memcpy(field + 1, text.data(), text.size());
    return true;
}

std::string MacToNative(const std::string& mac)
{
    // Callers pass text taken from Pascal strings, at most 255 bytes, which leaves about four
    // output bytes for each input byte.
    uint8_t out[1024];
    int32_t n = TbTextMacToNative(reinterpret_cast<const uint8_t*>(mac.data()), int32_t(mac.size()),
        out, sizeof out);
    return std::string(reinterpret_cast<const char*>(out), size_t(n));
}

std::string FavouritesFolder()
{
    char path[4096];
    // Creates the folder when needed. The result is empty when that fails, and callers then skip
    // reading or storing favourites.
    GetClientFolderPath(kClientFolderShared, path, sizeof path, /*create=*/true);
    return path;
}

// A favourite's file name: the choice's name as one plain file name, or
// "" when it cannot be one.
std::string FavouriteFileName(const std::string& name)
{
    return IsSafeLocalName(name) ? name : std::string();
}

bool ReadFavouriteFile(const fs::path& path, FavouriteRecord* record)
{
    uint32_t type = 0;
    std::error_code error;
    const bool typed = ReadFileType(path.c_str(), &type);
    // A file that carries a type must have the favourite type. One without a type is taken only
    // when its size is exactly one record, so other files in the folder are not read as
    // favourites. A size that cannot be read fails this test too.
    if ((typed && type != kFavouriteFileType)
        || (!typed && fs::file_size(path, error) != uintmax_t(kFavouriteRecordSize)))
        return false;
    std::ifstream in(path, std::ios::binary);
    uint8_t bytes[kFavouriteRecordSize];
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (in.gcount() != kFavouriteRecordSize)
        return false;
    return ReadFavouriteRecord(bytes, kFavouriteRecordSize, record) == 0;
}

bool WriteFavouriteFile(const fs::path& path, const FavouriteRecord& record, bool create)
{
    uint8_t bytes[kFavouriteRecordSize];
    // The record is encoded before the file is touched, so a field that is too long neither
    // creates a file nor changes an existing one.
    if (WriteFavouriteRecord(record, bytes) != 0)
        return false;
    int32_t file = kTbNoFile;
    int32_t err = create ? TbNativeCreateNew(path.c_str(), &file)
                         : TbNativeOpen(path.c_str(), kTbNativeReadWrite, &file);
    if (err != 0)
        return false;
    // the file works with the umask's rights too
    (void)NativeSetFilePermissions(path.c_str(), kNativeOwnerRead | kNativeOwnerWrite);
    int32_t written = 0;
    bool ok = TbNativeSeek(file, 0, /*fromStart=*/true) == 0
        && TbNativeWrite(file, bytes, kFavouriteRecordSize, &written) == 0
        && written == kFavouriteRecordSize;
    // The close stands first in the condition so that it runs even after a failed write; behind
    // "ok &&" the file would stay open.
    ok = TbNativeClose(file) == 0 && ok;
    if (ok && create)
        // the type is only a label: the file reads without it
        (void)WriteFileTypeAndCreator(path.c_str(), kFavouriteFileType, sCreator);
    return ok;
}

} // namespace

// --- records and replies ---

int16_t ReadFavouriteRecord(const uint8_t* bytes, int32_t length, FavouriteRecord* record)
{
    if (bytes == nullptr || length < kFavouriteRecordSize)
        return kFavouriteErrShort;
    // Fields lie at fixed offsets: address at 0, user name at 82, password at 114 and the two-byte
    // kind at 146, copied in the machine's byte order. WriteFavouriteRecord uses the same offsets,
    // and both must change together or stored favourites become unreadable.
    FavouriteRecord read;
    read.address = FromPascal(bytes, kFavouriteAddressField);
    read.userName = FromPascal(bytes + 82, kFavouriteUserField);
    read.password = FromPascal(bytes + 114, kFavouriteUserField);
    std::memcpy(&read.kind, bytes + 146, 2);
    *record = std::move(read);
    return 0;
}

int16_t WriteFavouriteRecord(const FavouriteRecord& record, uint8_t out[kFavouriteRecordSize])
{
    // Starts from zeros so the unused tail of each field is written as zeros and not as leftover
    // memory. out is filled only when all three texts fit.
    uint8_t bytes[kFavouriteRecordSize] = {};
    if (!ToPascal(record.address, bytes, kFavouriteAddressField)
        || !ToPascal(record.userName, bytes + 82, kFavouriteUserField)
        || !ToPascal(record.password, bytes + 114, kFavouriteUserField))
        return kFavouriteErrTooLong;
    std::memcpy(bytes + 146, &record.kind, 2);
    std::memcpy(out, bytes, sizeof bytes);
    return 0;
}

bool ParseSearchReplies(const uint8_t* bytes, int32_t length, int32_t count,
    std::vector<SearchReply>* replies)
{
    int32_t at = 0;
    auto next = [&](std::string* text) {
        // Checks that the length byte and the text it announces both lie within length before
        // reading them.
        if (bytes == nullptr || at >= length || at + 1 + bytes[at] > length)
            return false;
        *text = std::string(reinterpret_cast<const char*>(bytes + at + 1), bytes[at]);
        at += 1 + bytes[at];
        return true;
    };
    // Each reply is three Pascal strings in a row. The bytes 1 'A' 0 2 '1' '2' with count 1 give
    // the name "A", an empty second text and the address "12", and at ends on 6. When a string
    // does not fit, the unfinished reply is dropped while those already added stay in replies.
    for (int32_t i = 0; i < count; ++i) {
        SearchReply reply;
        if (!next(&reply.name) || !next(&reply.second) || !next(&reply.address))
            return false;
        replies->push_back(std::move(reply));
    }
    return true;
}

void SetServerSearchService(ServerSearchService& search)
{
    // Only the address is kept, so the service must outlive its use. It should not be replaced
    // while a dialog has a search open, because CloseSearch passes the open handle to whichever
    // service is current then.
    sSearch = &search;
}

void ResetServerSearchService()
{
    sSearch = nullptr;
}

ServerSearchService& CurrentServerSearch()
{
    return sSearch != nullptr ? *sSearch : ComponentServerSearch();
}

void SetConnectionDialogRunner(ConnectionDialogRunner& runner)
{
    sRunner = &runner;
}

void ResetConnectionDialogRunner()
{
    sRunner = &sNullRunner;
}

void SetClientCreatorCode(uint32_t creator)
{
    sCreator = creator;
}

uint32_t ClientCreatorCode()
{
    return sCreator;
}

// --- the dialog ---

DBOpenDialogClient::DBOpenDialogClient(bool showTcpFirst)
{
    // The slots follow the order of the pages TCP, IPX and AppleTalk, because SearchSlot computes
    // a slot as page minus kPageTcp. A component number of 0 means the kind is not available, and
    // InitDialog then leaves its tab out.
    fComponents[0] = NetFindComponent(kKindTcp);
    fComponents[1] = NetFindComponent(kKindIpx);
    fComponents[2] = NetFindComponent(kKindAppleTalk);
    SetUpdateClientResources(false);
    if (showTcpFirst)
        fPage = kPageTcp;
}

DBOpenDialogClient::~DBOpenDialogClient()
{
    // Pages without an open search are skipped by CloseSearch, so the loop needs no knowledge of
    // the page last shown.
    for (int16_t page = kPageTcp; page <= kPageAppleTalk; ++page)
        CloseSearch(page);
}

bool DBOpenDialogClient::RunModal()
{
    // PrepareOpen comes first because reading the favourites can change fPage, which InitDialog
    // then turns into a selected tab.
    PrepareOpen();
    InitDialog();
    fAccepted = false;
    // Both answers are needed: the runner's own result and fAccepted, which only bOK or an
    // accepting double click sets. It is cleared just before, so an earlier run of the same dialog
    // cannot count.
    bool accepted = sRunner->RunModal(*this) && fAccepted;
    if (accepted)
        OnAccepted();
    return accepted;
}

int16_t DBOpenDialogClient::ComponentOfPage(int16_t page) const
{
    int32_t slot = SearchSlot(page);
    return slot < 0 ? 0 : fComponents[slot];
}

int32_t DBOpenDialogClient::SearchSlot(int16_t page) const
{
    // Answers -1 for the favourites and address pages, which have no search. The three search
    // pages must keep consecutive numbers in the order of fComponents.
    return page >= kPageTcp && page <= kPageAppleTalk ? page - kPageTcp : -1;
}

void DBOpenDialogClient::EmptyLists(const char* const* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        fLists[names[i]] = List();
}

const char* const* DBOpenDialogClient::PageLists(int16_t page, int32_t* count) const
{
    *count = 3;
    switch (page) {
    case kPageFavourites:
        return kFavouriteLists;
    case kPageTcp:
        return kTcpLists;
    case kPageIpx:
        return kIpxLists;
    // The zone list is left out, so clearing the page for new replies keeps the zones and the one
    // selected. The address list is the last entry in each group, which is what MergeReplies
    // relies on.
    case kPageAppleTalk:
        *count = 2;
        return kAppleTalkServerLists;
    default:
        *count = 0;
        return nullptr;
    }
}

void DBOpenDialogClient::EmptySearchLists(int16_t page)
{
    int32_t count = 0;
    const char* const* names = PageLists(page, &count);
    EmptyLists(names, count);
}

void DBOpenDialogClient::PrepareOpen()
{
    for (const char* const* group : { kFavouriteLists, kTcpLists, kIpxLists, kAppleTalkLists })
        EmptyLists(group, 3);
    // Listed in the order of fComponents, as one index serves both. A missing component leaves its
    // text empty.
    const char* infos[] = { "vInfoIP", "vInfoIPX", "vInfoADSP" };
    for (int32_t i = 0; i < 3; ++i) {
        char name[256] = {};
        if (fComponents[i] != 0)
            NetComponentName(fComponents[i], name, sizeof name);
        fTexts[infos[i]] = name;
    }
    fCheckBox = UpdateClientResources();
    ReadFavourites();
}

void DBOpenDialogClient::ReadFavourites()
{
    const std::string folder = FavouritesFolder();
    if (folder.empty()) {
        fPage = kPageTcp;
        return;
    }
    struct Found {
        std::string name;
        FavouriteRecord record;
        fs::file_time_type when;
    };
    std::vector<Found> found;
    std::error_code error;
    // The error-code forms are used so that an unreadable folder ends the loop without an
    // exception. Favourites found before the error are still shown.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        // symlink_status looks at the entry itself, so a link is skipped even when it points to a
        // regular file.
        if (!fs::is_regular_file(it->symlink_status(ignored)))
            continue;
        Found f;
        // A favourite whose kind has no component here is left out of the list; its file is not
        // touched.
        if (!ReadFavouriteFile(it->path(), &f.record) || NetFindComponent(f.record.kind) == 0)
            continue;
        f.name = it->path().filename().string();
        f.when = fs::last_write_time(it->path(), ignored);
        found.push_back(std::move(f));
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
    // A line number counted from 1, with 0 for none yet. The newest file is selected so that the
    // last server used is proposed; for equal times the strict comparison keeps the first by name.
    int32_t latest = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        fLists["tFavoris"].lines.push_back(found[i].name);
        fLists["tFavoris2"].lines.push_back(std::to_string(found[i].record.kind));
        fLists["tFavoris3"].lines.push_back(MacToNative(found[i].record.address));
        if (latest == 0 || found[i].when > found[size_t(latest) - 1].when)
            latest = int32_t(i) + 1;
    }
    if (latest != 0)
        SelectLine("tFavoris", latest);
    else
        fPage = kPageTcp;
}

void DBOpenDialogClient::InitDialog()
{
    fTimerTicks = kTimerTicks;
    fTabTitles.clear();
    fTabPages.clear();
    for (int16_t page = 1; page <= kPageCount; ++page) {
        // Tabs of missing components are not shown.
        if (SearchSlot(page) >= 0 && ComponentOfPage(page) == 0)
            continue;
        unsigned char title[256] = {};
        // Page 1 takes string 3 and page 5 takes string 7. The item follows the page and not the
        // tab's position, so a missing tab does not shift the titles of the others.
        TbGetIndString(title, kTabTitlesList, int16_t(kFirstTabTitle + page - 1));
        fTabTitles.push_back(MacToNative(FromPascal(title, 256)));
        fTabPages.push_back(page);
    }
    fSelectedTab = 1;
    for (size_t i = 0; i < fTabPages.size(); ++i) {
        if (fTabPages[i] == fPage)
            fSelectedTab = int32_t(i) + 1;
    }
    // Read back from the tab, because the wanted page may have none. The first tab is then
    // selected, and fPage has to agree with it or OnTimer would see a page change.
    fPage = PageOfTab(fSelectedTab);
    ReadChoice();
    UpdateOk(/*focus=*/true);
    // The first timer opens the page's search.
    fPageOpened = false;
}

int16_t DBOpenDialogClient::PageOfTab(int32_t position) const
{
    // Positions count from 1. One out of range falls back to the first tab, and to the address
    // page when no tabs have been built.
    if (position < 1 || position > int32_t(fTabPages.size()))
        return fTabPages.empty() ? kPageAddress : fTabPages.front();
    return fTabPages[size_t(position) - 1];
}

void DBOpenDialogClient::ReadChoice()
{
    // Cleared first, so that each path that finds no valid line ends with kind 0, which means no
    // choice.
    fChoiceKind = 0;
    fChoiceName.clear();
    fChoiceAddress.clear();
    auto pick = [this](const char* nameArray, const char* addressArray, int16_t kind) {
        int32_t line = SelectedLine(nameArray);
        const auto& names = Lines(nameArray);
        const auto& addresses = Lines(addressArray);
        // The selection is checked against both lists, since they are separate vectors and the
        // same index is used in each.
        if (line < 1 || line > int32_t(names.size()) || line > int32_t(addresses.size()))
            return;
        fChoiceName = names[size_t(line) - 1];
        fChoiceAddress = addresses[size_t(line) - 1];
        fChoiceKind = kind;
    };
    switch (fPage) {
    case kPageFavourites: {
        pick("tFavoris", "tFavoris3", 0);
        int32_t line = SelectedLine("tFavoris");
        const auto& kinds = Lines("tFavoris2");
        // The favourites page mixes kinds, so the kind comes from the hidden second list, where
        // ReadFavourites stored it as text: "2" becomes 2, the TCP kind.
        if (!fChoiceName.empty() && line >= 1 && line <= int32_t(kinds.size()))
            fChoiceKind = int16_t(std::atoi(kinds[size_t(line) - 1].c_str()));
        break;
    }
    case kPageTcp:
        pick("tIPList", "tIPList3", kKindTcp);
        break;
    case kPageIpx:
        pick("tIPXList", "tIPXList3", kKindIpx);
        break;
    case kPageAppleTalk:
        pick("tNBPList2", "tNBPList3", kKindAppleTalk);
        break;
    case kPageAddress:
        fChoiceAddress = Text("vAddress");
        fChoiceName = Text("vBaseName");
        fChoiceKind = kKindTcp;
        // Both fields are required. With either one empty the kind goes back to 0, and OK stays
        // disabled while the user is still typing.
        if (fChoiceAddress.empty() || fChoiceName.empty()) {
            fChoiceAddress.clear();
            fChoiceName.clear();
            fChoiceKind = 0;
        }
        break;
    default:
        break;
    }
}

void DBOpenDialogClient::UpdateOk(bool focus)
{
    fOkEnabled = fChoiceKind != 0;
    fOkFocused = focus && fOkEnabled;
}

void DBOpenDialogClient::CloseSearch(int16_t page)
{
    int32_t slot = SearchSlot(page);
    if (slot < 0 || fSearches[slot] == nullptr)
        return;
    CurrentServerSearch().Close(fComponents[slot], fSearches[slot]);
    // Cleared so that a later call, such as the destructor's, does not close the same search
    // twice.
    fSearches[slot] = nullptr;
}

void DBOpenDialogClient::SwitchToPage(int16_t page)
{
    // Must run before fPage changes, since fPage still names the page whose search is open. This
    // also makes switching to the page already shown restart its search cleanly.
    CloseSearch(fPage);
    fSearchValue = kFirstSearchValue;
    fSearchRestart = true;
    fPage = page;
    fPageOpened = true;
    int32_t slot = SearchSlot(page);
    if (slot >= 0 && fComponents[slot] != 0) {
        void* search = nullptr;
        // Stored only when the opening succeeded. Otherwise the slot stays null, and RefreshSearch
        // and CloseSearch treat the page as having no search.
        if (CurrentServerSearch().Open(fComponents[slot], &search) == 0)
            fSearches[slot] = search;
    }
    if (page == kPageAppleTalk && fSearches[slot] != nullptr) {
        EmptyLists(kAppleTalkLists, 3);
        const uint8_t* zones = nullptr;
        int32_t length = 0;
        int32_t count = 0;
        if (CurrentServerSearch().ReadZones(fComponents[slot], fSearches[slot], &zones, &length, &count) == 0) {
            // Walks count Pascal strings, each a length byte and its text, and stops early when
            // one would reach past length. The zones read up to that point are kept.
            int32_t at = 0;
            for (int32_t i = 0; i < count && zones != nullptr && at < length
                 && at + 1 + zones[at] <= length; ++i) {
                fLists["tNBPList"].lines.push_back(
                    MacToNative(std::string(reinterpret_cast<const char*>(zones + at + 1), zones[at])));
                at += 1 + zones[at];
            }
        }
        List& list = fLists["tNBPList"];
        // With no zones reported, the single line "*" gives the user something to select.
        if (list.lines.empty())
            list.lines.push_back(kAnyZone);
        auto it = std::find(list.lines.begin(), list.lines.end(), fReselectName);
        list.selected = it != list.lines.end() ? int32_t(it - list.lines.begin()) + 1 : 0;
    }
    if (page == kPageAddress) {
        // The choice still belongs to the page being left, as ReadChoice runs only further down.
        // Copying it here fills the address page with the server that was selected there.
        fTexts["vAddress"] = fChoiceAddress;
        fTexts["vBaseName"] = fChoiceName;
    }
    ReadChoice();
    UpdateOk(/*focus=*/false);
}

void DBOpenDialogClient::OnTimer()
{
    // The selected tab is compared with the page in use, so a tab change that arrives without an
    // "fTab" action is also noticed. fPageOpened is false after InitDialog, which makes the first
    // timer open the search even though the pages agree.
    int16_t formPage = PageOfTab(fSelectedTab);
    if (formPage != fPage || !fPageOpened)
        SwitchToPage(formPage);
    RefreshSearch();
}

void DBOpenDialogClient::RefreshSearch()
{
    int32_t slot = SearchSlot(fPage);
    if (slot < 0 || fSearches[slot] == nullptr)
        return;
    const int16_t component = fComponents[slot];
    const uint32_t now = TbTickCount();
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000200 gives 768, which is over 600 and restarts. fSearchRestart forces a start at once
    // after a change of page or zone.
    if (fSearchRestart || now - fSearchStart > kSearchRestartTicks) {
        fSearchStart = now;
        fSearchRestart = false;
        fClearLists = true;
        unsigned char name[256];
        // A Pascal string holds at most 255 characters, so a longer name is cut to fit the
        // 256-byte buffer.
        name[0] = uint8_t(std::min<size_t>(fReselectName.size(), 255));
        std::memcpy(name + 1, fReselectName.data(), name[0]);
        // A search that does not start finds nothing; the list stays as it is.
        (void)CurrentServerSearch().Start(component, fSearches[slot], name, fSearchValue);
        // The first start after a page or zone change passes 1000, and the repeats after it pass
        // 3000.
        fSearchValue = kLaterSearchValue;
    }
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    int32_t count = 0;
    if (CurrentServerSearch().Read(component, fSearches[slot], &bytes, &length, &count) != 0 || count <= 0)
        return;
    std::vector<SearchReply> replies;
    (void)ParseSearchReplies(bytes, length, count, &replies);   // replies up to a bad one are kept
    // The old lines are removed only when the first replies of the restarted search arrive, so the
    // list does not go blank in between. Later replies of the same search are added to what is
    // there.
    if (fClearLists) {
        EmptySearchLists(fPage);
        fClearLists = false;
    }
    MergeReplies(replies);
}

void DBOpenDialogClient::MergeReplies(const std::vector<SearchReply>& replies)
{
    const bool appleTalk = fPage == kPageAppleTalk;
    int32_t count = 0;
    const char* const* names = PageLists(fPage, &count);
    std::vector<std::string>& nameLines = fLists[names[0]].lines;
    // AppleTalk has no second list, so this empty vector only gives the reference something to
    // bind to. The references are held while fLists may gain entries, which needs a container that
    // keeps its elements in place, as the standard maps do.
    std::vector<std::string> noSecond;
    std::vector<std::string>& secondLines = appleTalk ? noSecond : fLists[names[1]].lines;
    std::vector<std::string>& addressLines = fLists[names[count - 1]].lines;
    for (const SearchReply& reply : replies) {
        const std::string name = MacToNative(reply.name);
        bool seen = false;
        for (size_t i = 0; i < nameLines.size() && !seen; ++i) {
            // A search repeats servers it has already reported, so a reply is added only when its
            // name, address and, outside AppleTalk, second text differ from each line shown. The
            // name is compared after conversion, because the list holds converted names.
            seen = nameLines[i] == name && i < addressLines.size() && addressLines[i] == reply.address
                && (appleTalk || (i < secondLines.size() && secondLines[i] == reply.second));
        }
        // Beyond 1000 lines new servers are dropped, which also bounds the line-by-line comparison
        // above.
        if (seen || int32_t(nameLines.size()) >= kMaxListLines)
            continue;
        nameLines.push_back(name);
        if (!appleTalk)
            secondLines.push_back(reply.second);
        addressLines.push_back(reply.address);
    }
    // Sorted together by name.
    std::vector<size_t> order(nameLines.size());
    // Sorts line numbers and not the lines, so one order can be applied to each parallel list: the
    // names "B", "A" give the order 1, 0. The order is complete before the lists are rewritten, so
    // sorting the names first does not disturb the others.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&nameLines](size_t a, size_t b) { return nameLines[a] < nameLines[b]; });
    for (int32_t c = 0; c < count; ++c) {
        std::vector<std::string>& lines = fLists[names[c]].lines;
        // A list of another length cannot be indexed with this order and is left as it is.
        if (lines.size() != order.size())
            continue;
        std::vector<std::string> sorted;
        for (size_t i : order)
            sorted.push_back(lines[i]);
        lines = std::move(sorted);
    }
    // Sorting and clearing move lines, so the selection is found again by name. fChoiceName still
    // holds the earlier choice, since ReadChoice has not run since the lists changed. If the name
    // is gone, line stays 0 and the ReadChoice below clears the choice.
    int32_t line = 0;
    for (size_t i = 0; i < nameLines.size() && line == 0; ++i) {
        if (!fChoiceName.empty() && nameLines[i] == fChoiceName)
            line = int32_t(i) + 1;
    }
    SelectLine(names[0], line);
    ReadChoice();
    UpdateOk(/*focus=*/true);
}

void DBOpenDialogClient::MoveSelection(int32_t delta)
{
    int32_t count = 0;
    const char* const* names = PageLists(fPage, &count);
    if (names == nullptr)
        return;
    const int32_t size = int32_t(Lines(names[0]).size());
    if (size == 0)
        return;
    SelectLine(names[0], std::clamp(SelectedLine(names[0]) + delta, 1, size));
}

void DBOpenDialogClient::DeleteFavourite()
{
    int32_t line = SelectedLine("tFavoris");
    const auto& names = Lines("tFavoris");
    if (line < 1 || line > int32_t(names.size()))
        return;
    // Copied out before the lists change, as names refers to the vector that the loop below erases
    // from.
    const std::string file = FavouriteFileName(names[size_t(line) - 1]);
    const std::string folder = FavouritesFolder();
    std::error_code error;
    // The file goes first, and the lines are removed only when that succeeded. A favourite that is
    // still on disk thus stays visible.
    if (file.empty() || folder.empty() || !fs::remove(fs::path(folder) / file, error) || error)
        return;
    for (const char* array : kFavouriteLists) {
        auto& lines = fLists[array].lines;
        if (size_t(line) <= lines.size())
            lines.erase(lines.begin() + line - 1);
    }
    const int32_t left = int32_t(Lines("tFavoris").size());
    SelectLine("tFavoris", std::min(line, left));
}

void DBOpenDialogClient::DoObjectAction(const std::string& objectName)
{
    if (objectName == "fTab") {
        SwitchToPage(PageOfTab(fSelectedTab));
    } else if (objectName == "tNBPList") {
        // Servers of the previous zone no longer apply, so they go at once. The zone list stays,
        // and the search itself restarts on the next timer with the new zone's name.
        EmptyLists(kAppleTalkServerLists, 2);
        int32_t line = SelectedLine("tNBPList");
        const auto& zones = Lines("tNBPList");
        if (line >= 1 && line <= int32_t(zones.size()))
            fReselectName = zones[size_t(line) - 1];
        fSearchRestart = true;
        fSearchValue = kFirstSearchValue;
    } else if (objectName == "bUp") {
        MoveSelection(-1);
    } else if (objectName == "bDown") {
        MoveSelection(1);
    } else if (objectName == "bDelete@") {
        if (fPage == kPageFavourites)
            DeleteFavourite();
    } else if (objectName == "chkUpdateClientResources") {
        SetUpdateClientResources(fCheckBox);
    } else if (objectName == "bOK") {
        // A disabled button is never pressed.
        if (fOkEnabled)
            fAccepted = true;
    } else if (objectName == "bQuit") {
        sRunner->PostQuit();
    }
    // Runs after each action, known or not, because an action can move the selection or come from
    // typing in the address fields.
    ReadChoice();
    // On the address page the typing keeps the focus.
    UpdateOk(/*focus=*/fPage != kPageAddress);
}

void DBOpenDialogClient::OnDoubleClick(const std::string& objectName)
{
    // Clicking a zone in "tNBPList" does not accept, as a zone is not a server.
    static const char* const kAccepting[] = { "tFavoris", "tNBPList2", "tIPList", "tIPList2",
        "tIPXList", "tIPXList2" };
    for (const char* name : kAccepting) {
        if (objectName == name && SelectedLine(objectName) > 0) {
            ReadChoice();
            fAccepted = fChoiceKind != 0;
            return;
        }
    }
}

void DBOpenDialogClient::OnAccepted()
{
    ReadChoice();
    // An address is required before anything is stored. The failures that follow only leave out
    // the favourite; RunModal has already decided that the dialog was accepted.
    if (fChoiceAddress.empty())
        return;
    const std::string file = FavouriteFileName(fChoiceName);
    const std::string folder = FavouritesFolder();
    if (file.empty() || folder.empty())
        return;
    const fs::path path = fs::path(folder) / file;
    if (fPage == kPageFavourites) {
        // Written back as it is: it becomes the most recent.
        FavouriteRecord record;
        // The record is read again from the file, so the user name and password in it survive; the
        // lists hold only the name, kind and address. The new write time makes ReadFavourites
        // select this favourite next time.
        if (ReadFavouriteFile(path, &record))
            // A favourite that cannot be rewritten keeps its old contents; the
            // connection itself does not depend on it.
            (void)WriteFavouriteFile(path, record, /*create=*/false);
        return;
    }
    FavouriteRecord record;
    uint8_t mac[256];
    // Records hold Mac text, the reverse of the conversion made when the lists are filled. An
    // address too long for its field makes WriteFavouriteFile fail before it creates a file.
    int32_t n = TbTextNativeToMac(reinterpret_cast<const uint8_t*>(fChoiceAddress.data()),
        int32_t(fChoiceAddress.size()), mac, sizeof mac);
    record.address.assign(reinterpret_cast<const char*>(mac), size_t(n));
    record.password = kFavouritePasswordPlaceholder;
    record.kind = fChoiceKind;
    (void)WriteFavouriteFile(path, record, /*create=*/true);   // as above: the favourite is a convenience
}

bool DBOpenDialogClient::GetChoice(int16_t* kind, std::string* name, std::string* address) const
{
    *kind = fChoiceKind;
    *name = fChoiceName;
    *address = fChoiceAddress;
    return fChoiceKind != 0;
}

// --- the form model ---

const std::vector<std::string>& DBOpenDialogClient::Lines(const std::string& array) const
{
    // Unknown names share one empty vector, so the function can return a reference without adding
    // an entry to fLists. The reference follows later changes to the list, and callers copy what
    // they need before erasing.
    static const std::vector<std::string> kNone;
    auto it = fLists.find(array);
    return it == fLists.end() ? kNone : it->second.lines;
}

int32_t DBOpenDialogClient::SelectedLine(const std::string& array) const
{
    auto it = fLists.find(array);
    return it == fLists.end() ? 0 : it->second.selected;
}

void DBOpenDialogClient::SelectLine(const std::string& array, int32_t line)
{
    for (const auto& group : kParallelArrays) {
        // Selecting in one list of a group sets the same line in the others, which keeps name,
        // second text and address of one server together. The zone list "tNBPList" is in no group,
        // so choosing a server leaves the zone selected. The line is stored unchecked; ReadChoice
        // tests its range.
        if (std::find(group.begin(), group.end(), array) != group.end()) {
            for (const std::string& member : group)
                fLists[member].selected = line;
            return;
        }
    }
    fLists[array].selected = line;
}

const std::string& DBOpenDialogClient::Text(const std::string& variable) const
{
    static const std::string kNone;
    auto it = fTexts.find(variable);
    return it == fTexts.end() ? kNone : it->second;
}

void DBOpenDialogClient::SetText(const std::string& variable, const std::string& text)
{
    fTexts[variable] = text;
}
