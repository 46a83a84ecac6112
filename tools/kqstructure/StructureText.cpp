/*
 * Reads the line-based structure text into a StructureDescription, and writes such a description
 * into a structure file as resources. The parser makes one pass, keeping a stack of open field
 * lists so that a field or form lands in the innermost open table or subtable, and it steps over
 * statements that other readers take from the same text. A form's menu bar is checked only after
 * the pass, when the whole text can be searched. The writer builds its resources first, then
 * replaces the structure's own resource types in the file and flushes once. Both rely on nothing
 * being handed over until the work before it succeeded.
 */
#include "tools/kqstructure/StructureText.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureTextForms.h"
#include "tools/kqstructure/StructureTextMenus.h"
#include "tools/kqstructure/StructureTextMethods.h"
#include "tools/kqstructure/UsersText.h"

#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"

// A plain literal: nothing in it is derived from kTypeNames or from the option tests in
// ParseStructureText, so a changed word, limit or default has to be changed here as well. Its last
// sentence announces the form layouts and the users and groups, so the text about those is
// expected to be shown after it.
const char* const kStructureTextHelp =
    "The structure text: one statement per line; \"#\" starts a comment; a name\n"
    "with spaces is written in double quotes; names have 1 to 31 characters.\n"
    "\n"
    "  table NAME [invisible] [method ID]  starts a table (at most 255); its\n"
    "                                   method (by code id) hears its forms' events\n"
    "    field NAME TYPE [OPTIONS]      a field (at most 511 per table)\n"
    "    subtable NAME [invisible]      a subtable field; its fields follow\n"
    "      field ...                    up to the matching \"end\"; subtables\n"
    "      form ...                     nest at most 5 levels deep; a subtable's\n"
    "    end                            forms are written as a table's\n"
    "    form NAME [method ID] [list-lines HEADER DETAIL [BREAK [FOOTER]]]\n"
    "         [help NUMBER] [menu-bar BAR]\n"
    "                                   a form of the table (at most 99); its\n"
    "                                   form method the method of code id ID;\n"
    "                                   shown as a list, its header ends at\n"
    "                                   HEADER and each row repeats the band\n"
    "                                   from HEADER to DETAIL (0 <= HEADER <\n"
    "                                   DETAIL <= 32000); the break band from\n"
    "                                   DETAIL to BREAK is drawn once below\n"
    "                                   the rows, the footer band from BREAK\n"
    "                                   to FOOTER at the bottom (DETAIL <=\n"
    "                                   BREAK <= FOOTER <= 32000; a line left\n"
    "                                   out lies on the line before it, and\n"
    "                                   without a footer line the objects\n"
    "                                   below the break line keep their own\n"
    "                                   height at the bottom); while it is\n"
    "                                   in front the menus of the application's\n"
    "                                   bar BAR (1 to 100) follow the\n"
    "                                   process's own, and bar -BAR shows in\n"
    "                                   their place\n"
    "         [highlight STYLE]         its highlighted rows shown as a list\n"
    "                                   are inverted (invert, the default) or\n"
    "                                   drawn with their objects in the look's\n"
    "                                   highlight colours (objects)\n"
    "         [usage USE]               what the form is for: 0 any use (the\n"
    "                                   default), 1 or 3 input, 2 or 4 output;\n"
    "                                   the table list's menus offer it for\n"
    "                                   that use only\n"
    "  end                              ends the table\n"
    "  option automatic-transactions    the records of a subform's rows change\n"
    "                                   in a transaction that the input form\n"
    "                                   around them validates or cancels\n"
    "\n"
    "TYPE: alpha (80 characters), real, text, picture, date, boolean, integer,\n"
    "      longint, time, int64, blob.\n"
    "OPTIONS: indexed, unique, invisible, and a many-to-one relation\n"
    "      \"-> TABLE.FIELD\" (to a field of a table's own fields), followed by\n"
    "      auto-many (loaded automatically) and/or auto-one (the related\n"
    "      records are selected automatically).\n"
    "    Flags of any field:\n"
    "      marked          shown marked in the lists; only a marked field is\n"
    "                      searched when a related record is looked for by its\n"
    "                      value, so the field a relation points to is marked\n"
    "      not-searched    never searched for a related record, even marked\n"
    "      mandatory       a value must be entered; a related field also has\n"
    "                      its related record checked when left empty\n"
    "      non-enterable   the value cannot be entered\n"
    "      read-only       the value cannot be changed\n"
    "      length N        an alpha field's declared length, 1 to 80 (80)\n"
    "    Options of a related field (after \"-> TABLE.FIELD\"):\n"
    "      wildcard        an alpha entry is completed with the wildcard\n"
    "      check-exists    the related record's existence is checked on entry\n"
    "                      and its creation offered when it is missing\n"
    "      fill-on-create  a new record is filled from the related one\n"
    "      display FIELD   the related table's field shown beside the key\n"
    "                      when several related records are found\n"
    "\n"
    "Tables are numbered in the order given, fields in their table's order.\n"
    "\n"
    "The form layouts and the users and groups statements are described below.\n";

