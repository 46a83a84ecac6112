/*
 * Moves conversion-table settings between memory and an XML file, wrapping each in a
 * VXmlUnicodeProject record that VXmlPrefsFile reads or writes as an element. The host object
 * forwards the international layer's calls to the same two functions, so both ways in behave
 * alike. That layer reaches them only between registering and unregistering.
 */
#include "xml/UnicodeProjectFile.h"

#include "framework/core/VArrayListOf.h"
#include "framework/files/VFile.h"
#include "xml/VXmlPrefsFile.h"
#include "xml/VXmlUnicodeProject.h"

namespace {

// The international layer's project host over the XML files.
class XmlUnicodeProjectHost final : public VUnicodeProjectHost {
public:
    int16_t ReadProject(VFile& file, UnicodeProjectVisitor visit, void* visitContext) override
    {
        std::vector<UnicodeProject> projects;
        const int16_t result = ReadUnicodeProjectFile(file, projects);
        if (result == kUnicodeProjectNoErr) {
            // The visits start after the whole file was read, so a failed read makes none. The
            // projects end with this method, so a visitor must copy what it keeps.
            for (const UnicodeProject& project : projects)
                visit(project, visitContext);
        }
        return result;
    }
    int16_t WriteProject(VFile& file, const UnicodeProject* const* projects, int32_t count) override
    {
        return WriteUnicodeProjectFile(file, projects, count);
    }
};
// Lives as long as the program, so it outlasts every registration.
XmlUnicodeProjectHost gXmlProjectHost;

} // namespace

int16_t ReadUnicodeProjectFile(VFile& file, std::vector<UnicodeProject>& projects)
{
    projects.clear();
    if (!file.Exists())
        return kUnicodeProjectErrRead;
    VXmlPrefsFile prefs(&file, kUnicodeProjectNamespace);
    if (!prefs.Load())
        return kUnicodeProjectErrRead;
    if (!prefs.HasDocument())
        return kUnicodeProjectNoErr;   // an empty file: no settings
    VArrayListPtrOf<VXmlComplexNode*> list;
    // Tells ReadNodeList which kind of record to make; the cast in the loop relies on it.
    VXmlUnicodeProject prototype;
    prefs.ReadNodeList(kUnicodeProjectListPath, kUnicodeProjectElementName, prototype, list);
    // List positions count from 1.
    for (int32_t i = 1; i <= list.GetCount(); ++i) {
        if (auto* node = static_cast<VXmlUnicodeProject*>(list.GetAt(i)))
            projects.push_back(node->Project());
    }
    // The vector holds copies of the settings by now, so the records can go.
    list.RemoveAll(/*keep=*/false);
    return kUnicodeProjectNoErr;
}

int16_t WriteUnicodeProjectFile(VFile& file, const UnicodeProject* const* projects, int32_t count)
{
    // A new document: whatever the file held is replaced.
    VXmlPrefsFile prefs(&file, nullptr);
    VArrayListPtrOf<VXmlComplexNode*> list;
    for (int32_t i = 0; i < count; ++i) {
        // Null pointers are skipped, so the file may get fewer elements than count.
        if (projects[i] != nullptr)
            list.AddTail(new VXmlUnicodeProject(*projects[i]));
    }
    // The empty text still creates the root element. This branch also serves a positive count
    // whose pointers are all null.
    if (list.GetCount() > 0)
        prefs.WriteNodeList(kUnicodeProjectListPath, list);
    else
        prefs.SetTextAt(kUnicodeProjectListPath, "");
    list.RemoveAll(/*keep=*/false);
    // Every failure of Save becomes the one write error; its own code is not passed on.
    return prefs.Save() == kXmlPrefsNoErr ? kUnicodeProjectNoErr : kUnicodeProjectErrWrite;
}

void RegisterXmlUnicodeProjectFile()
{
    SetUnicodeProjectHost(gXmlProjectHost);
}

void UnregisterXmlUnicodeProjectFile()
{
    ResetUnicodeProjectHost();
}
