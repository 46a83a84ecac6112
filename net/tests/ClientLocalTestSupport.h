// Helpers of the client-local tests: a scratch tree standing for the
// program's folder and the user's data folder.
#pragma once

#include "net/ClientFolders.h"

#include "framework/files/VFile.h"
#include "xml/VXmlPrefsFile.h"
#include "xml/tests/XmlTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace clientlocal {

// A program folder "app/" and a user data folder "data/" in a scratch
// folder; the server is "Main" at 10.0.0.5:19813. Undone on destruction.
class ClientLocalTree {
public:
    ClientLocalTree()
    {
        std::filesystem::create_directories(App());
        const char* old = std::getenv("XDG_DATA_HOME");
        fHadDataHome = old != nullptr;
        if (old != nullptr)
            fOldDataHome = old;
        setenv("XDG_DATA_HOME", Data().c_str(), 1);
        SetClientProgramFolder(App().c_str());
        SetClientServerIdentity("Main", "10.0.0.5:19813");
    }
    ~ClientLocalTree()
    {
        if (fHadDataHome)
            setenv("XDG_DATA_HOME", fOldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        SetClientProgramFolder(nullptr);
        SetClientServerIdentity(nullptr, nullptr);
    }
    ClientLocalTree(const ClientLocalTree&) = delete;
    ClientLocalTree& operator=(const ClientLocalTree&) = delete;

    std::string App() const { return fRoot.Path() + "/app/"; }
    std::string Data() const { return fRoot.Path() + "/data/"; }
    std::string ClientLocal() const { return App() + "ClientLocal/"; }
    std::string Prefs() const { return ClientLocal() + "ClientLocalPrefs.xml"; }
    // Makes "ClientLocal" with a preferences file holding the given keys
    // (empty: no file).
    void MakeClientLocal(const std::string& keys) const
    {
        std::filesystem::create_directories(ClientLocal());
        if (!keys.empty()) {
            xmltest::WriteFile(Prefs(),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ClientLocal xmlns=\""
                    + std::string(kClientLocalNamespace) + "\">" + keys + "</ClientLocal>\n");
        }
    }

private:
    xmltest::TempFolder fRoot;
    bool fHadDataHome = false;
    std::string fOldDataHome;
};

inline std::string FolderPath(int16_t folder, bool create)
{
    char path[4096];
    GetClientFolderPath(folder, path, sizeof path, create);
    return path;
}

} // namespace clientlocal
