// The development server's resources: a list of server files, each a pseudo
// resource file of the client's own format kept in the server's folder,
// known to the clients by a 32-bit reference and a four-character kind.
// The files are opened outside the pseudo resource manager's chain, so that
// a client running in the same process never finds them by searching.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPseudoResFile;

struct ServerFileInfo {
    int32_t ref;
    uint32_t kind;
    std::string name;
};

// One type of a file's map: ids and stamps in the file's order.
struct ServerTypeMap {
    uint32_t type;
    std::vector<int16_t> ids;
    std::vector<uint32_t> stamps;
};

// Errors of the store, handed to the client as the errors of its requests.
constexpr int16_t kServerErrNoFile = -4;          // no server file has that reference
constexpr int16_t kServerErrNoResource = -5;      // the file has no such resource
constexpr int16_t kServerErrBadPayload = -50;     // the request's payload is malformed

class ServerResourceStore {
public:
    ServerResourceStore();
    ~ServerResourceStore();
    ServerResourceStore(const ServerResourceStore&) = delete;
    ServerResourceStore& operator=(const ServerResourceStore&) = delete;

    // Opens the pseudo resource file at the native path, creating it when it
    // does not exist, as a server file of the kind; *ref receives its
    // reference. 0 or the pseudo resource layer's error.
    [[nodiscard]] int16_t AddFile(const char* path, uint32_t kind, int32_t* ref);
    // Writes every file's changes to its disk file.
    [[nodiscard]] int16_t Flush();
    // From now on Put and Remove keep their changes for Flush, which then
    // writes each file once: for a tool that writes a whole file and stops
    // (a served store writes every change at once).
    void DeferWrites() { fDeferWrites = true; }

    int32_t CountFiles() const { return int32_t(fFiles.size()); }
    const ServerFileInfo& FileAt(int32_t index) const { return fFiles[size_t(index)].info; }
    bool HasFile(int32_t ref) const { return Find(ref) != nullptr; }
    // The reference of the first file of the kind, 0 when none.
    int32_t FileOfKind(uint32_t kind) const;

    [[nodiscard]] int16_t Get(int32_t ref, uint32_t type, int16_t id, std::vector<uint8_t>* data,
        uint32_t* stamp);
    // The index-th (1-based) resource of the type.
    [[nodiscard]] int16_t GetIndexed(int32_t ref, uint32_t type, int16_t index, std::vector<uint8_t>* data,
        int16_t* id, uint32_t* stamp);
    bool Exists(int32_t ref, uint32_t type, int16_t id);
    // Writes the resource at once with the stamp, adding it when missing.
    [[nodiscard]] int16_t Put(int32_t ref, uint32_t type, int16_t id, const uint8_t* data, int32_t size,
        uint32_t stamp);
    // Removes the resource and its name; the names resource gets the stamp.
    [[nodiscard]] int16_t Remove(int32_t ref, uint32_t type, int16_t id, uint32_t stamp);
    [[nodiscard]] int16_t Map(int32_t ref, std::vector<ServerTypeMap>* map);
    [[nodiscard]] int16_t UniqueID(int32_t ref, uint32_t type, int16_t* id);
    // Names (Pascal strings of at most 31 characters); *id is 0 for no match.
    [[nodiscard]] int16_t IDByName(int32_t ref, uint32_t type, const unsigned char* name, int16_t* id);
    // An empty name removes the resource's name. The names resource is
    // written with the stamp.
    [[nodiscard]] int16_t SetName(int32_t ref, uint32_t type, int16_t id, const unsigned char* name,
        uint32_t stamp);
    // The resource's name as a Pascal string, empty when it has none.
    void NameOf(int32_t ref, uint32_t type, int16_t id, unsigned char name[256]);
    // Count of the type's resources in the file.
    int16_t CountOfType(int32_t ref, uint32_t type);

private:
    struct File {
        ServerFileInfo info;
        std::unique_ptr<CPseudoResFile> pseudo;
    };
    CPseudoResFile* Find(int32_t ref) const;

    std::vector<File> fFiles;
    bool fDeferWrites = false;
    int32_t fNextRef = 1;
};
