// The byte forms of the password system's users and groups: the 112-byte
// user record (and the older 96-byte form, accepted on reading only), the
// group definition, the tables stream that answers the user list request,
// and the entries of the external group list. Every reader checks each
// count and length against the bytes it was given and fails with
// kUserErrBadData instead of reading past them; every writer refuses what
// does not fit its fields before writing. Numbers on the wire are in the
// server's order (swap: it differs from this machine's); in memory they are
// in this machine's order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kUserRecordSize = 112;
constexpr int32_t kOldUserRecordSize = 96;
constexpr int32_t kUserNameOffset = 4;
constexpr int32_t kUserPasswordOffset = 36;
constexpr int32_t kUserValueOffset = 108;
// The start-up method's name (a 32-byte Pascal string), the number of
// log-ins (s16) and the last log-in's date (year, month, day as s16).
constexpr int32_t kUserStartupOffset = 52;
constexpr int32_t kUserLoginsOffset = 100;
// The application window's rectangle kept for the user (top, left, bottom,
// right).
constexpr int32_t kUserWindowRectOffset = 84;
constexpr int32_t kUserWindowRectSize = 8;
constexpr int32_t kUserLastLoginOffset = 102;
constexpr int32_t kUserStatusDeleted = -4444;
// The first word of a tables block of the present form.
constexpr int16_t kUserTablesBlockMarker = -24416;
constexpr int32_t kGroupHeaderSize = 36;
constexpr int32_t kUserNameMax = 31;
constexpr int32_t kPasswordMax = 15;
constexpr int32_t kExternalNameMax = 80;

// Data that does not hold what its layout says (short, negative counts).
constexpr int16_t kUserErrBadData = -20002;
// A name, password or member list that does not fit its field.
constexpr int16_t kUserErrTooLong = -20020;

// One user as the tables hold it.
struct UserRecord {
    uint8_t bytes[kUserRecordSize] = {};

    int32_t Status() const;
    void SetStatus(int32_t status);
    bool IsDeleted() const { return Status() == kUserStatusDeleted; }
    // Pascal strings inside the record (length byte cut to the field).
    const unsigned char* Name() const { return bytes + kUserNameOffset; }
    const unsigned char* Password() const { return bytes + kUserPasswordOffset; }
    // Sets the name (at most 31 characters) or the password (at most 15);
    // kUserErrTooLong leaves the record as it was.
    [[nodiscard]] int16_t SetName(const unsigned char* pascal);
    [[nodiscard]] int16_t SetPassword(const unsigned char* pascal);
    int32_t RecordValue() const;
    // A record as the users editor makes it: -1 in the eight words at 84.
    static UserRecord NewRecord();
};

struct GroupDefinition {
    unsigned char name[32] = {};
    int16_t owner = 0;
    std::vector<int16_t> members;
};

// Both user tables and both group tables with the stamp they came with.
struct UserTablesData {
    int32_t stamp = 0;
    std::vector<UserRecord> users[2];
    std::vector<GroupDefinition> groups[2];
};

// One entry of the external group list.
struct GroupInfo {
    unsigned char name[kExternalNameMax + 1] = {};
    int16_t number = 0;
};

// --- readers of outside bytes ---

// The tables stream (stamp, then two blocks; each block a marker and two
// counts, or the older form's record count and group count, then the
// records and the groups).
[[nodiscard]] int16_t ReadUserTablesStream(const uint8_t* data, int32_t size, bool swap,
    UserTablesData* out);
// One user record of 112 bytes (more bytes are ignored).
[[nodiscard]] int16_t ReadUserRecord(const uint8_t* data, int32_t size, bool swap, UserRecord* out);
// A record of the older 96-byte form, converted.
[[nodiscard]] int16_t ReadOldUserRecord(const uint8_t* data, int32_t size, bool swap, UserRecord* out);
// A group table as the group-writing requests carry it: a count, then per
// group its member count and its definition.
[[nodiscard]] int16_t ReadGroupTable(const uint8_t* data, int32_t size, bool swap,
    std::vector<GroupDefinition>* out);
// The external group list: a count, then per entry a Pascal string of at
// most 80 characters (a longer one is cut to 80) and a number.
[[nodiscard]] int16_t ReadExternalGroupList(const uint8_t* data, int32_t size, bool swap,
    std::vector<GroupInfo>* out);

// --- writers ---

void AppendUserRecord(const UserRecord& record, bool swap, std::vector<uint8_t>* out);
// A group table in the form ReadGroupTable reads; kUserErrTooLong when a
// count does not fit 16 bits (nothing is written then).
[[nodiscard]] int16_t AppendGroupTable(const std::vector<GroupDefinition>& groups, bool swap,
    std::vector<uint8_t>* out);
// The tables stream ReadUserTablesStream reads.
[[nodiscard]] int16_t AppendUserTablesStream(const UserTablesData& tables, bool swap,
    std::vector<uint8_t>* out);
[[nodiscard]] int16_t AppendExternalGroupList(const std::vector<GroupInfo>& list, bool swap,
    std::vector<uint8_t>* out);

// --- small helpers shared by the security units ---

void AppendS16(int16_t value, bool swap, std::vector<uint8_t>* out);
void AppendS32(int32_t value, bool swap, std::vector<uint8_t>* out);
bool ReadS16At(const uint8_t* data, int32_t size, int32_t offset, bool swap, int16_t* out);
bool ReadS32At(const uint8_t* data, int32_t size, int32_t offset, bool swap, int32_t* out);
// Pascal string helpers: equal lengths and bytes; copy cut to max characters.
bool SamePascal(const unsigned char* a, const unsigned char* b);
void CopyPascal(const unsigned char* from, unsigned char* to, int32_t max);
std::string PascalToText(const unsigned char* pascal);
void TextToPascal(const std::string& text, unsigned char* to, int32_t max);
