/*
 * Turns a name and password, or the external module's identification data, into a user token and
 * hands it to the security manager as the current one. LogInToDatabase asks the server and reads
 * the default user, then LogIn takes the external module, the presets or the dialog. The presets
 * and the default user number are shared state that must be set before the log-in; the presets
 * serve one log-in and are then cleared. Token references obtained here are released by whoever
 * holds them last: LogIn, ExternalLogIn or the dialog loop.
 */
#include "structure/PasswordLogIn.h"

#include "structure/PasswordModule.h"
#include "structure/SecurityHooks.h"
#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"
#include "structure/VSecurityProvider.h"
#include "structure/VSecurityToken.h"

#include "protocol/PasswordScramble.h"

#include "framework/core/TextCompare.h"

#include <algorithm>
#include <cstring>

namespace {

// Pascal strings; a name of length 0 means that there is no preset.
unsigned char sPresetName[256] = {};
unsigned char sPresetPassword[256] = {};
int16_t sDefaultUser = 0;

// Byte offsets into the 'PRKQ' 0 resource, and the bit tested in the first of them.
constexpr int32_t kPasswordOptionByte = 2;
constexpr uint8_t kPasswordOptionBit = 0x02;
constexpr int32_t kNoListByte = 7;
constexpr int32_t kSortedListByte = 70;
// Bounds the exchange in ExternalLogIn, so a server that keeps answering with user 0 cannot hold
// the log-in forever.
constexpr int32_t kChallengeRounds = 16;

// A missing or short resource reads as 0, which the callers take as a setting: the list form is
// used, the names stay unsorted and changeHidden is set.
uint8_t HeaderByte(int32_t offset)
{
    std::vector<uint8_t> header;
    if (!SecurityStructureResource(FourCC("PRKQ"), 0, &header) || int32_t(header.size()) <= offset)
        return 0;
    return header[size_t(offset)];
}

// Releases a caller reference held in a local.
void ReleaseToken(VSecurityToken*& token)
{
    if (token != nullptr)
        token->Release();
    // Nulling the caller's pointer keeps a second call from giving back the same reference twice.
    token = nullptr;
}

} // namespace

void SetLogInPresets(const unsigned char* userName, const unsigned char* scrambledPassword)
{
    // Both buffers are cleared first, so a null argument leaves its preset empty and nothing of a
    // longer earlier password remains behind a shorter one.
    std::memset(sPresetName, 0, sizeof sPresetName);
    std::memset(sPresetPassword, 0, sizeof sPresetPassword);
    if (userName != nullptr)
        CopyPascal(userName, sPresetName, kUserNameMax);
    if (scrambledPassword != nullptr)
        CopyPascal(scrambledPassword, sPresetPassword, kPasswordMax);
}

void SetDefaultUserNumber(int16_t user)
{
    sDefaultUser = user;
}

int16_t DefaultUserNumber()
{
    return sDefaultUser;
}

int16_t LogInToDatabase()
{
    // With the external module active LogIn goes straight to ExternalLogIn, which uses neither the
    // server's dialog answer nor the default user.
    if (!IsPasswordModuleActive()) {
        std::vector<uint8_t> reply;
        bool hasBody = false;
        int16_t err = SendSecurityRequest(req_doisdialogpass, EmptyRequest{}, &reply, &hasBody);
        // Whether a dialog is needed is the server's to say; an answer
        // without a body gives no one the designer's rights.
        if (err != 0 || !hasBody)
            return kErrIdentificationRefused;
        std::vector<uint8_t> data;
        // Without the resource the number is set to 0, which replaces an earlier one and makes
        // LogIn prefill no name.
        int32_t user = 0;
        if (SecurityStructureResource(FourCC("dusr"), -1, &data))
            // a short resource keeps the default
            (void)ReadS32At(data.data(), int32_t(data.size()), 0, false, &user);
        SetDefaultUserNumber(int16_t(user));
    }
    return LogIn(/*allowDefaultUser=*/true);
}

