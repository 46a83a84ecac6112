// The methods and table access of a structure's text description, which
// kqstructure turns into the method table, the methods' tokenized code and
// the tables' access groups. The statements are described in
// kStructureMethodsHelp; the other statements are the structure text's
// and the users text's.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

extern const char* const kStructureMethodsHelp;

struct MethodDescription {
    std::string name;
    std::vector<std::string> lines;   // the method's text, line by line
    int32_t line = 0;                 // where "method" stands in the description
    uint8_t flags = 0;                // the method table's flags byte: 0x08 "web", 0x02 "web-service"
};

// Only the members of the group may read and change the table's records.
struct TableAccessDescription {
    std::string table;
    std::string group;
    int32_t line = 0;
};

// The commands of a plug-in the methods call, in the order of the
// plug-in's command list: the methods' code names them by their reference
// {plug-in id, number in the list} (ids 10000 to 14999) or by their name.
struct PluginCommandsDescription {
    int16_t id = 0;
    std::vector<std::string> commands;
    int32_t line = 0;
};

// A method the web server offers as a SOAP web service, and whether its
// WSDL lists it.
struct WebServiceDescription {
    std::string method;
    bool inWsdl = false;
    int32_t line = 0;
};

// The design comment of a method (Mac text), which the WSDL gives as the
// documentation of its operation.
struct MethodCommentDescription {
    std::string method;
    std::string text;
    int32_t line = 0;
};

// A method that is also the database method of a kind (1 to 10: 6 the web
// connection, 8 the web authentication, 9 the backup's start-up, 10 its
// shut-down): the structure's database-method table names it.
struct DatabaseMethodDescription {
    int16_t kind = 0;
    std::string method;
    int32_t line = 0;
};

// A web server setting of the structure: a 4-byte number of its type with
// id -101.
struct WebSettingDescription {
    std::string type;
    int32_t value = 0;
    int32_t line = 0;
};

struct StructureMethodsDescription {
    std::vector<MethodDescription> methods;
    std::vector<WebServiceDescription> webServices;
    std::vector<MethodCommentDescription> comments;
    std::vector<DatabaseMethodDescription> databaseMethods;
    std::vector<WebSettingDescription> webSettings;
    std::vector<TableAccessDescription> access;
    std::vector<PluginCommandsDescription> plugins;
};

// The longest method (lines) and the most methods a structure holds.
constexpr size_t kMaxMethodLines = 32767;
constexpr size_t kMaxMethods = 32000;

// True for the first word of a statement of this file ("method", "access",
// "plugin").
bool IsMethodsStatement(const std::string& keyword);
// For the structure text's reader: skips the statement starting with the
// words (a method's lines up to its "end method"), counting the lines it
// reads into *number. False when a method has no "end method".
bool SkipMethodsStatement(const std::vector<std::string>& words, std::istream& lines, int* number);
// Parses the methods and access statements of the text; 0, or -1 with
// "line N: reason".
[[nodiscard]] int16_t ParseStructureMethods(const std::string& text, StructureMethodsDescription* description,
    std::string* error);
