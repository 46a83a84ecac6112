/*
 * Edits a 256-byte translation table in place while its dialog runs, and puts back a copy taken
 * beforehand when the dialog is cancelled. The row list is a picture of the map: taking a typed
 * code or loading a file changes the map first and then rebuilds the rows from it. The code field
 * belongs to one remembered row, so on each item hit the typed text is stored for that row before
 * the field moves on to the newly selected one. Loading and saving pass the map's raw bytes
 * through a file.
 */
#include "user/AsciiMapDialog.h"

#include "user/EditorDialogSupport.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"

#include "language/commands/DocumentDialogs.h"
#include "language/runtime/HierList.h"

#include "process/ProcessScheduler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

// The dialog's texts: the window's heading and the table's caption, by map.
constexpr int16_t kAsciiMapTextList = 1031;
constexpr int16_t kProcessExportHeading = 3;
constexpr int16_t kProcessImportHeading = 4;
constexpr int16_t kSharedExportHeading = 11;
constexpr int16_t kSharedImportHeading = 12;
constexpr int16_t kProcessCaption = 6;
constexpr int16_t kSharedCaption = 13;
// The errors' messages: reading, writing a map file.
constexpr int16_t kMapReadMessage = 33;
constexpr int16_t kMapWriteMessage = 35;
// The row first selected: the character "A".
constexpr int32_t kFirstSelected = 'A';

AsciiMap Identity()
{
    AsciiMap map{};
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = uint8_t(i);
    return map;
}

// The member initialisers matter: a pair that the process table creates on first lookup is already
// the identity, not zeros.
struct MapPair {
    AsciiMap exportMap = Identity();
    AsciiMap importMap = Identity();
};

// The processes' maps by process number; the shared ones.
std::map<int16_t, MapPair> sProcessMaps;
MapPair sSharedMaps;

// A character as its row shows it: control characters as a blank.
std::string Shown(uint8_t c)
{
    // Blanking affects the display alone; the code column beside it still tells 10 from 13.
    return c < 32 || c == 127 ? std::string(" ") : std::string(1, char(c));
}

// Pads to three places so the columns line up: 7 gives two blanks and "7", 255 fills the width.
std::string Code(uint8_t c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%3u", unsigned(c));
    return text;
}

// Works directly on the caller's map through fMap; undoing the edits after a cancel is left to the
// caller, AsciiMapDialog.
class AAsciiMapDialog final : public ADialKQ {
public:
    AAsciiMapDialog(bool exportMap, bool shared, AsciiMap* map)
        : ADialKQ(exportMap ? kExportAsciiMapForm : kImportAsciiMapForm), fExport(exportMap), fShared(shared),
          fMap(map)
    {
    }
    ~AAsciiMapDialog() override { hier::HListDispose(&fRows); }

protected:
    void BeforeOpen() override;
    void AfterOpen() override;
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override;

private:
    void BuildRows();
    int32_t SelectedRow();
    void ShowSelectedCode();
    void TakeTypedCode();
    void Load();
    void Save();

    bool fExport = true;
    bool fShared = false;
    AsciiMap* fMap = nullptr;
    // Its magic stays 0 until BuildRows first sets the list up, which is how BuildRows tells a
    // first build from a rebuild.
    hier::HListRecord fRows;
    // The row whose code "Code" shows (0-based character), and the text shown.
    int32_t fShownRow = -1;
    // Compared with the field's text to tell a new entry from one left alone.
    std::string fShownCode;
    std::string fLastFile;
};

void AAsciiMapDialog::BuildRows()
{
    // The selection has to be read before the list is cleared, because it is found through the
    // items. The first build has no items yet and starts at "A".
    const int32_t selected = fRows.magic != 0 ? SelectedRow() : kFirstSelected;
    if (fRows.magic == 0) {
        hier::HListInit(&fRows, 0, 40);
        fRows.dialogList = 0;
    } else {
        hier::HListClear(&fRows);
    }
    for (int32_t n = 0; n < 256; ++n) {
        const uint8_t mapped = (*fMap)[size_t(n)];
        // Character 65 mapped to 97 reads "A   65      a   97". The parts have fixed widths, 18
        // characters in total, so the text fits the 64-byte Pascal buffer below.
        const std::string text = Shown(uint8_t(n)) + "  " + Code(uint8_t(n)) + "      " + Shown(mapped) + "  "
            + Code(mapped);
        unsigned char pascal[64] = {};
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal + 1, text.data(), pascal[0]);
        // A list short of memory shows fewer rows.
        (void)hier::HListAppendItem(&fRows, pascal, int16_t(n + 1), 0, 0, 0, 0, 0, &fRows.firstItem, &fRows.lastItem);
    }
    hier::HListRebuildVisible(&fRows);
    // An item's kind is its character plus 1, so "A" (65) is looked up as 66. A selection of -1
    // means no row was selected before, and none is now.
    if (selected >= 0) {
        hier::HListItem* item = hier::HListFindItemByKind(&fRows, int16_t(selected + 1));
        (void)hier::HListSelectItem(&fRows, item, 0, nullptr);   // a row not there leaves none selected
        (void)hier::HListRevealItem(&fRows, item);   // already in view is fine
    }
    SetDialogListVariable(Record(), "listeASCII", fRows);
}

int32_t AAsciiMapDialog::SelectedRow()
{
    hier::HListUpdateIfDirty(&fRows);
    const hier::HListItem* item = hier::HListGetSelectedItem(&fRows);
    // Turns kinds 1 to 256 back into characters 0 to 255; -1 stands for no usable selection.
    return item != nullptr && item->kind >= 1 && item->kind <= 256 ? item->kind - 1 : -1;
}