int16_t LogIn(bool allowDefaultUser)
{
    if (IsPasswordModuleActive())
        return ExternalLogIn();
    if (gSecurityManager == nullptr)
        return kErrIdentificationRefused;
    // A failed load has been shown and keeps the tables held; the
    // identification below then refuses a user they do not know.
    (void)LoadUserTables(3);
    EnsureDefaultUsers();

    unsigned char name[256] = {};
    bool enterable = true;
    bool listForm = HeaderByte(kNoListByte) == 0;
    VSecurityToken* token = nullptr;

    // A preset that the security manager accepts skips the dialog. One that fails opens the plain
    // form with its name filled in and still editable, so the user can correct either part.
    if (sPresetName[0] != 0) {
        int16_t user = -1;
        if (gSecurityManager->ProviderFindUserByName(sPresetName, &user))
            token = gSecurityManager->FindUserToken(user, sPresetPassword, /*alreadyScrambled=*/true);
        if (token == nullptr) {
            CopyPascal(sPresetName, name, kUserNameMax);
            listForm = false;
        }
    } else {
        // Holding Shift passes over the default user, so someone else can log in: the name stays
        // editable and the list form is used if the structure asks for it.
        bool shift = SecuritySettings().ShiftKeyDown();
        // The default user still proves who it is: the dialog opens with
        // its name filled in, never a silent log-in with an empty password.
        const UserRecord* record = GetUserOrGroupRecord(sDefaultUser);
        if (!shift && allowDefaultUser && sDefaultUser != 0 && record != nullptr && !record->IsDeleted()) {
            CopyPascal(record->Name(), name, kUserNameMax);
            enterable = false;
            listForm = false;
        }
    }
    // The presets are used up here, before the dialog runs, so a later log-in cannot repeat them.
    // It must follow the copy into name above.
    SetLogInPresets(nullptr, nullptr);

    if (token == nullptr)
        token = PasswordDialog(name, enterable, listForm);
    if (token == nullptr)
        return kErrLogInCancelled;
    int16_t result = 0;
    if (!gSecurityManager->SetCurrentToken(token, /*mode=*/1, /*skipIdentification=*/false))
        result = kErrIdentificationRefused;
    // The reference from the lookup or the dialog is given back whether or not the manager took
    // the token.
    token->Release();
    return result;
}

VSecurityToken* PasswordDialog(const unsigned char* name, bool nameEnterable, bool listForm)
{
    if (gSecurityManager == nullptr)
        return nullptr;
    PasswordDialogState state;
    if (listForm) {
        struct Entry {
            std::string name;
            int16_t number;
        };
        std::vector<Entry> entries;
        for (int32_t table = 0; table < 2; ++table)
            for (int16_t i = 0; i < CountUsers(table); ++i) {
                // The first table numbers its users upward from 1, the second downward from just
                // below kSecondUserBase: index 2 gives 3 in the first and kSecondUserBase - 3 in
                // the second.
                int16_t number = table == 0 ? int16_t(i + 1) : int16_t(kSecondUserBase - i - 1);
                const UserRecord* record = GetUserOrGroupRecord(number);
                if (record != nullptr && !record->IsDeleted())
                    entries.push_back({PascalToText(record->Name()), number});
            }
        // The stable sort leaves users whose names compare equal in table order.
        if (HeaderByte(kSortedListByte) != 0)
            std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
                return CompareTextOrdered(a.name.data(), b.name.data(), int32_t(a.name.size()),
                           int32_t(b.name.size()))
                    < 0;
            });
        for (const Entry& entry : entries) {
            // Names and numbers are appended together, so one index fits both lists.
            state.listNames.push_back(entry.name);
            state.listNumbers.push_back(entry.number);
        }
        state.form = "PassBootList";
    } else {
        state.form = "PassBootNoList";
        state.userName = PascalToText(name);
        state.nameEnterable = nameEnterable;
        state.focusOnPassword = name[0] != 0;
    }
    state.changeHidden = (HeaderByte(kPasswordOptionByte) & kPasswordOptionBit) == 0;

    SecurityDialogDelegate& dialogs = SecurityDialogs();
    // The manager is given the address of a local, so each way out of the loop is a break that
    // reaches the reset below it.
    gSecurityManager->SetDialogRecord(&state);
    VSecurityToken* token = nullptr;
    for (;;) {
        // The state lives across passes; without this an earlier press of a button would be acted
        // on again.
        state.hitObject.clear();
        dialogs.RunPasswordDialogPass(&state);
        if (state.cancelled || dialogs.ProcessStopping())
            break;
        std::string userName = state.userName;
        // In the list form the name comes from the selected row, and a selection outside the list
        // counts as an empty name.
        if (listForm)
            userName = state.selected >= 0 && size_t(state.selected) < state.listNames.size()
                ? state.listNames[size_t(state.selected)]
                : std::string();
        bool save = state.hitObject == "bSave";
        if (save || state.accepted) {
            // An earlier pass may have left a token after a save; it is released before the next
            // lookup, so at most one reference is held.
            ReleaseToken(token);
            unsigned char pascalName[256];
            unsigned char password[256];
            TextToPascal(userName, pascalName, kUserNameMax);
            // Copied at up to 255 bytes, not kPasswordMax, so that an overlong password shows its
            // length and fails the test below instead of being cut to one that might match.
            TextToPascal(state.password, password, 255);
            int16_t user = -1;
            if (password[0] <= kPasswordMax && gSecurityManager->ProviderFindUserByName(pascalName, &user))
                token = gSecurityManager->FindUserToken(user, password, /*alreadyScrambled=*/false);
            if (state.accepted && token == nullptr) {
                dialogs.Beep(8);
                // Must be reset because the state is kept; the next pass then starts as an
                // unanswered dialog.
                state.accepted = false;
                continue;
            }
            if (save && token != nullptr) {
                unsigned char scrambled[256];
                ScramblePassword(password, scrambled);
                PasswordSaveDialog(user, scrambled);
            }
        }
        if (state.accepted)
            break;
    }
    gSecurityManager->SetDialogRecord(nullptr);
    // A save without a later acceptance leaves a token behind; cancelling must return null, so it
    // is released.
    if (!state.accepted)
        ReleaseToken(token);
    return token;
}

