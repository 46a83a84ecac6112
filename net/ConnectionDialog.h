// The connection dialog: the user chooses the server to connect to among
// favourites, servers found by a search on a network component, or an
// address typed in. The dialog only produces a choice (kind, name,
// address); the connection sequence resolves and opens it.
//
// The dialog's logic lives here with the form objects it reads and writes
// by name ("fTab", "tFavoris", "tIPList", "vAddress", "bOK", ...), kept as
// a small model: text arrays with their selected line, texts, the check
// box, the OK button's state and the tab control. The dialog layer that
// shows the internal form "AssistantOpenClient" binds to this model and
// calls the operations below as its hooks; until it exists (and in tests)
// the modal run is a ConnectionDialogRunner that works the model.
//
// Favourites are 148-byte records in files of Mac type 'paTH' in client
// folder 15, written owner-only; a chosen name that is not one plain file
// name ("", ".", "..", or holding '/') gets no favourite.
// Layer: net.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// --- the favourite record (148 bytes, the layout of connection documents too) ---
constexpr int32_t kFavouriteRecordSize = 148;
constexpr int32_t kFavouriteAddressField = 81;    // Pascal, at most 80 characters
constexpr int32_t kFavouriteUserField = 31;       // Pascal, at most 30 characters
constexpr uint32_t kFavouriteFileType = 0x70615448u;   // 'paTH'
constexpr const char* kFavouritePasswordPlaceholder = "**************";
constexpr int16_t kFavouriteErrTooLong = -37;      // a field does not fit
constexpr int16_t kFavouriteErrShort = -39;        // fewer than 148 bytes

struct FavouriteRecord {
    std::string address;     // Mac characters, at most 80
    std::string userName;    // at most 30
    std::string password;    // at most 30; written as the placeholder
    int16_t kind = 0;
};
// Reads a record field by field (host order for the kind); a length byte
// larger than its field is cut to the field. kFavouriteErrShort when fewer
// than 148 bytes.
[[nodiscard]] int16_t ReadFavouriteRecord(const uint8_t* bytes, int32_t length,
    FavouriteRecord* record);
// Writes a record; kFavouriteErrTooLong (nothing written) when a field does
// not fit.
[[nodiscard]] int16_t WriteFavouriteRecord(const FavouriteRecord& record,
    uint8_t out[kFavouriteRecordSize]);

// --- server search through a network component (c_OpenBroadcast,
// c_DoBroadcast, c_ReadBroadcast, c_ReadBroadcastZones, c_CloseBroadcast
// and the 'tsel' option), which the component layer registers. Replies:
// per server three consecutive Pascal strings (name in the native
// character set, a second text, the address); zones: one Pascal string
// each. The network component's own search answers unless a test stands
// in for it.
class ServerSearchService {
public:
    virtual ~ServerSearchService() = default;
    virtual int16_t Open(int16_t component, void** search) = 0;
    virtual int16_t Start(int16_t component, void* search, const unsigned char* name, int32_t value) = 0;
    // The replies so far: bytes, their length and the number of replies.
    virtual int16_t Read(int16_t component, void* search, const uint8_t** replies, int32_t* length,
        int32_t* count) = 0;
    virtual int16_t ReadZones(int16_t component, void* search, const uint8_t** zones, int32_t* length,
        int32_t* count) = 0;
    virtual void Close(int16_t component, void* search) = 0;
    virtual void SetSearchName(int16_t component, const unsigned char* name) = 0;
};
// The search must outlive its use; Reset returns to the component's own.
void SetServerSearchService(ServerSearchService& search);
void ResetServerSearchService();
ServerSearchService& CurrentServerSearch();

// One server of a search reply (UTF-8 name, Mac text and address as sent).
struct SearchReply {
    std::string name;
    std::string second;
    std::string address;
};
// Reads count replies of three Pascal strings each, never past length;
// false (replies as far as read) when the bytes end early.
bool ParseSearchReplies(const uint8_t* bytes, int32_t length, int32_t count,
    std::vector<SearchReply>* replies);

class DBOpenDialogClient;