namespace {

// Ties a type word of the text to the field type stored in the description.
struct TypeName {
    const char* name;
    uint8_t type;
};
// The words are compared exactly, so "Alpha" is unknown. A subtable is missing here on purpose of
// the grammar: it is opened by its own "subtable" statement, which sets kFieldSubtable itself,
// because field lines and an "end" must follow it.
const TypeName kTypeNames[] = {
    {"alpha", kFieldAlpha}, {"real", kFieldReal}, {"text", kFieldText}, {"picture", kFieldPicture},
    {"date", kFieldDate}, {"boolean", kFieldBoolean}, {"integer", kFieldInteger},
    {"longint", kFieldLongInteger}, {"time", kFieldTime}, {"int64", kFieldInteger64}, {"blob", kFieldBlob},
};

// A declared length: 1 to 80, in decimal digits.
bool ParseLength(const std::string& word, int16_t* length)
{
    // Two digits are enough for the largest length, so the loop below cannot overflow; a longer
    // word such as "080" is refused even though its value would fit.
    if (word.empty() || word.size() > 2)
        return false;
    int16_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        // For "80" the value goes 0, 8, 80. A sign is no digit, so "-5" and "+5" have already been
        // refused.
        value = int16_t(value * 10 + (c - '0'));
    }
    if (value < 1 || value > kMaxAlphaFieldLength)
        return false;
    *length = value;
    return true;
}

} // namespace

