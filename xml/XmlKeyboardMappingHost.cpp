/*
 * Connects the keyboard manager to its XML mapping file. Registration stores an optional path and
 * installs one static host, whose methods forward to the free functions here. Settings are read
 * and saved through an XML preference file that is loaded whole each time, turning repeated
 * entries and single numbers into a handle or settings object and back. The forced dialect takes a
 * separate route with native file calls and its own parser, so it needs no framework file objects.
 * Both routes use the registered path first and fall back to the extensions folder.
 */
#include "xml/XmlKeyboardMappingHost.h"

#include "framework/files/ClientFolder.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"
#include "framework/intl/KeyboardMapping.h"
#include "framework/intl/KeyboardMappingHandle.h"
#include "xml/VXmlKeyboardMapping.h"
#include "xml/VXmlPrefsFile.h"
#include "xml/XmlLibrary.h"
#include "platform/toolbox/TbFiles.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace xercesc;

namespace {

std::string gFilePath;

// The most bytes ReadForceDialect reads: the file holds a few hundred
// entries at most.
constexpr int64_t kMaxForceDialectFileSize = 16 * 1024 * 1024;

// The mapping file (the caller owns it), or null when its folder is unknown.
std::unique_ptr<VFile> NewMappingFile(bool createFolder)
{
    // A registered path is used as it stands; createFolder then has no effect.
    if (!gFilePath.empty())
        return std::make_unique<VFile>(gFilePath.c_str(), kCharSetUTF8);
    std::unique_ptr<VFolder> folder(GetClientFolder(kClientFolderExtensions, createFolder));
    if (folder == nullptr)
        return nullptr;
    VText folderPath;
    folder->GetFullPathText(folderPath);
    // Only the folder on disk is wanted, so the object CreatePath returns is deleted at once.
    if (createFolder && !folder->Exists())
        delete VFolder::CreatePath(folderPath);
    VText name;
    name.FromAnsiCString(kKeyboardMappingFileName);
    return std::make_unique<VFile>(folderPath, name);
}

// The entries of the file's mapping list, in list order (the list owns them).
void ReadEntries(VXmlPrefs& prefs, VArrayListPtrOf<VXmlComplexNode*>& list)
{
    VXmlKeyboardMapping prototype;
    prefs.ReadNodeList(kKeyboardMappingListPath, kKeyboardMappingEntryName, prototype, list);
}

// --- the mapping handle ---

int16_t ReadMappingHandle(Handle* mapping)
{
    Handle result = NewKeyboardMappingHandle();
    if (result == nullptr)
        return kKeyboardHostUnhandled;
    // These defaults go out when there is no usable file, so the caller still receives a filled
    // handle and 0. Failing to get a handle is the one case answered as unhandled.
    int32_t version = kKeyboardMappingNoFile;
    int32_t switching = kKeyboardSwitchingEnabled;
    int32_t sync = kKeyboardSyncUnset;
    std::unique_ptr<VFile> file = NewMappingFile(/*createFolder=*/false);
    if (file != nullptr) {
        // prefs keeps only a pointer to the file. It is declared after the file so that it is
        // destroyed first.
        VXmlPrefsFile prefs(file.get(), kKeyboardMappingNamespace);
        // Load also answers true for a missing or empty file, which leaves no document to read
        // from.
        if (prefs.Load() && prefs.HasDocument()) {
            VArrayListPtrOf<VXmlComplexNode*> list;
            ReadEntries(prefs, list);
            for (int32_t i = 1; i <= list.GetCount(); ++i) {
                // The cast relies on the list holding only records made from the
                // VXmlKeyboardMapping prototype in ReadEntries.
                auto* entry = static_cast<VXmlKeyboardMapping*>(list.GetAt(i));
                if (entry != nullptr && !AppendKeyboardMappingEntry(result, entry->Entry()))
                    break;
            }
            list.RemoveAll(/*keep=*/false);
            int32_t value = 0;
            // value is taken over only when the read succeeds, so each missing key keeps its own
            // default, and a number left from the previous read is never used.
            if (prefs.GetValueAsLong(kKeyboardMappingVersionPath, value))
                version = value;
            if (prefs.GetValueAsLong(kKeyboardMappingSwitchingPath, value))
                switching = value;
            if (prefs.GetValueAsLong(kKeyboardMappingSyncPath, value))
                sync = value;
        }
    }
    SetKeyboardMappingValues(result, version, switching, sync);
    *mapping = result;
    return 0;
}

void DisposeMappingHandle(Handle mapping)
{
    DisposeKeyboardMappingHandle(mapping);
}

// --- the older settings object ---

VKeyboardSettings* ReadSettingsObject()
{
    std::unique_ptr<VFile> file = NewMappingFile(/*createFolder=*/false);
    if (file == nullptr)
        return nullptr;
    VXmlPrefsFile prefs(file.get(), kKeyboardMappingNamespace);
    // Here a missing document gives null, where ReadMappingHandle would go on with its defaults.
    if (!prefs.Load() || !prefs.HasDocument())
        return nullptr;
    auto* settings = new VKeyboardSettings();
    int32_t value = 0;
    if (prefs.GetValueAsLong(kKeyboardMappingVersionPath, value))
        settings->SetVersion(value);
    if (prefs.GetValueAsLong(kKeyboardMappingSwitchingPath, value))
        settings->SetSwitchingEnabled(value);
    VArrayListPtrOf<VXmlComplexNode*> list;
    ReadEntries(prefs, list);
    for (int32_t i = 1; i <= list.GetCount(); ++i) {
        if (auto* entry = static_cast<VXmlKeyboardMapping*>(list.GetAt(i)))
            settings->Entries().AddTail(new VKeyboardInfo_old(entry->Entry()));
    }
    list.RemoveAll(/*keep=*/false);
    return settings;
}

// --- writing the settings ---

void SaveSettings(const VKeyboardSettingsV2& settings)
{
    // The folder is created if needed, because Save has to put a file there.
    std::unique_ptr<VFile> file = NewMappingFile(/*createFolder=*/true);
    if (file == nullptr)
        return;
    // The file is loaded first so that what the client does not write (the
    // forced dialect, other keys) survives; a file that cannot be read or
    // parsed is left alone.
    VXmlPrefsFile prefs(file.get(), nullptr);
    if (!prefs.Load())
        return;
    VText comment;
    KeyboardMappingComment(comment);
    VText rootPath;
    rootPath.FromAnsiCString(kKeyboardMappingRootPath);
    // Replaces the root's earlier comments, so repeated saves do not pile them up.
    prefs.SetComment(rootPath, comment);
    prefs.SetLongAt(kKeyboardMappingVersionPath, settings.Version());
    prefs.SetLongAt(kKeyboardMappingSwitchingPath, settings.SwitchingEnabled());
    prefs.SetLongAt(kKeyboardMappingSyncPath, settings.KeyboardSync());
    VArrayListPtrOf<VXmlComplexNode*> list;
    for (int32_t i = 1; i <= settings.Entries().GetCount(); ++i) {
        // The records exist only for the write below; null entries are left out, so the written
        // records are numbered without gaps.
        if (const VKeyboardInfo* entry = settings.Entries().GetAt(i))
            list.AddTail(new VXmlKeyboardMapping(*entry));
    }
    prefs.WriteNodeList(kKeyboardMappingListPath, list);
    list.RemoveAll(/*keep=*/false);
    (void)prefs.Save();   // an unsaved mapping applies for this session only
}

// --- the forced start-up dialect ---

// The file's path without the framework: the registered path, or the
// extensions folder beside the program. Empty when the program's path is
// unknown.
std::string ForceDialectFilePath()
{
    if (!gFilePath.empty())
        return gFilePath;
    char program[kNativePathSize];
    if (TbNativeProgramPath(program, sizeof program) != 0)
        return std::string();
    std::string path = program;
    // Cutting just after the last slash leaves the program's folder: "/opt/client/program" has it
    // at 11, keeps 12 characters and becomes "/opt/client/", to which the folder and file names
    // are added.
    std::string::size_type slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos)
        return std::string();
    path.resize(slash + 1);
    path += kExtensionsFolderName;
    path += '/';
    path += kKeyboardMappingFileName;
    return path;
}

