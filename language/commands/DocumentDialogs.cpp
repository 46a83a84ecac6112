// The document dialogs of the language's document commands.
#include "language/commands/DocumentDialogs.h"

#include "framework/core/VFileDialogFilter.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/FileTypeTable.h"
#include "framework/files/VFile.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTypes.h"

#include <memory>

namespace {

// Turns a type or group code into the rows of an open dialog, or one type into a save dialog, and
// returns the chosen file as a UTF-8 path. AskOpenDocumentFile takes its rows from
// OfferedTypesFor; both dialogs register the types the system's table lacks through a
// TemporaryTypes object that outlives the filter. Both empty *path before anything can fail, so a
// cancelled dialog leaves no earlier name in it.
constexpr uint32_t kTextType = FourCC("TEXT");
constexpr uint32_t kAllFiles = FourCC("????");
constexpr int16_t kDocumentTextsList = 128;
constexpr int16_t kPromptItem = 2;
constexpr int16_t kDataPromptItem = 5;
constexpr int16_t kGenericDescriptionItem = 7;
constexpr const char* kCustomName = "Custom";

std::string ListText(int16_t item)
{
    // A Pascal string: the length byte comes first, so 256 bytes hold the longest text of 255. The
    // zero fill makes an unwritten buffer read as an empty string.
    unsigned char text[256] = {};
    TbGetIndString(text, kDocumentTextsList, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The extension the table gives a type, else its first three characters
// in upper case.
uint32_t ExtensionCodeOf(uint32_t type)
{
    const uint32_t known = FileExtensionForType(type);
    // A type handed back unchanged counts as no answer, like 0, and the extension is then built
    // from the type's own characters.
    if (known != 0 && known != type)
        return known;
    uint32_t code = 0;
    // Shifts 24, 16 and 8 take the first three characters and leave the low byte zero: 'dat5'
    // becomes 'D', 'A', 'T', 0.
    for (int shift = 24; shift >= 8; shift -= 8) {
        uint32_t c = (type >> shift) & 0xFFu;
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        code |= c << shift;
    }
    return code;
}

std::string NativePath(const VFile& file)
{
    VStr<1024> text;
    file.GetFullPathText(text);
    // A character may take several bytes in UTF-8, so the buffer has four for each of the text's
    // 1024.
    char bytes[4096];
    text.ToCString(bytes, int32_t(sizeof bytes), kCharSetUTF8);
    return bytes;
}

// The types of the dialog known to the system's table for as long as it
// runs: a type the table lacks is registered with its extension and
// removed afterwards.
class TemporaryTypes {
public:
    void Register(uint32_t type)
    {
        // A type the system already knows stays out of fAdded, so the destructor removes only what
        // this object added. The all-files code is not a real type and is not registered.
        if (gSystem == nullptr || type == kAllFiles || gSystem->HasFileType(type))
            return;
        gSystem->AddFileType(type, ExtensionCodeOf(type), type);
        fAdded.push_back(type);
    }
    ~TemporaryTypes()
    {
        if (gSystem != nullptr)
            for (uint32_t type : fAdded)
                gSystem->RemoveFileType(type);
    }

private:
    std::vector<uint32_t> fAdded;
};

// The four types of 'KQTY' 0; none without it.
std::vector<uint32_t> StoredTypes()
{
    std::vector<uint32_t> types;
    Handle resource = TbGetResource(FourCC("KQTY"), 0);
    // Four types of four bytes need 16; a shorter resource gives no types at all, not a partial
    // list.
    if (resource == nullptr || TbGetHandleSize(resource) < 16)
        return types;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
    // The first byte goes highest, so the values do not depend on the machine's byte order.
    for (int i = 0; i < 4; ++i)
        types.push_back((uint32_t(bytes[4 * i]) << 24) | (uint32_t(bytes[4 * i + 1]) << 16)
            | (uint32_t(bytes[4 * i + 2]) << 8) | uint32_t(bytes[4 * i + 3]));
    return types;
}

} // namespace

OfferedDocumentTypes OfferedTypesFor(uint32_t code)
{
    OfferedDocumentTypes offered;
    // The array parameter accepts only four characters and their terminator; a literal of another
    // length does not compile.
    const auto is = [code](const char(&text)[5]) { return code == FourCC(text); };
    if (code == 0 || is("@@@@")) {
        offered.allFilesAfter = true;
        offered.allFilesName = kCustomName;
    } else if (is("!!!!")) {
        offered.types = {FourCC("BAS5"), FourCC("BASY")};
        offered.promptItem = kPromptItem;
    } else if (is("$$$$")) {
        offered.types = {FourCC("dat5"), FourCC("dax5")};
    } else if (is("***+")) {
        // This list may be empty, and as the group adds no all-files row, the dialog's filter then
        // gets no rows.
        offered.types = StoredTypes();
    } else if (is("----")) {
        offered.types = {FourCC("KQSE")};
    } else if (is("////")) {
        offered.types = {FourCC("dat5"), FourCC("data"), FourCC("KQBK"), FourCC("KQBL")};
        offered.promptItem = kPromptItem;
    } else if (is("KLOG")) {
        offered.types = {code};
        offered.promptItem = kPromptItem;
    } else if (is("WSDL")) {
        offered.types = {FourCC("XML1")};
        offered.allFilesAfter = true;
        offered.allFilesName = "Wsdl";
    } else if (is("daxx")) {
        offered.types = {FourCC("dax5")};
    } else {
        offered.types = {code};
        if (is("KQUG") || is("EFRM") || is("PaTH") || is("RECH") || is("TFRM")) {
            offered.allFilesAfter = true;
            offered.allFilesName = kCustomName;
        }
    }
    return offered;
}

int16_t AskOpenDocumentFile(uint32_t typeOrGroup, std::string* path)
{
    path->clear();
    if (gSystem == nullptr)
        return kDocumentDialogCancelled;
    const OfferedDocumentTypes offered = OfferedTypesFor(typeOrGroup);
    // Declared outside the filter's block so that the types are removed only after the filter and
    // the chosen file are destroyed.
    TemporaryTypes temporary;
    std::vector<uint32_t> codes;
    std::vector<std::string> descriptions;
    for (uint32_t type : offered.types) {
        temporary.Register(type);
        codes.push_back(type);
        descriptions.push_back(ListText(kGenericDescriptionItem));
    }
    if (offered.allFilesAfter) {
        codes.push_back(kAllFiles);
        descriptions.push_back(offered.allFilesName);
    }
    int16_t result = kDocumentDialogCancelled;
    {
        VGetFileDialogFilter filter(codes, descriptions, FileCodeKind::kType);
        if (offered.promptItem != 0)
            filter.SetPrompt(ListText(offered.promptItem));
        // The returned file is owned here. Null leaves the result at cancelled and *path empty.
        std::unique_ptr<VFile> chosen(gSystem->GetFileDialog(&filter, nullptr));
        if (chosen != nullptr) {
            *path = NativePath(*chosen);
            result = 0;
        }
    }
    return result;
}

int16_t AskSaveDocumentFile(uint32_t type, const std::string& defaultName, std::string* path)
{
    path->clear();
    if (gSystem == nullptr)
        return kDocumentDialogCancelled;
    // Replaced before the type is registered, so the system's table and the filter both see
    // 'TEXT'.
    if (type == 0)
        type = kTextType;
    TemporaryTypes temporary;
    temporary.Register(type);
    int16_t result = kDocumentDialogCancelled;
    {
        VPutFileDialogFilter filter({type}, {ListText(kGenericDescriptionItem)}, FileCodeKind::kType, 0);
        if (type == FourCC("dat5"))
            filter.SetPrompt(ListText(kDataPromptItem));
        VStr<255> name;
        // The default name is read as Mac Roman, while the path returned is UTF-8; beyond ASCII
        // the two are not interchangeable.
        name.FromChars(defaultName.data(), 0, int32_t(defaultName.size()), kCharSetMacRoman);
        std::unique_ptr<VFile> chosen(gSystem->PutFileDialog(&name, &filter));
        if (chosen != nullptr) {
            *path = NativePath(*chosen);
            result = 0;
        }
    }
    return result;
}
