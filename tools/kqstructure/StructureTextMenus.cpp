/*
 * Turns the menu statements of a structure text into menu descriptions, and these into the bytes
 * of the menu resources. ParseStructureMenuBars reads the text line by line, passes over method
 * bodies and hangs each item on the menu opened last. BuildMenuBarResources takes that list,
 * numbers the menus by their place in it and groups the numbers by bar. Both work on local results
 * and hand them over only at the end, so a failure leaves the caller's vectors as they were.
 */
#include "tools/kqstructure/StructureTextMenus.h"

#include "tools/kqstructure/StructureText.h"
#include "structure/StructureWriter.h"

#include <cstring>
#include <map>
#include <sstream>

namespace {

// The array reference takes exactly four characters and the closing zero. The first character
// lands in the highest byte on every machine: "MENK" gives 0x4D454E4B.
constexpr uint32_t Type(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8
        | uint32_t(uint8_t(t[3]));
}

// Digits only, so a sign or a blank is refused. *value is written only on success, which lets the
// callers pass the address of a field and keep its default when the word is bad.
bool ParseNumber(const std::string& word, int32_t low, int32_t high, int16_t* value)
{
    if (word.empty() || word.size() > 4)
        return false;
    int32_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high)
        return false;
    *value = int16_t(v);
    return true;
}

// Copies the two bytes as they lie in memory, which gives the resources this machine's byte order.
// Nothing checks the bounds: the vector must already reach at + 2.
void PutWord(std::vector<uint8_t>* bytes, size_t at, int16_t value)
{
    std::memcpy(bytes->data() + at, &value, 2);
}

// A length byte, then the characters, with no closing zero. The field therefore needs one byte
// more than the text, which is why the callers refuse a size equal to the field's width.
void PutPascal(std::vector<uint8_t>* bytes, size_t at, const std::string& text)
{
    (*bytes)[at] = uint8_t(text.size());
    std::memcpy(bytes->data() + at + 1, text.data(), text.size());
}

} // namespace

const char* const kMenuTextHelp =
    "  menu-bar BAR \"TITLE\"       a menu of the application's menu bar BAR (1 to 100)\n"
    "  menu-item \"TEXT\" [method \"NAME\"] [key C] [action N] [submenu ID] [disabled] [process] [group N]\n"
    "                              an item of the menu above (\"-\" is a separator line);\n"
    "                              submenu ID opens the program's submenu of that id (1 to 255)\n";

bool IsMenuBarStatement(const std::string& keyword)
{
    return keyword == "menu-bar" || keyword == "menu-item";
}

