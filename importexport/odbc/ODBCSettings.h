// The settings a transfer of a table through a data source keeps in its
// BLOB: the settings of the run (table, form, records, import mode), the
// remote table's name and the pairing of the remote columns with fields,
// in their own stream. The stream is read with every length checked: one
// cut short, with bytes left over, of another stamp or of an unknown
// version is refused, never read past its end; the writer refuses what
// the stream cannot hold before it writes a byte. One thread.
#pragma once

#include "importexport/IE_Settings.h"

#include <cstdint>
#include <string>
#include <vector>

// One column of the pairing: bound to a field (table and field numbers,
// no name), or unbound (0, 0 and the column's own name); the type and
// length are the field's, or the column's own.
struct ODBCStoredColumn {
    int16_t table = 0;
    int16_t field = 0;
    std::string name;
    uint8_t type = 0;
    int16_t length = 0;

    bool operator==(const ODBCStoredColumn&) const = default;
};

struct ODBC_IE_Settings {
    int16_t table = 0;
    uint8_t format = kFormatDataSource;
    int16_t savedFormPosition = 0;
    int16_t formPosition = 1;
    uint8_t useForm = 0;
    uint8_t reserved = 0;
    uint8_t allRecords = 0;
    uint8_t createTable = 0;
    int16_t importMode = kImportCreate;
    std::string remoteTable;
    std::vector<ODBCStoredColumn> columns;

    bool operator==(const ODBC_IE_Settings&) const = default;
};

// The longest text the stream holds, and the most columns.
constexpr size_t kODBCSettingsTextLimit = 255;
constexpr size_t kODBCSettingsColumnLimit = 32767;

// The stream of the settings in the byte order asked for (kStreamLittleEndian
// or kStreamBigEndian). False, with *problem saying why and *out left
// empty, when a text is longer than the stream holds or there are too
// many columns.
[[nodiscard]] bool WriteODBCSettings(const ODBC_IE_Settings& settings, std::vector<uint8_t>* out,
    std::string* problem, uint8_t order = kStreamLittleEndian);

enum class ODBCSettingsRead : uint8_t {
    kRead,
    kUnknownVersion,   // a version of 0 or above 2
    kDamaged,          // cut short, bytes left over, another stamp, a bad text
};
// The settings of the stream; *settings is changed only when it reads.
ODBCSettingsRead ReadODBCSettings(const std::vector<uint8_t>& bytes, ODBC_IE_Settings* settings,
    std::string* problem);