// The modal run of the dialog (the dialog layer, or a test). The null
// runner shows nothing: the dialog is never accepted and its Quit button
// posts nothing.
class ConnectionDialogRunner {
public:
    virtual ~ConnectionDialogRunner() = default;
    // Works the form model; true when the dialog was accepted.
    virtual bool RunModal(DBOpenDialogClient& dialog) = 0;
    // Posts the application's quit command ('QUIT').
    virtual void PostQuit() = 0;
};
class NullConnectionDialogRunner final : public ConnectionDialogRunner {
public:
    bool RunModal(DBOpenDialogClient&) override { return false; }
    void PostQuit() override {}
};
// The runner must outlive its use; Reset returns to the null one.
void SetConnectionDialogRunner(ConnectionDialogRunner& runner);
void ResetConnectionDialogRunner();

// The creator code of favourite files (the client's document creator).
void SetClientCreatorCode(uint32_t creator);
uint32_t ClientCreatorCode();

// The pages of the tab control.
constexpr int16_t kPageFavourites = 1;
constexpr int16_t kPageTcp = 2;
constexpr int16_t kPageIpx = 3;
constexpr int16_t kPageAppleTalk = 4;
constexpr int16_t kPageAddress = 5;

class DBOpenDialogClient {
public:
    explicit DBOpenDialogClient(bool showTcpFirst);
    ~DBOpenDialogClient();   // closes every open search
    DBOpenDialogClient(const DBOpenDialogClient&) = delete;
    DBOpenDialogClient& operator=(const DBOpenDialogClient&) = delete;

    // Runs the dialog: PrepareOpen, InitDialog, the modal run, and
    // OnAccepted when accepted. True when accepted.
    bool RunModal();

    // --- the hooks of the dialog layer ---
    void PrepareOpen();
    void InitDialog();
    void OnAccepted();
    void DoObjectAction(const std::string& objectName);
    void OnTimer();
    void OnDoubleClick(const std::string& objectName);

    // The choice; true when a kind was chosen.
    bool GetChoice(int16_t* kind, std::string* name, std::string* address) const;

    // --- the form model, by object name ---
    const std::vector<std::string>& Lines(const std::string& array) const;
    int32_t SelectedLine(const std::string& array) const;
    // Selects a line (0: none) of an array and of its parallel arrays.
    void SelectLine(const std::string& array, int32_t line);
    const std::string& Text(const std::string& variable) const;
    void SetText(const std::string& variable, const std::string& text);
    bool CheckBox() const { return fCheckBox; }
    void SetCheckBox(bool on) { fCheckBox = on; }
    bool OkEnabled() const { return fOkEnabled; }
    // The titles of the tabs shown and the one selected (1-based).
    const std::vector<std::string>& Tabs() const { return fTabTitles; }
    int32_t SelectedTab() const { return fSelectedTab; }
    void SelectTab(int32_t position) { fSelectedTab = position; }
    int16_t CurrentPage() const { return fPage; }
    bool IsAccepted() const { return fAccepted; }
    int32_t TimerTicks() const { return fTimerTicks; }

private:
    struct List {
        std::vector<std::string> lines;
        int32_t selected = 0;
    };
    int16_t ComponentOfPage(int16_t page) const;
    int32_t SearchSlot(int16_t page) const;
    void EmptyLists(const char* const* names, int32_t count);
    void EmptySearchLists(int16_t page);
    void ReadFavourites();
    void ReadChoice();
    void UpdateOk(bool focus);
    void SwitchToPage(int16_t page);
    void CloseSearch(int16_t page);
    void RefreshSearch();
    void MergeReplies(const std::vector<SearchReply>& replies);
    int16_t PageOfTab(int32_t position) const;
    void MoveSelection(int32_t delta);
    void DeleteFavourite();
    const char* const* PageLists(int16_t page, int32_t* count) const;

    int16_t fComponents[3] = {};     // TCP/IP, IPX, AppleTalk
    void* fSearches[3] = {};
    int16_t fPage = kPageFavourites;
    bool fPageOpened = false;        // the page's search was opened for it
    uint32_t fSearchStart = 0;
    int32_t fSearchValue = 1000;
    bool fSearchRestart = true;      // the next timer starts the search
    std::string fReselectName;
    bool fClearLists = false;
    int16_t fChoiceKind = 0;
    std::string fChoiceName;
    std::string fChoiceAddress;

    std::map<std::string, List> fLists;
    std::map<std::string, std::string> fTexts;
    bool fCheckBox = false;
    bool fOkEnabled = false;
    bool fOkFocused = false;
    std::vector<std::string> fTabTitles;
    std::vector<int16_t> fTabPages;  // the page each tab shows
    int32_t fSelectedTab = 0;
    int32_t fTimerTicks = 0;
    bool fAccepted = false;
};
