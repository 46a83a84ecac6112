// Fuzz target: the structure text kqstructure reads (the description a
// designer writes; outside input to the tool). Every fault is refused with
// "line N: reason"; a description that parses and builds gives resources,
// in either byte order, that the client's structure reader accepts, whose
// fields carry the flags, options and lengths the description gave, and
// whose forms keep their menu bars and highlight styles. The
// form layouts and pictures are read too: each picture keeps its bytes,
// its header words in the order asked for.
#include "fuzz/FuzzSupport.h"

#include "tools/kqstructure/StructureText.h"
#include "tools/kqstructure/StructureTextForms.h"
#include "tools/kqstructure/StructureTextMenus.h"

#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/StructureWalkers.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The definition's fields say what the description's fields said.
void CheckFields(const VTableDef& definition, const std::vector<FieldDescription>& fields)
{
    Require(definition.CountFields() == int16_t(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDescription& field = fields[i];
        const int16_t number = int16_t(i + 1);
        Require(definition.FieldType(number) == field.type);
        if (field.type == kFieldSubtable) {
            Require(definition.IsSubtableInvisible(number) == field.subtableInvisible);
            const VTableDef* subtable = definition.Subtable(number);
            Require(subtable != nullptr);
            CheckFields(*subtable, field.subtableFields);
            continue;
        }
        const uint8_t flags = definition.FieldFlags(number);
        Require(((flags & kFieldMarked) != 0) == field.marked);
        Require(((flags & kFieldNotSearched) != 0) == field.notSearched);
        Require(((flags & kFieldMandatory) != 0) == field.mandatory);
        Require(((flags & kFieldNonEnterable) != 0) == field.nonEnterable);
        Require(((flags & kFieldReadOnly) != 0) == field.readOnly);
        Require(((definition.FieldOptions(number) & kFieldOptionWildcard) != 0) == field.wildcard);
        if (field.type == kFieldAlpha)
            Require(definition.AlphaLength(number) == (field.alphaLength != 0 ? field.alphaLength : 80));
        Require((definition.DisplayField(number) != 0) == !field.displayField.empty());
    }
}

} // namespace

// The pictures of both byte orders: the same bytes but for the header's
// five words, each turned.
void CheckPictures(const std::string& text, const StructureDescription& description)
{
    std::vector<StructureResource> host;
    std::vector<StructureResource> other;
    std::string error;
    if (ParseFormsText(text, description, &host, &error) != 0) {
        Require(error.rfind("line ", 0) == 0);
        return;
    }
    Require(ParseFormsText(text, description, &other, &error, /*otherOrder=*/true) == 0);
    Require(host.size() == other.size());
    for (size_t i = 0; i < host.size(); ++i) {
        // A form's size settings close its description, and the loader
        // takes them as written.
        const std::vector<uint8_t>& bytes = host[i].data;
        const size_t tail = 4 + size_t(kFormSizeBlockSize);
        if (host[i].type == kFormDescriptionType && bytes.size() >= tail + 4
            && std::memcmp(bytes.data() + bytes.size() - tail, kFormSizeTag, 4) == 0) {
            FormSizeSettings settings;
            Require(ReadFormSizeSettings(bytes.data() + bytes.size() - tail, int32_t(tail), &settings) == 0);
            Require(settings.sizeObject[0] <= kFormSizeObjectNameMax);
        }
        if (host[i].type != FourCC("PICT"))
            continue;
        const std::vector<uint8_t>& a = host[i].data;
        const std::vector<uint8_t>& b = other[i].data;
        Require(host[i].id > 0 && a.size() >= 10 && a.size() == b.size());
        for (size_t j = 0; j < a.size(); ++j)
            Require(a[j] == (j < 10 ? b[j ^ 1] : b[j]));
    }
}