// Reads line by line and returns at the first fault with its line number in *error. What it
// accepts is the grammar only: the table and field names of a relation are stored as written and
// not looked up here, so a relation may name a table that comes further down.
int16_t ParseStructureText(const std::string& text, StructureDescription* description, std::string* error)
{
    // Everything is gathered here and moved to *description at the very end, so a refused text
    // leaves the caller's description as it was.
    StructureDescription result;
    // The open field lists: the table's, then each open subtable's.
    std::vector<std::vector<FieldDescription>*> open;
    // The open subtable fields, innermost last (one fewer than open).
    std::vector<FieldDescription*> subtables;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Kept across lines and updated by SkipFormLayoutLine, which uses it to know whether a line
    // belongs to a layout that began earlier.
    int formLayoutDepth = 0;
    // The menu bars the forms name, with their lines.
    std::vector<std::pair<int, int32_t>> formBars;
    // Reads the line counter at the time of the call, so changing the counter first changes the
    // line that is reported; the menu bar check at the end makes use of that.
    auto fail = [&](const std::string& reason) {
        *error = "line " + std::to_string(number) + ": " + reason;
        return int16_t(-1);
    };
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> words;
        if (!SplitDescriptionWords(line, &words))
            return fail("a quote is not closed");
        if (words.empty())
            continue;
        // The four skips that follow apply only between tables. Inside an open table or subtable
        // the same words go on to the statement tests below. The layout test comes first, so a
        // line it claims cannot be mistaken for a statement of this parser, whatever word it
        // begins with.
        const std::string& keyword = words[0];
        // The form layouts are read by ParseFormsText.
        if (open.empty() && SkipFormLayoutLine(words, &formLayoutDepth))
            continue;
        // The users and groups are read by ParseUsersText.
        if (open.empty() && (keyword == "user" || keyword == "group"))
            continue;
        // The menu bars are read by ParseStructureMenuBars.
        if (open.empty() && IsMenuBarStatement(keyword))
            continue;
        // The methods and the tables' access are read by ParseStructureMethods.
        if (open.empty() && IsMethodsStatement(keyword)) {
            // The stream and the line counter are both handed over, because a method may span
            // further lines; the lines consumed there must be counted, or later messages would
            // name the wrong line.
            if (!SkipMethodsStatement(words, lines, &number))
                return fail("the method has no \"end method\"");
            continue;
        }
        if (keyword == "table") {
            if (!open.empty())
                return fail("\"table\" inside a table (a missing \"end\"?)");
            // "method ID": the table's own method, which hears the events
            // of the table's forms (methods take ids 1 onward in their order).
            TableDescription table;
            // The index of the first word not yet understood. Each optional clause moves it on,
            // and the line is good only if it ends exactly at the last word: "table A invisible
            // method 7" goes from 2 to 3 to 5, its number of words.
            size_t at = 2;
            if (words.size() > at && words[at] == "invisible") {
                table.invisible = true;
                ++at;
            }
            if (words.size() == at + 2 && words[at] == "method") {
                char* end = nullptr;
                const long id = std::strtol(words[at + 1].c_str(), &end, 10);
                // An end at the word's start means there were no digits, and a character left over
                // means a word such as "7x". The upper limit makes the cast to int16_t below
                // exact.
                if (end == words[at + 1].c_str() || *end != 0 || id < 1 || id > 32767)
                    return fail("a table method's id is a number from 1 to 32767");
                table.method = int16_t(id);
                at += 2;
            }
            if (words.size() < 2 || words.size() != at)
                return fail("expected: table NAME [invisible] [method ID]");
            table.name = words[1];
            result.tables.push_back(table);
            // The pointer into the tables vector stays good because another table can be added
            // only when no list is open; growing the vector while one is open would leave this
            // pointer dangling.
            open.push_back(&result.tables.back().fields);
        } else if (keyword == "field") {
            if (open.empty())
                return fail("\"field\" outside a table");
            if (words.size() < 3)
                return fail("expected: field NAME TYPE [OPTIONS]");
            FieldDescription field;
            field.name = words[1];
            bool known = false;
            for (const TypeName& t : kTypeNames)
                if (words[2] == t.name) {
                    field.type = t.type;
                    known = true;
                }
            if (!known)
                return fail("unknown type \"" + words[2] + "\"");
            // Options may come in any order. Those that take an argument move i past it, so the
            // argument is not read as an option; for that reason a field named "unique" can follow
            // "display".
            for (size_t i = 3; i < words.size(); ++i) {
                const std::string& option = words[i];
                if (option == "indexed") {
                    field.indexed = true;
                } else if (option == "unique") {
                    field.unique = true;
                } else if (option == "invisible") {
                    field.invisible = true;
                } else if (option == "auto-many") {
                    field.autoManyToOne = true;
                } else if (option == "auto-one") {
                    field.autoOneToMany = true;
                } else if (option == "marked") {
                    field.marked = true;
                } else if (option == "not-searched") {
                    field.notSearched = true;
                } else if (option == "mandatory") {
                    field.mandatory = true;
                } else if (option == "non-enterable") {
                    field.nonEnterable = true;
                } else if (option == "read-only") {
                    field.readOnly = true;
                } else if (option == "wildcard") {
                    field.wildcard = true;
                } else if (option == "check-exists") {
                    field.existenceCheck = true;
                } else if (option == "fill-on-create") {
                    field.fillOnCreate = true;
                } else if (option == "length") {
                    // The type word stands before the options and is already known, so this can be
                    // tested at once, unlike the rules about relations, which wait until all
                    // options are read.
                    if (field.type != kFieldAlpha)
                        return fail("only an alpha field has a length");
                    if (i + 1 >= words.size() || !ParseLength(words[i + 1], &field.alphaLength))
                        return fail("\"length\" needs a number of characters from 1 to 80");
                    ++i;
                } else if (option == "display") {
                    if (i + 1 >= words.size() || words[i + 1].empty())
                        return fail("\"display\" needs a FIELD of the related table");
                    field.displayField = words[++i];
                } else if (option == "->") {
                    if (i + 1 >= words.size())
                        return fail("\"->\" needs TABLE.FIELD");
                    const std::string& target = words[++i];
                    // The last dot divides the two names, so "A.B.C" is field "C" of table "A.B".
                    // A table's name may therefore contain a dot, a related field's name may not.
                    // Both parts must have at least one character.
                    size_t dot = target.rfind('.');
                    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
                        return fail("\"->\" needs TABLE.FIELD");
                    field.relatedTable = target.substr(0, dot);
                    field.relatedField = target.substr(dot + 1);
                } else {
                    return fail("unknown option \"" + option + "\"");
                }
            }
            // Tested after the loop because "auto-many" or "display" may stand before the "->"
            // they depend on.
            if ((field.autoManyToOne || field.autoOneToMany) && field.relatedTable.empty())
                return fail("auto-many and auto-one need a relation \"-> TABLE.FIELD\"");
            if ((field.wildcard || field.existenceCheck || field.fillOnCreate || !field.displayField.empty())
                && field.relatedTable.empty())
                return fail("wildcard, check-exists, fill-on-create and display need a relation \"-> TABLE.FIELD\"");
            if (field.wildcard && field.type != kFieldAlpha)
                return fail("only an alpha field is completed with the wildcard");
            // The line number travels with the field, since this parser does not resolve its
            // relation and the position would otherwise be lost once the text is read.
            field.line = number;
            open.back()->push_back(field);
        } else if (keyword == "subtable") {
            if (open.empty())
                return fail("\"subtable\" outside a table");
            if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "invisible"))
                return fail("expected: subtable NAME [invisible]");
            FieldDescription field;
            field.name = words[1];
            field.type = kFieldSubtable;
            field.subtableInvisible = words.size() == 3;
            field.line = number;
            // The field must be in its parent's list before its address is taken. Both pointers
            // below stay good because the parent's list cannot grow while the subtable is open:
            // new fields go to the innermost list, and the parent is innermost again only after
            // "end" has dropped the pointers.
            open.back()->push_back(field);
            subtables.push_back(&open.back()->back());
            // With table T and subtable S open, "open" holds T's and S's field lists and
            // "subtables" holds S alone. A form then belongs to the table if "subtables" is empty,
            // otherwise to its last entry.
            open.push_back(&open.back()->back().subtableFields);
        } else if (keyword == "form") {
            if (open.empty())
                return fail("\"form\" belongs in a table or a subtable");
            // "form NAME method ID": the form method is the method with
            // that code id (methods take ids 1 onward in their order).
            // "list-lines HEADER DETAIL [BREAK [FOOTER]]": the form's list
            // areas.
            // "help NUMBER": the help context the help key opens the
            // database's help at for the form's objects.
            const int formLine = number;
            int32_t method = 0;
            int32_t header = 0;
            int32_t detail = 0;
            int32_t breakLine = 0;
            int32_t footer = 0;
            // Reads a whole word as a decimal number within both limits, the limits included. On
            // failure *out keeps its value, so the defaults above stay in place.
            const auto number = [](const std::string& word, long low, long high, int32_t* out) {
                char* end = nullptr;
                const long value = std::strtol(word.c_str(), &end, 10);
                if (end == word.c_str() || *end != 0 || value < low || value > high)
                    return false;
                *out = int32_t(value);
                return true;
            };
            // The clauses are tried once each in a fixed order: method, list-lines, break-areas,
            // break-headers, help, menu-bar, highlight, usage. One that is absent leaves "at"
            // alone, so a clause out of order is never consumed and the final size test refuses
            // the line.
            size_t at = 2;
            if (words.size() >= at + 2 && words[at] == "method") {
                if (!number(words[at + 1], 1, 32767, &method))
                    return fail("a form method's id is a number from 1 to 32767");
                at += 2;
            }
            if (words.size() >= at + 3 && words[at] == "list-lines") {
                if (!number(words[at + 1], 0, 32000, &header) || !number(words[at + 2], 0, 32000, &detail)
                    || detail <= header)
                    return fail("list lines are two numbers 0 <= HEADER < DETAIL <= 32000");
                at += 3;
                // A break line, then a footer line, may follow as numbers.
                breakLine = detail;
                footer = detail;
                // Looks without consuming. A word that is no number, such as "help", ends the list
                // lines and is left for the clauses below; a number that is out of order is an
                // error, not the start of another clause.
                const auto lineFollows = [&] {
                    if (words.size() <= at)
                        return false;
                    char* end = nullptr;
                    (void)std::strtol(words[at].c_str(), &end, 10);   // only whether it is a number
                    return end != words[at].c_str() && *end == 0;
                };
                const char* const order
                    = "a list's break and footer lines are numbers DETAIL <= BREAK <= FOOTER <= 32000";
                if (lineFollows()) {
                    if (!number(words[at], detail, 32000, &breakLine))
                        return fail(order);
                    // The footer follows the break line down, otherwise it would stay at the
                    // detail line, above the break, when no footer is given.
                    footer = breakLine;
                    ++at;
                    if (lineFollows()) {
                        if (!number(words[at], breakLine, 32000, &footer))
                            return fail(order);
                        ++at;
                    }
                }
            }
            // "break-areas BOTTOM...": an output form's break areas after
            // the first, each ending below the one before and at most at
            // the footer line; "break-headers BOTTOM...": its break header
            // levels, from the header line down, ending above the detail
            // line (the detail then begins at the last one's bottom).
            std::vector<int16_t> furtherBreaks;
            std::vector<int16_t> breakHeaders;
            // Reads the keyword and the numbers after it into *out, stopping at the first word
            // that is no number. Returns true when the keyword is absent, and false when no number
            // follows, when one is out of order or range, or when there are more than "most". The
            // keyword parameter hides the statement's own keyword.
            const auto bottoms = [&](const char* keyword, int32_t floor, int32_t ceiling, bool strictCeiling,
                                     size_t most, std::vector<int16_t>* out) {
                if (words.size() < at + 1 || words[at] != keyword)
                    return true;
                ++at;
                int32_t last = floor;
                while (words.size() > at) {
                    char* end = nullptr;
                    const long value = std::strtol(words[at].c_str(), &end, 10);
                    if (end == words[at].c_str() || *end != 0)
                        break;
                    // Each bottom must lie strictly below the one before, starting from the floor.
                    // With break 50 and footer 80, "break-areas 60 80" is accepted, while "60 60"
                    // and "60 90" are refused.
                    if (value <= last || value > ceiling || (strictCeiling && value == ceiling) || out->size() >= most)
                        return false;
                    out->push_back(int16_t(value));
                    last = int32_t(value);
                    ++at;
                }
                return !out->empty();
            };
            // The space between break and footer line is what the areas divide. If the form gives
            // no footer line, both lie at the same place and no bottom can fit, so the clause is
            // then refused; the same holds when there are no list lines at all.
            if (!bottoms("break-areas", breakLine, footer, false, size_t(kFormMaxFurtherBreaks), &furtherBreaks))
                return fail("a form's further break areas are 1 to 5 bottoms, each below the one before, from "
                            "BREAK to FOOTER");
            // The ceiling itself is excluded here: with header 20 and detail 60 a level may end at
            // 59 but not at 60, so the detail keeps some height.
            if (!bottoms("break-headers", header, detail, true, size_t(kFormMaxBreakHeaders), &breakHeaders))
                return fail("a form's break headers are 1 to 5 bottoms, each below the one before, from HEADER "
                            "to above DETAIL");
            // 0 stands for no help context; it cannot be written in the text, because the accepted
            // range starts at 1.
            int32_t help = 0;
            if (words.size() >= at + 2 && words[at] == "help") {
                if (!number(words[at + 1], 1, 2147483647L, &help))
                    return fail("a form's help context is a number from 1 to 2147483647");
                at += 2;
            }
            // "menu-bar BAR": the form's own menu bar, -BAR in place of
            // the process's.
            int32_t menuBar = 0;
            if (words.size() >= at + 2 && words[at] == "menu-bar") {
                // The range runs through 0, which is no bar, so 0 needs its own test. Whether the
                // bar exists is not known yet, as it may be declared further down; the line and
                // the signed number are kept for the check after the loop.
                if (!number(words[at + 1], -kMaxMenuBarNumber, kMaxMenuBarNumber, &menuBar) || menuBar == 0)
                    return fail("a form's menu bar is a bar number from 1 to 100, or -100 to -1 for a bar shown "
                                "in place of the process's");
                formBars.push_back({formLine, menuBar});
                at += 2;
            }
            // "highlight STYLE": how the form shown as a list shows its
            // highlighted rows: invert (0) or objects (1, drawn in the
            // highlight colours of the look).
            int32_t highlight = -1;
            if (words.size() >= at + 1 && words[at] == "highlight") {
                if (words.size() < at + 2 || (words[at + 1] != "invert" && words[at + 1] != "objects"))
                    return fail("a form's highlight style is invert or objects");
                highlight = words[at + 1] == "objects" ? kFormHighlightObjects : kFormHighlightInvert;
                at += 2;
            }
            // "usage USE": what the form is for, 0 (any) to 4: 1 and 3
            // input, 2 and 4 output.
            int32_t usage = kFormUsageAny;
            if (words.size() >= at + 1 && words[at] == "usage") {
                // Unlike "method" or "help", a "usage" or "highlight" without its argument is
                // caught here, so the message names the clause and not the whole form line.
                if (words.size() < at + 2 || !number(words[at + 1], kFormUsageAny, kFormUsageLast, &usage))
                    return fail("a form's usage is a number from 0 to 4");
                at += 2;
            }
            // Also catches "form" without a name: one word against an "at" of 2. Only after this
            // test may words[1] be read.
            if (words.size() != at)
                return fail("expected: form NAME [method ID] [list-lines HEADER DETAIL [BREAK [FOOTER]]] "
                            "[break-areas BOTTOM...] [break-headers BOTTOM...] [help NUMBER] [menu-bar BAR] [highlight STYLE] [usage USE]");
            // A form in a subtable is the subtable's (subforms and the
            // entry of a subrecord show it).
            TableDescription& table = result.tables.back();
            auto& forms = subtables.empty() ? table.forms : subtables.back()->subtableForms;
            auto& methods = subtables.empty() ? table.formMethods : subtables.back()->subtableFormMethods;
            auto& lines = subtables.empty() ? table.formListLines : subtables.back()->subtableFormListLines;
            forms.push_back(words[1]);
            // The names, methods, list lines, help contexts, menu bars, styles and usages are
            // parallel lists: entry i of each describes form i. Each is resized to the number of
            // names and then gets its last entry set, so a new property of forms needs the same
            // two steps for both tables and subtables.
            methods.resize(forms.size(), 0);
            methods.back() = int16_t(method);
            lines.resize(forms.size(), FormListLines{});
            // The two break lists are moved and are empty from here on. The casts lose nothing, as
            // all four lines were limited to 32000.
            lines.back() = {int16_t(header), int16_t(detail), int16_t(breakLine), int16_t(footer),
                std::move(furtherBreaks), std::move(breakHeaders)};
            auto& helps = subtables.empty() ? table.formHelpContexts : subtables.back()->subtableFormHelpContexts;
            helps.resize(forms.size(), 0);
            helps.back() = help;
            auto& bars = subtables.empty() ? table.formMenuBars : subtables.back()->subtableFormMenuBars;
            bars.resize(forms.size(), 0);
            bars.back() = int16_t(menuBar);
            auto& styles
                = subtables.empty() ? table.formHighlightStyles : subtables.back()->subtableFormHighlightStyles;
            styles.resize(forms.size(), -1);
            styles.back() = int8_t(highlight);
            auto& usages = subtables.empty() ? table.formUsages : subtables.back()->subtableFormUsages;
            usages.resize(forms.size(), kFormUsageAny);
            usages.back() = int16_t(usage);
        } else if (keyword == "option" && open.empty()) {
            if (words.size() != 2 || words[1] != "automatic-transactions")
                return fail("expected: option automatic-transactions");
            // The flag is added to the others, so repeating the statement changes nothing.
            result.directoryFlags |= kDirectoryAutomaticTransactions;
        } else if (keyword == "end") {
            if (open.empty() || words.size() != 1)
                return fail("\"end\" without a table or subtable");
            open.pop_back();
            // Keeps "subtables" one shorter than "open". Closing S inside T leaves one open list
            // and no subtable; closing T leaves both empty, and the next table may start.
            subtables.resize(open.empty() ? 0 : open.size() - 1);
        } else {
            return fail("unknown statement \"" + keyword + "\"");
        }
    }
    if (!open.empty())
        return fail("the last table or subtable has no \"end\"");
    // A form's menu bar is one of the text's bars (their own faults are
    // reported by their reader).
    if (!formBars.empty()) {
        // The whole text is read again for its menus, because a bar may be declared before or
        // after the form that uses it. If that reader refuses the text, the check is left out and
        // its error is not reported from here.
        std::vector<MenuDescription> menus;
        std::string menuError;
        if (ParseStructureMenuBars(text, &menus, &menuError) == 0)
            for (const auto& [line, bar] : formBars) {
                bool found = false;
                // The sign only says how the bar is shown, so -3 and 3 both look for bar 3.
                for (const MenuDescription& menu : menus)
                    found = found || menu.bar == (bar < 0 ? -bar : bar);
                if (!found) {
                    // The loop has left the counter at the last line of the text; setting it back
                    // makes the message point to the form.
                    number = line;
                    return fail("the form's menu bar " + std::to_string(bar < 0 ? -bar : bar)
                        + " is not a menu bar of the text");
                }
            }
    }
    *description = std::move(result);
    return 0;
}