// An integer text as the keyboard-mapping file's numbers are read: at most
// the first 15 characters, an optional sign, then digits.
int32_t NumberOfXmlText(const XMLCh* text)
{
    // i runs through blanks, sign and digits alike, so all three share the limit of 15 characters:
    // "  -12" uses five of them and gives -12. Reading stops at the first character that is no
    // digit, and a text without digits gives 0.
    int32_t i = 0;
    while (i < 15 && text[i] != 0 && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < 15 && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // At most 15 digits are added up, which a 64-bit value holds without overflow.
    int64_t value = 0;
    for (; i < 15 && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    // Keeps the low 32 bits, so larger numbers wrap instead of being clamped: "4294967297" is 2^32
    // + 1 and gives 1.
    return int32_t(uint32_t(uint64_t(negative ? -value : value)));
}

int32_t ReadForceDialectFromFile()
{
    const std::string path = ForceDialectFilePath();
    std::vector<uint8_t> bytes;
    // The tests run in this order so that the XML library is brought up only when there are bytes
    // to parse. A failure at any step means the default dialect.
    if (path.empty() || TbNativeReadWholeFile(path.c_str(), kMaxForceDialectFileSize, &bytes) != 0
        || bytes.empty() || !XmlLibraryInitialize())
        return kKeyboardDefaultDialect;
    try {
        XercesDOMParser parser;
        parser.setDoNamespaces(true);
        // With this and the next setting the parser does not load an external DTD or open external
        // entities by itself; the answer depends on the bytes already read.
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        parser.setExitOnFirstFatalError(true);
        // The source does not adopt the buffer, so bytes must stay alive and unchanged until
        // parsing is over.
        MemBufInputSource source(bytes.data(), bytes.size(),
            "KeyboardMapping", /*adoptBuffer=*/false);
        parser.parse(source);
        if (parser.getErrorCount() != 0)
            return kKeyboardDefaultDialect;
        // The document belongs to the parser; its nodes are usable only while the parser lives.
        DOMDocument* document = parser.getDocument();
        DOMElement* root = document != nullptr ? document->getDocumentElement() : nullptr;
        DOMNamedNodeMap* attributes = root != nullptr ? root->getAttributes() : nullptr;
        if (attributes == nullptr)
            return kKeyboardDefaultDialect;
        const XMLCh* wanted = u"ForceDialect";
        int32_t result = kKeyboardDefaultDialect;
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            DOMNode* attribute = attributes->item(i);
            // The comparison ignores case and covers the whole name with any prefix:
            // "forcedialect" matches, "x:ForceDialect" does not.
            if (XMLString::compareIString(attribute->getNodeName(), wanted) != 0)
                continue;
            DOMNode* first = attribute->getFirstChild();
            // An attribute with an empty value has no text child; it is passed over and the search
            // goes on.
            if (first != nullptr && first->getNodeType() == DOMNode::TEXT_NODE && first->getNodeValue() != nullptr) {
                result = NumberOfXmlText(first->getNodeValue());
                break;
            }
        }
        return result;
    } catch (...) {
        // Exceptions from the library end here, so the caller sees only a dialect number.
        return kKeyboardDefaultDialect;
    }
}

// The keyboard manager's host over the file.
class XmlKeyboardHost final : public VKeyboardHost {
public:
    // The leading :: selects the free function. Without it the name would find this method, which
    // would call itself without end.
    VKeyboardSettings* ReadSettingsObject() override { return ::ReadSettingsObject(); }
    void SaveSettings(const VKeyboardSettingsV2& settings) override { ::SaveSettings(settings); }
    int16_t ReadMappingHandle(Handle* mapping) override { return ::ReadMappingHandle(mapping); }
    void DisposeMappingHandle(Handle mapping) override { ::DisposeMappingHandle(mapping); }
    int32_t ReadForceDialect() override { return ReadForceDialectFromFile(); }
};
XmlKeyboardHost gXmlHost;

} // namespace

void RegisterXmlKeyboardMapping(const char* filePath)
{
    // The path is copied, and set before the host goes in, so the first call through the host
    // already finds it.
    gFilePath = filePath != nullptr ? filePath : "";
    SetKeyboardHost(gXmlHost);
}

void UnregisterXmlKeyboardMapping()
{
    // The host is withdrawn before the path is cleared, the reverse of registration.
    ResetKeyboardHost();
    gFilePath.clear();
}
