// The user form file: the user's own versions of the structure's forms,
// kept in a resource file of this client (per server, in the client-local
// folder). For each form layout number a list resource names its user
// forms; each user form has a layout of its own (a copy of the form's
// description) and the stamp of the form's layout it was made from. A
// user form counts only while that stamp is the form's current one.
//
// List resource ('KQUL', id = the form's layout number): s32 count, then
// per user form 34 bytes: s16 its number in the file, 32-byte Pascal name
// (at most 31 characters). Numbers big-endian. The layout is resource
// 'FOKQ' and the stamp resource 'KQUS' (s32, big-endian), both with the
// user form's number. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The errors of the user form commands.
constexpr int16_t kErrUserFormLayoutMissing = -9750;     // the form's layout is not available
constexpr int16_t kErrUserFormAccess = -9751;            // the user is not in the form's access group
constexpr int16_t kErrUserFormNotSaved = -9752;          // the user form's layout cannot be loaded or saved
constexpr int16_t kErrUserFormNoForm = -9753;            // no table, no form name, or no form of that name
constexpr int16_t kErrUserFormNoName = -9755;            // no user form name
constexpr int16_t kErrUserFormNoFile = -9756;            // no user form file
constexpr int16_t kErrUserFormUnknown = -9757;           // no user form of that name
constexpr int16_t kErrUserFormExists = -9758;            // the user form exists and is current

constexpr uint32_t kUserFormListType = 0x4B51554Cu;      // 'KQUL'
constexpr uint32_t kUserFormStampType = 0x4B515553u;     // 'KQUS'
constexpr int32_t kUserFormEntrySize = 34;
constexpr int32_t kUserFormNameLimit = 31;
// The file's name in the client-local folder.
constexpr const char* kUserFormFileName = "User forms";

struct UserFormEntry {
    int16_t number = 0;
    std::string name;
};

// Reads a list resource's bytes. False for a negative count, a count the
// bytes do not hold, a name longer than the limit or a number below 1.
bool ReadUserFormList(const uint8_t* data, int32_t size, std::vector<UserFormEntry>* entries);
std::vector<uint8_t> WriteUserFormList(const std::vector<UserFormEntry>& entries);

// The file at a path, opened for one operation (and created when missing)
// and closed at the end of it; the resource file that was current stays
// current. Each operation answers 0 or one of the errors above.
class UserFormFile {
public:
    explicit UserFormFile(std::string path) : fPath(std::move(path)) {}

    // The names of the layout's user forms made from the layout's stamp.
    int16_t List(int16_t layout, int32_t stamp, std::vector<std::string>* names) const;
    // Makes the user form (or brings it up to the stamp) with the form's
    // description; kErrUserFormExists when it is current already.
    int16_t Make(int16_t layout, const std::string& name, int32_t stamp, const std::vector<uint8_t>& description);
    // Removes the user form made from the stamp; kErrUserFormUnknown when
    // there is none.
    int16_t Remove(int16_t layout, const std::string& name, int32_t stamp);

private:
    std::string fPath;
};

// The client's user form file, in the client-local folder (empty when the
// folder cannot be had).
std::string UserFormFilePath();