void AAsciiMapDialog::ShowSelectedCode()
{
    const int32_t row = SelectedRow();
    // Row and text are remembered together, so a later edit still reaches this row after the
    // selection has moved.
    fShownRow = row;
    fShownCode = row >= 0 ? std::to_string((*fMap)[size_t(row)]) : std::string();
    SetDialogText(Record(), "Code", fShownCode);
}

void AAsciiMapDialog::TakeTypedCode()
{
    const std::string typed = GetDialogText(Record(), "Code");
    uint8_t code = 0;
    // With no row shown, unchanged text or text that is no number, the map stays as it is.
    if (fShownRow < 0 || typed == fShownCode || !AsciiCodeOfText(typed, &code))
        return;
    (*fMap)[size_t(fShownRow)] = code;
    fShownCode = typed;
    // The rebuild keeps the list's present selection, which may already be another row than the
    // one just changed.
    BuildRows();
}

void AAsciiMapDialog::Load()
{
    std::string path;
    if (AskOpenDocumentFile(kAsciiMapFileType, &path) != 0)
        return;
    // Kept as the name Save proposes, even when the reading below fails.
    fLastFile = FileNameOf(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ShowFileErrorText(kMapReadMessage, kFileErrIo, path);
        return;
    }
    std::vector<uint8_t> bytes(256);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // Cutting the buffer to the bytes really read lets ReadAsciiMapBytes refuse a short file; a
    // 200-byte file would otherwise pass as 256 with zeros at its end.
    bytes.resize(size_t(in.gcount()));
    if (!ReadAsciiMapBytes(bytes.data(), bytes.size(), fMap)) {
        ShowFileErrorText(kMapReadMessage, kFileErrIo, path);
        return;
    }
    BuildRows();
}

void AAsciiMapDialog::Save()
{
    std::string path;
    if (AskSaveDocumentFile(kAsciiMapFileType, fLastFile, &path) != 0)
        return;
    fLastFile = FileNameOf(path);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr;
    if (file != nullptr) {
        // The order counts: fflush hands the buffered bytes to the system before fsync asks for
        // them to be put on the disk. The first failure skips the remaining steps.
        written = std::fwrite(fMap->data(), 1, fMap->size(), file) == fMap->size() && std::fflush(file) == 0
            && ::fsync(fileno(file)) == 0;
        // fclose stands first in the test so that the file is closed even when writing failed.
        written = std::fclose(file) == 0 && written;
    }
    if (!written)
        ShowFileErrorText(kMapWriteMessage, kFileErrIo, path);
}

void AAsciiMapDialog::BeforeOpen()
{
    DialogRecord* record = Record();
    const int16_t heading = fShared ? (fExport ? kSharedExportHeading : kSharedImportHeading)
                                    : (fExport ? kProcessExportHeading : kProcessImportHeading);
    SetDialogText(record, "filter_gb", StringListText(kAsciiMapTextList, heading, fExport ? "Export map" : "Import map"));
    SetDialogText(record, "filter_tab", StringListText(kAsciiMapTextList, fShared ? kSharedCaption : kProcessCaption,
        "Character  becomes"));
    BuildRows();
}

void AAsciiMapDialog::AfterOpen()
{
    ShowSelectedCode();
}

int32_t AAsciiMapDialog::OnItemHit(const unsigned char* name, bool cancelled, bool* finished)
{
    // A typed code is not taken on cancel; the caller restores the whole map anyway.
    if (cancelled)
        return 0;
    // The code typed goes to the row it was shown for.
    TakeTypedCode();
    // Checked after TakeTypedCode, so a code typed just before the dialog is accepted still
    // counts.
    if (*finished)
        return 1;
    const std::string object = PascalText(name);
    if (object == "bLoad")
        Load();
    else if (object == "bSave")
        Save();
    // After a load the same row may have a new code, so the field is refreshed even though the
    // selection did not move.
    if (SelectedRow() != fShownRow || object == "bLoad")
        ShowSelectedCode();
    RedrawDialog(Record());
    return 1;
}

} // namespace

AsciiMap& CurrentAsciiMap(bool exportMap, bool shared)
{
    // A process's pair is made on its first request. References into a std::map survive later
    // insertions, so the dialog's pointer stays good if another process's pair is added meanwhile.
    MapPair& pair = shared ? sSharedMaps : sProcessMaps[CurrentProcessNumber()];
    return exportMap ? pair.exportMap : pair.importMap;
}

bool ReadAsciiMapBytes(const uint8_t* bytes, size_t size, AsciiMap* map)
{
    if (bytes == nullptr || size < map->size())
        return false;
    std::memcpy(map->data(), bytes, map->size());
    return true;
}

// Blanks around the digits are accepted: " 65 " gives 65. Blank text, "-5" and "6 5" are refused,
// and *code is then left unset.
bool AsciiCodeOfText(const std::string& text, uint8_t* code)
{
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at == text.size())
        return false;
    uint32_t value = 0;
    // Masking to 16 bits at each digit keeps a long number from overflowing and does not alter the
    // low byte, which is the result: 300 gives 44, and 70000 becomes 4464, whose low byte is 112.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = (value * 10 + uint32_t(text[at] - '0')) & 0xFFFF;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at != text.size())
        return false;
    *code = uint8_t(value & 0xFF);
    return true;
}

bool AsciiMapDialog(bool exportMap, bool shared)
{
    AsciiMap& map = CurrentAsciiMap(exportMap, shared);
    // A full copy, taken before the dialog starts, since edits go straight into the live map.
    const AsciiMap kept = map;
    AAsciiMapDialog dialog(exportMap, shared, &map);
    if (dialog.Run() != 0)
        return true;
    map = kept;
    return false;
}
