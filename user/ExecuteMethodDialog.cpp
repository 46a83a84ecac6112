// The Execute Method dialog ("ExecProc"): the project methods the user may
// see, in alphabetical order; where the chosen one runs (this client, the
// server, or one of the clients registered with the server); whether in a
// new process. Execute (or Return) runs it through ExecuteMethod. The
// dialog opens where the user last left it (the structure's 'rex1' of the
// user's per-user id).
#include "user/ExecuteMethod.h"

#include "user/EditorDialogSupport.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"

#include "language/runtime/HierList.h"
#include "language/runtime/MethodNameTables.h"

#include "structure/CodeDescriptors.h"
#include "structure/Modules.h"

#include "net/RequestChannel.h"

#include "protocol/ClientCallRequests.h"
#include "protocol/WireBuffer.h"

#include "framework/files/ResourceHelpers.h"
#include "framework/files/ServerRequests.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t req_getregclients = 175;
constexpr const char* kExecuteMethodForm = "ExecProc";
// The pop-up's texts: this client, the server, before a client's name.
constexpr int16_t kPlaceList = 1029;
constexpr int16_t kThisClientItem = 7;
constexpr int16_t kServerItem = 8;
constexpr int16_t kClientPrefixItem = 9;
constexpr int32_t kMethodEntryFlagsOffset = 34;
constexpr uint16_t kMethodHidden = 0x0001;
constexpr uint32_t kMethodCodeType = 0x43434B51;   // 'CCKQ'
// The dialog's place, one for each user.
constexpr uint32_t kPlaceType = FourCC("rex1");

struct ListedMethod {
    unsigned char name[32] = {};
    int16_t number = 0;
};

// The methods offered: neither hidden by their flags nor by their module.
std::vector<ListedMethod> OfferedMethods()
{
    std::vector<ListedMethod> methods;
    ModuleMgr* modules = CurrentCodeDescDelegate().ModuleManager();
    for (int32_t n = 1; MethodTable != nullptr && n <= MethodTableCount; ++n) {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(*MethodTable) + (n - 1) * kMethodEntrySize;
        uint16_t flags = 0;
        int16_t codeId = 0;
        std::memcpy(&flags, at + kMethodEntryFlagsOffset, sizeof flags);
        std::memcpy(&codeId, at + kMethodEntryIdOffset, sizeof codeId);
        if ((flags & kMethodHidden) != 0 || (modules != nullptr && !modules->IsObjectShown(kMethodCodeType, codeId)))
            continue;
        ListedMethod method;
        std::memcpy(method.name, at, std::min<size_t>(size_t(at[0]) + 1, 32));
        method.name[0] = std::min<uint8_t>(method.name[0], 31);
        method.number = int16_t(n);
        methods.push_back(method);
    }
    std::stable_sort(methods.begin(), methods.end(), [](const ListedMethod& a, const ListedMethod& b) {
        return CompareMethodTableNames(a.name, b.name) < 0;
    });
    return methods;
}

// The clients registered with the server; none when the request fails.
std::vector<RegisteredClient> RegisteredClients()
{
    RequestResult answer = SendServerRequest(req_getregclients, RegisteredClientsRequest{});
    std::vector<RegisteredClient> clients;
    if (const uint8_t* reply = answer.Succeeded() ? answer.ReplyBytes(2) : nullptr) {
        WireReader reader(reply, TbGetHandleSize(answer.Reply()), ConnectionByteOrder != kConnectionSameOrder);
        if (!DecodeRegisteredClients(reader, &clients))
            clients.clear();
    }
    return clients;
}

class AExecuteMethodDialog final : public ADialKQ {
public:
    AExecuteMethodDialog() : ADialKQ(kExecuteMethodForm) {}
    ~AExecuteMethodDialog() override { hier::HListDispose(&fMethods); }