int16_t ParseStructureMenuBars(const std::string& text, std::vector<MenuDescription>* menus, std::string* error)
{
    std::vector<MenuDescription> result;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool inMethod = false;
    auto fail = [&](const std::string& reason) {
        *error = "line " + std::to_string(number) + ": " + reason;
        return int16_t(-1);
    };
    while (std::getline(lines, line)) {
        // Method lines count too, so the numbers in the messages match the whole text.
        ++number;
        // A method's lines are method text, not description words.
        if (inMethod) {
            // The blanks and a carriage return around the line are left out of the comparison, so
            // an indented "end method" closes the method as well.
            const size_t first = line.find_first_not_of(" \t\r");
            const size_t last = line.find_last_not_of(" \t\r");
            if (first != std::string::npos && line.compare(first, last - first + 1, "end method") == 0)
                inMethod = false;
            continue;
        }
        std::vector<std::string> words;
        // Split only after the method test above: a method's line may hold a single quote mark,
        // which would otherwise fail here.
        if (!SplitDescriptionWords(line, &words))
            return fail("a quote is not closed");
        if (words.empty())
            continue;
        // If the "end method" is missing, the rest of the text is passed over without a message;
        // ParseStructureMethods reports that case.
        if (words[0] == "method") {
            inMethod = true;
            continue;
        }
        if (words[0] == "menu-bar") {
            MenuDescription menu;
            if (words.size() != 3 || !ParseNumber(words[1], 1, kMaxMenuBarNumber, &menu.bar))
                return fail("expected: menu-bar BAR \"TITLE\" (BAR from 1 to 100)");
            if (words[2].empty() || words[2].size() >= size_t(kMenuTitleBytes))
                return fail("a menu title has 1 to 15 characters");
            menu.title = words[2];
            // BuildMenuBarResources names this line for errors of the menu and of its items, which
            // carry no line of their own.
            menu.line = number;
            result.push_back(menu);
        } else if (words[0] == "menu-item") {
            // The item goes to result.back(), which must not be called on an empty vector.
            if (result.empty())
                return fail("\"menu-item\" before any \"menu-bar\"");
            if (words.size() < 2 || words[1].empty() || words[1].size() >= size_t(kMenuItemTextBytes))
                return fail("expected: menu-item \"TEXT\" (1 to 31 characters) [OPTIONS]");
            MenuItemDescription item;
            item.text = words[1];
            // Options come in any order, and one given twice keeps its last value. Those with a
            // value step i over it, so the value is not read as an option.
            for (size_t i = 2; i < words.size(); ++i) {
                const std::string& option = words[i];
                if (option == "method") {
                    if (i + 1 >= words.size() || words[i + 1].empty() || words[i + 1].size() > 31)
                        return fail("\"method\" needs a method NAME of 1 to 31 characters");
                    item.method = words[++i];
                } else if (option == "key") {
                    // Accepts 0x21 to 0x7E. Where char is signed, bytes from 0x80 up are negative
                    // and fail the first comparison; where it is unsigned, the second one stops
                    // them.
                    if (i + 1 >= words.size() || words[i + 1].size() != 1 || words[i + 1][0] <= ' '
                        || uint8_t(words[i + 1][0]) > 0x7E)
                        return fail("\"key\" needs one printable character");
                    item.key = words[++i][0];
                } else if (option == "submenu") {
                    if (i + 1 >= words.size() || !ParseNumber(words[i + 1], 1, 255, &item.submenu))
                        return fail("\"submenu\" needs a submenu id from 1 to 255");
                    ++i;
                } else if (option == "action") {
                    if (i + 1 >= words.size() || !ParseNumber(words[i + 1], 0, kMaxStandardAction, &item.action))
                        return fail("\"action\" needs a standard action from 0 to 33");
                    ++i;
                } else if (option == "disabled") {
                    item.enabled = false;
                } else if (option == "process") {
                    item.newProcess = true;
                } else if (option == "group") {
                    if (i + 1 >= words.size() || !ParseNumber(words[i + 1], 1, 32767, &item.group))
                        return fail("\"group\" needs a group number from 1 to 32767");
                    ++i;
                } else {
                    return fail("unknown option \"" + option + "\"");
                }
            }
            // Tested before the item is added, so the line of the 256th item is the one reported.
            if (result.back().items.size() >= 255)
                return fail("a menu has at most 255 items");
            result.back().items.push_back(item);
        }
    }
    *menus = std::move(result);
    return 0;
}