// Replaces the structure's resources in the file at path. The first failing step decides the
// returned error and the later steps are passed over; *error then gets a general message, except
// when building fails, where the builder was handed *error itself.
int16_t WriteStructureFile(const char* path, const StructureDescription& description, bool otherOrder,
    std::string* error)
{
    std::vector<StructureResource> resources;
    // Done before the file is opened, so a description that cannot be built leaves the file
    // untouched.
    int16_t err = BuildStructureResources(description, otherOrder, &resources, error);
    if (err != 0)
        return err;
    ServerResourceStore store;
    int32_t ref = 0;
    err = store.AddFile(path, FourCC("BAS5"), &ref);
    store.DeferWrites();   // one write of the whole file at Flush
    if (err != 0) {
        *error = "cannot open the structure file";
        return err;
    }
    constexpr uint32_t kStamp = 1;
    std::vector<ServerTypeMap> map;
    err = store.Map(ref, &map);
    for (const ServerTypeMap& type : map) {
        if (err != 0)
            break;
        // Only these four types are cleared; resources of other types in the same file stay as
        // they are. All ids of the four go, not just those about to be written: otherwise, when a
        // structure shrinks from five tables to three, the resources of the last two would remain.
        if (type.type != kStructureDirectoryType && type.type != kTableNameListType
            && type.type != kTableDefinitionType && type.type != kFormListType)
            continue;
        for (int16_t id : type.ids)
            if (err == 0)
                err = store.Remove(ref, type.type, id, kStamp);
    }
    for (const StructureResource& r : resources)
        if (err == 0)
            err = store.Put(ref, r.type, r.id, r.data.data(), int32_t(r.data.size()), kStamp);
    // Writes were deferred, so this is the step that brings the removals and additions to the file
    // together. It is reached only if each of them succeeded, which avoids writing a structure
    // with half of its resources.
    if (err == 0)
        err = store.Flush();
    if (err != 0)
        *error = "cannot write the structure file";
    return err;
}

// Adds the words to *words without clearing it, so callers pass an empty list. Returns false only
// for an unclosed quote, and the words found before it are then already in the list. For example,
// field "Last Name" alpha # key gives three words: field, Last Name and alpha.
bool SplitDescriptionWords(const std::string& line, std::vector<std::string>* words)
{
    size_t i = 0;
    while (i < line.size()) {
        // Tested only where a word could start, so "#" begins a comment after a blank but is an
        // ordinary character inside a word such as "No#1", quoted or not.
        if (line[i] == '#')
            break;
        // A carriage return counts as a blank because getline removes only the line feed; in a
        // text with CRLF line ends it would otherwise stick to the last word.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                return false;
            // Two quotes in a row give an empty word, which is still added, so callers cannot take
            // a word to have a first character. There is no escape: a quoted word ends at the next
            // quote, and text directly after that starts a new word.
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            // A quote in the middle of a word is kept as a character and opens nothing, so ab"c d"
            // gives the two words ab"c and d".
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words->push_back(word);
    }
    return true;
}