void PasswordSaveDialog(int16_t user, const unsigned char* scrambledPassword)
{
    (void)scrambledPassword;   // kept by the dialog's caller only: never saved
    const UserRecord* record = GetUserOrGroupRecord(user);
    SecurityDialogDelegate& dialogs = SecurityDialogs();
    if (record == nullptr || !dialogs.OffersConnectionDocument())
        return;
    if (dialogs.AskSaveConnectionDocument(record->Name()))
        dialogs.SaveConnectionDocument(record->Name());
}

// The module produces identification data and the server validates them. A user number of 0 in the
// reply means another round: the bytes after the number go back to the module, whose answer is
// sent next.
int16_t ExternalLogIn()
{
    if (gSecurityManager == nullptr)
        return kErrIdentificationRefused;
    PassMainBlock block{};
    block.selector = kPassProduce;
    int16_t err = CallPassMain(&block);
    if (err != 0)
        return err;
    int16_t user = 0;
    int16_t requestErr = 0;
    for (int32_t round = 0; round < kChallengeRounds; ++round) {
        ExternalIdentityRequest payload;
        // The output is copied into the payload, and an absent or empty one is sent as an empty
        // payload.
        if (block.output != nullptr && block.outputLength > 0)
            payload.output.assign(static_cast<const uint8_t*>(block.output),
                static_cast<const uint8_t*>(block.output) + block.outputLength);
        std::vector<uint8_t> reply;
        bool hasBody = false;
        requestErr = SendSecurityRequest(req_ValidateIdentInfo, payload, &reply, &hasBody);
        if (requestErr != 0 || !ReadS16At(reply.data(), int32_t(reply.size()), 0, ServerOrderDiffers(), &user)) {
            // A failed request or a reply too short for a number ends the exchange with no user;
            // the short reply is reported as kErrNoSuchUser.
            user = 0;
            break;
        }
        if (user != 0)
            break;
        PassMainBlock release{};
        release.selector = kPassRelease;
        (void)CallPassMain(&release);   // the module is released either way
        block = PassMainBlock{};
        block.selector = kPassAnswer;
        // Points into this round's reply, so it is good only for the call below. The number was
        // read, so at least 2 bytes are there.
        block.input = reply.data() + 2;
        // The length field has 16 bits: a reply of 70000 bytes passes 65535 bytes on, where a
        // plain cast of 69998 would wrap to 4462.
        block.inputLength = uint16_t(std::min<size_t>(reply.size() - 2, 0xFFFF));
        if (CallPassMain(&block) != 0 || block.output == nullptr)
            break;
    }
    // Reached from each exit of the loop, to release the output of the last produce or answer
    // call.
    PassMainBlock release{};
    release.selector = kPassRelease;
    (void)CallPassMain(&release);   // the module is released either way
    if (user != 0 && requestErr == 0) {
        VSecurityToken* token = gSecurityManager->FindVerifiedUserToken(user);
        if (token != nullptr) {
            // The module verified the user; with identification skipped the token is
            // taken as it is.
            (void)gSecurityManager->SetCurrentToken(token, /*mode=*/1, /*skipIdentification=*/true);
            token->Release();
        }
    }
    return requestErr != 0 ? requestErr : (user == 0 ? kErrNoSuchUser : 0);
}