// The menu bars: a fault is refused with "line N: reason"; the resources
// built hold the bar list, each bar's menus and each menu's items as the
// description gave them.
void CheckMenuBars(const std::string& text)
{
    std::vector<MenuDescription> menus;
    std::string error;
    if (ParseStructureMenuBars(text, &menus, &error) != 0) {
        Require(error.rfind("line ", 0) == 0);
        return;
    }
    std::vector<StructureResource> resources;
    Require(BuildMenuBarResources(menus, &resources, &error) == 0);
    auto word = [](const std::vector<uint8_t>& bytes, size_t at) {
        Require(at + 2 <= bytes.size());
        int16_t value;
        std::memcpy(&value, bytes.data() + at, 2);
        return value;
    };
    size_t menuCount = 0;
    for (const StructureResource& r : resources) {
        if (r.type == 0x4D454E4Bu) {   // 'MENK'
            Require(r.id >= 1 && size_t(r.id) <= menus.size());
            const MenuDescription& menu = menus[size_t(r.id - 1)];
            Require(word(r.data, 0) == int16_t(menu.items.size()));
            Require(r.data.size() == size_t(kMenuHeaderBytes + kMenuItemBytes * int32_t(menu.items.size())));
            Require(r.data[2] == menu.title.size() && r.data[2] < kMenuTitleBytes);
            for (size_t j = 0; j < menu.items.size(); ++j) {
                const uint8_t* item = r.data.data() + kMenuHeaderBytes + kMenuItemBytes * j;
                Require(item[0] == menu.items[j].text.size() && item[0] < kMenuItemTextBytes);
                Require(item[kMenuItemMethodOffset] == menu.items[j].method.size());
            }
            ++menuCount;
        } else if (r.type == 0x4C494241u) {   // 'LIBA'
            const int16_t bars = word(r.data, 0);
            Require(bars >= 0 && bars <= kMaxMenuBarNumber && r.data.size() == size_t(2 + 2 * bars));
        }
    }
    Require(menuCount == menus.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckMenuBars(text);
    StructureDescription description;
    std::string error;
    if (ParseStructureText(text, &description, &error) != 0) {
        Require(error.rfind("line ", 0) == 0);
        return 0;
    }
    for (bool otherOrder : {false, true}) {
        std::vector<StructureResource> resources;
        if (BuildStructureResources(description, otherOrder, &resources, &error) != 0) {
            Require(resources.empty() && !error.empty());
            return 0;
        }
        if (otherOrder)
            continue;
        BuiltStructureSource source(std::move(resources));
        std::unique_ptr<VStructure> structure;
        Require(VStructure::Load(source, &structure) == 0);
        Require(structure->CountTables() == int16_t(description.tables.size()));
        for (size_t t = 0; t < description.tables.size(); ++t) {
            const TableDescription& table = description.tables[t];
            CheckFields(*structure->TableDef(int16_t(t + 1)), table.fields);
            // Each form keeps the menu bar its line gave (0: none).
            const VFormList* forms = structure->TableDef(int16_t(t + 1))->Forms();
            Require(forms != nullptr || table.forms.empty());
            for (size_t f = 0; forms != nullptr && f < table.forms.size(); ++f) {
                const int16_t bar = f < table.formMenuBars.size() ? table.formMenuBars[f] : int16_t(0);
                Require(forms->FormMenuBar(int16_t(f + 1)) == bar && bar >= -kMaxMenuBarNumber
                    && bar <= kMaxMenuBarNumber);
                // And the highlight style it gave (none: inverted rows).
                const int8_t style = f < table.formHighlightStyles.size() ? table.formHighlightStyles[f] : int8_t(-1);
                Require(FormEntryHighlightStyle(forms->EntryAt(int16_t(f + 1)))
                    == (style == kFormHighlightObjects ? kFormHighlightObjects : kFormHighlightInvert));
                // And its use (none: any).
                const int16_t usage = f < table.formUsages.size() ? table.formUsages[f] : kFormUsageAny;
                Require(forms->FormUsage(int16_t(f + 1)) == usage && usage >= kFormUsageAny && usage <= kFormUsageLast);
            }
        }
    }
    CheckPictures(text, description);
    return 0;
}