    // The method chosen (0 none) and where it runs.
    int16_t fChosen = 0;
    ExecuteMethodTarget fTarget;

protected:
    void BeforeOpen() override;
    // Where the user last left it; empty (placed by the dialog layer) the
    // first time.
    void GetWindowRect(Rect* out) override { ReadUserRect(kPlaceType, out); }
    void AfterOpen() override;
    void OnEnd(bool cancelled) override;
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override;

private:
    void PlaceChosen();

    hier::HListRecord fMethods;
    std::vector<std::string> fClients;
};

void AExecuteMethodDialog::BeforeOpen()
{
    DialogRecord* record = Record();
    hier::HListInit(&fMethods, 0, 31);
    fMethods.dialogList = 0;
    for (const ListedMethod& method : OfferedMethods())
        // A list short of memory offers fewer methods.
        (void)hier::HListAppendItem(&fMethods, method.name, method.number, 0, 0, 0, 0, 0, &fMethods.firstItem,
            &fMethods.lastItem);
    hier::HListRebuildVisible(&fMethods);
    SetDialogListVariable(record, "listeProc", fMethods);
    std::vector<std::string> places = {StringListText(kPlaceList, kThisClientItem, "This client"),
        StringListText(kPlaceList, kServerItem, "The server")};
    const std::string prefix = StringListText(kPlaceList, kClientPrefixItem, "Client: ");
    for (const RegisteredClient& client : RegisteredClients()) {
        fClients.push_back(client.name.substr(0, kClientCallNameLimit));
        places.push_back(prefix + client.name);
    }
    FillDialogArray(record, "vClientsLists", places);
    SetDialogArraySelection(record, "vClientsLists", 1);
    SetDialogNumber(record, "cbnewprocess", 0);
}

void AExecuteMethodDialog::AfterOpen()
{
    // No debugger here: Debug is never offered.
    SetDialogObjectVisible(Record(), "bDebug", false);
}

void AExecuteMethodDialog::OnEnd(bool /*cancelled*/)
{
    // Kept however it ends; a write that fails leaves the last place.
    if (Record() != nullptr && Record()->window != nullptr)
        WriteUserRect(kPlaceType, TbGetWindowContentRect(Record()->window));
}

void AExecuteMethodDialog::PlaceChosen()
{
    DialogRecord* record = Record();
    const int16_t item = DialogArraySelection(record, "vClientsLists");
    fTarget.onServer = item == 2;
    fTarget.clientIndex = int16_t(item >= 3 ? item - 2 : 0);
    fTarget.clientName = item >= 3 && size_t(item - 3) < fClients.size() ? fClients[size_t(item - 3)] : std::string();
    // Elsewhere than here, a method runs in its own process there.
    if (item >= 2)
        SetDialogNumber(record, "cbnewprocess", 0);
    SetDialogObjectEnterable(record, "cbnewprocess", item < 2);
}

int32_t AExecuteMethodDialog::OnItemHit(const unsigned char* name, bool cancelled, bool* finished)
{
    if (cancelled)
        return 0;
    const std::string object = PascalText(name);
    PlaceChosen();
    if (object == "bex" || *finished) {
        hier::HListUpdateIfDirty(&fMethods);
        const hier::HListItem* item = hier::HListGetSelectedItem(&fMethods);
        fChosen = item != nullptr ? item->kind : int16_t(0);
        fTarget.newProcess = GetDialogNumber(Record(), "cbnewprocess") != 0;
        *finished = true;
        return fChosen != 0 ? 1 : 0;
    }
    return 1;
}

} // namespace

bool ExecuteMethodDialog(std::string* what)
{
    AExecuteMethodDialog dialog;
    if (dialog.Run() == 0 || dialog.fChosen == 0) {
        *what = "cancelled";
        return false;
    }
    const ExecuteMethodTarget& target = dialog.fTarget;
    *what = "method " + std::to_string(dialog.fChosen)
        + (target.onServer            ? " on the server"
              : target.clientIndex > 0 ? " on the client " + target.clientName
              : target.newProcess      ? " in a new process"
                                       : " here");
    return ExecuteMethod(dialog.fChosen, target);
}
