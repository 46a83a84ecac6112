// Fuzz target: the XML preference file loader. The input is a preference
// file on disk, loaded as the program loads its preference files; every
// element path of the first two levels below the root is then read as a
// text, long, boolean, date, time, each array kind and a record list, the
// document is written out and parsed again, and the file is saved and must
// load again: no file may crash the loader, and a document that loaded must
// survive a save.
#include "fuzz/FuzzSupport.h"

#include "framework/core/VArrayDate.h"
#include "framework/core/VArrayHour.h"
#include "framework/core/VArrayListOf.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VText.h"
#include "framework/files/VFile.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "xml/VXmlComplexNode.h"
#include "xml/VXmlPrefsFile.h"
#include "xml/VXmlPrefsImpl.h"

#include <xercesc/dom/DOM.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A record of three fields whose names are those of its element's first
// children, as a real record type names its own.
class AnyRecord : public VXmlComplexNode {
public:
    explicit AnyRecord(const char* name) : VXmlComplexNode(name, 3) {}
    VXmlComplexNode* NewInstance() const override { return new AnyRecord("Entry"); }
    bool GetFieldName(int32_t index, VString& name) const override
    {
        static const char* const kNames[] = { "Name", "Value", "Item1" };
        if (index < 1 || index > 3)
            return false;
        name.FromAnsiCString(kNames[index - 1]);
        return true;
    }
    bool GetFieldValue(int32_t index, VString& value) const override
    {
        if (index < 1 || index > 3)
            return false;
        value.FromString(fValues[index - 1]);
        return true;
    }
    bool SetFieldValue(int32_t index, const VString& value) override
    {
        if (index < 1 || index > 3)
            return false;
        fValues[index - 1].FromString(value);
        return true;
    }

private:
    VText fValues[3];
};

VText PathText(const std::u16string& path)
{
    VText text;
    text.FromUniChars(reinterpret_cast<const UniChar*>(path.data()), 0, int32_t(path.size()));
    return text;
}

// "/Root/Child" and "/Root/Child/Grandchild" for the first elements.
std::vector<std::u16string> PathsOf(xercesc::DOMDocument* document)
{
    std::vector<std::u16string> paths;
    if (document == nullptr || document->getDocumentElement() == nullptr)
        return paths;
    xercesc::DOMElement* root = document->getDocumentElement();
    std::u16string rootPath = u"/" + std::u16string(root->getTagName());
    paths.push_back(rootPath);
    int children = 0;
    for (xercesc::DOMElement* child = root->getFirstElementChild(); child != nullptr && children < 8;
         child = child->getNextElementSibling(), ++children) {
        std::u16string childPath = rootPath + u"/" + std::u16string(child->getTagName());
        paths.push_back(childPath);
        int grandchildren = 0;
        for (xercesc::DOMElement* g = child->getFirstElementChild(); g != nullptr && grandchildren < 4;
             g = g->getNextElementSibling(), ++grandchildren)
            paths.push_back(childPath + u"/" + std::u16string(g->getTagName()));
    }
    return paths;
}

void ReadEverything(VXmlPrefs& prefs)
{
    std::vector<std::u16string> paths = PathsOf(prefs.Dom().Document());
    for (const std::u16string& p : paths) {
        VText path = PathText(p);
        VText text;
        (void)prefs.GetValue(path, text);   // only a crash or a leak counts
        int32_t number = 0;
        (void)prefs.GetLong(path, number);   // only a crash or a leak counts
        bool flag = false;
        (void)prefs.GetBoolean(path, flag);   // only a crash or a leak counts
        VDate date;
        (void)prefs.GetDate(path, date);   // only a crash or a leak counts
        VHour time(0);
        (void)prefs.GetTime(path, time);   // only a crash or a leak counts
        VArrayString strings(0);
        (void)prefs.GetStringArray(path, strings);   // only a crash or a leak counts
        VArrayLong longs(0);
        (void)prefs.GetLongArray(path, longs);   // only a crash or a leak counts
        VArrayDate dates(0);
        (void)prefs.GetDateArray(path, dates);   // only a crash or a leak counts
        VArrayHour times(0);
        (void)prefs.GetTimeArray(path, times);   // only a crash or a leak counts
        AnyRecord record("Entry");
        (void)prefs.ReadComplexNode(path, record);   // only a crash or a leak counts
        VArrayListPtrOf<VXmlComplexNode*> list;
        VText entry;
        entry.FromAnsiCString("Entry");
        (void)prefs.ReadNodeList(path, entry, record, list);   // only a crash or a leak counts
        list.RemoveAll(/*keep=*/false);
        // Only a crash or a leak counts.
        (void)prefs.Dom().FindNode(nullptr, path, /*create=*/false, /*append=*/false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static const std::string path = FuzzScratchPath("prefs.xml");
    if (!FuzzWriteFile(path, data, size))
        return 0;
    VFile file(path.c_str(), kCharSetUTF8);
    std::string saved;
    {
        VXmlPrefsFile prefs(&file, nullptr);
        if (!prefs.Load())
            return 0;
        ReadEverything(prefs);
        if (prefs.Serialize(/*prettyPrint=*/false)) {
            Handle bytes = prefs.SerializedBytes();
            HandleLockGuard lock(bytes);
            VXmlPrefs copy;
            if (!copy.ParseBuffer(lock.Data(), TbGetHandleSize(bytes))) {
                std::fprintf(stderr, "a loaded document does not parse once written out\n");
                std::abort();
            }
        }
        if (prefs.Save() != kXmlPrefsNoErr)
            return 0;
    }
    VXmlPrefsFile again(&file, nullptr);
    if (!again.Load()) {
        std::fprintf(stderr, "a saved preference file does not load again\n");
        std::abort();
    }
    ReadEverything(again);
    return 0;
}