// Menu ids run through all bars. Menus given for bars 1, 3 and 1 become 'MENK' 1, 2 and 3; 'BAKQ'
// 1 lists 1 and 3, 'BAKQ' 3 lists 2, and the bar list holds the count 3 and then 1, -1, 3.
int16_t BuildMenuBarResources(const std::vector<MenuDescription>& menus, std::vector<StructureResource>* resources,
    std::string* error)
{
    // The menus of each bar, in the order given.
    std::map<int16_t, std::vector<int16_t>> bars;
    std::vector<StructureResource> built;
    for (size_t m = 0; m < menus.size(); ++m) {
        const MenuDescription& menu = menus[m];
        // The text limits are tested again here because PutPascal does not look at the field's
        // width: a longer title would run into the bytes after it.
        if (menu.title.empty() || menu.title.size() >= size_t(kMenuTitleBytes) || menu.bar < 1
            || menu.bar > kMaxMenuBarNumber || menu.items.size() > 255) {
            *error = "line " + std::to_string(menu.line) + ": the menu does not fit its resource";
            return -1;
        }
        const int16_t id = int16_t(m + 1);
        // Two items take 24 + 2 * 86 = 196 bytes. All start as zero, so whatever is not written
        // below stays zero.
        std::vector<uint8_t> bytes(size_t(kMenuHeaderBytes + kMenuItemBytes * int32_t(menu.items.size())), 0);
        PutWord(&bytes, 0, int16_t(menu.items.size()));
        PutPascal(&bytes, 2, menu.title);
        for (size_t j = 0; j < menu.items.size(); ++j) {
            const MenuItemDescription& item = menu.items[j];
            if (item.text.empty() || item.text.size() >= size_t(kMenuItemTextBytes) || item.method.size() > 31
                || item.action < 0 || item.action > kMaxStandardAction) {
                *error = "line " + std::to_string(menu.line) + ": an item of the menu does not fit its resource";
                return -1;
            }
            // The second item (j = 1) starts at 24 + 86 = 110, and its flags stand at 110 + 64 =
            // 174.
            const size_t at = size_t(kMenuHeaderBytes + kMenuItemBytes * int32_t(j));
            PutPascal(&bytes, at, item.text);
            PutPascal(&bytes, at + kMenuItemMethodOffset, item.method);
            // The flags add up: an enabled item with a key gets 0x0500, and 0x0501 when it also
            // runs in its own process.
            uint16_t flags = item.enabled ? kMenuItemEnabledFlag : 0;
            if (item.text == "-")
                flags |= kMenuItemSeparatorFlag;
            // Key and submenu share this flag; the key byte written below tells them apart, being
            // 27 for a submenu.
            if (item.key != 0 || item.submenu != 0)
                flags |= kMenuItemShortcutFlag;
            if (item.newProcess)
                flags |= kMenuItemNewProcessFlag;
            std::memcpy(bytes.data() + at + kMenuItemFlagsOffset, &flags, 2);
            // A submenu takes the key's place: the key names it, the mark is its id.
            bytes[at + kMenuItemKeyOffset] = item.submenu != 0 ? kMenuItemSubmenuKey : uint8_t(item.key);
            bytes[at + kMenuItemMarkOffset] = uint8_t(item.submenu);
            PutWord(&bytes, at + kMenuItemActionOffset, item.action);
            PutWord(&bytes, at + kMenuItemGroupOffset, item.group);
        }
        built.push_back({Type("MENK"), id, std::move(bytes)});
        bars[menu.bar].push_back(id);
    }
    // The map is sorted by bar, so its last key is the highest bar number, not the number of bars
    // in use.
    const int16_t barCount = bars.empty() ? int16_t(0) : bars.rbegin()->first;
    std::vector<uint8_t> list(size_t(2 + 2 * barCount), 0);
    PutWord(&list, 0, barCount);
    // The list is indexed by bar number, so a bar without menus keeps its place and is marked -1.
    for (int16_t k = 1; k <= barCount; ++k)
        PutWord(&list, size_t(2 * k), bars.count(k) != 0 ? k : int16_t(-1));
    for (const auto& [bar, ids] : bars) {
        std::vector<uint8_t> bytes(size_t(kMenuBarHeaderBytes + kMenuBarEntryBytes * int32_t(ids.size())), 0);
        PutWord(&bytes, 0, int16_t(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            PutWord(&bytes, size_t(kMenuBarHeaderBytes + kMenuBarEntryBytes * int32_t(i)), ids[i]);
        built.push_back({Type("BAKQ"), bar, std::move(bytes)});
    }
    built.push_back({Type("LIBA"), 0, std::move(list)});
    // Appended only now that nothing can be refused any more; what the caller had in the vector
    // stays in front.
    resources->insert(resources->end(), built.begin(), built.end());
    return 0;
}
