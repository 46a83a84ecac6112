// Writes the seed corpus of the fuzz targets with the program's own writers:
// resource files, pseudo resource files, converter files, byte-order
// descriptions with data, chunk files, preference files, tagged value
// streams, typed texts, a recorded session with the development server,
// memory resource images and pictures.
// Usage: kq_fuzz_seeds <corpus folder>; writes <folder>/<target>/<seed>.
#include "fuzz/FuzzSupport.h"
#include "fuzz/StoredPrefStream.h"
#include "report/CQR_Data_Ref.h"
#include "report/CQR_Document.h"
#include "report/CQR_FileOutput.h"
#include "report/tests/ReportTestStructure.h"
#include "fuzz/ServerScript.h"
#include "fuzz/TableRepliesSupport.h"

#include "backup/ArchivePathList.h"
#include "backup/VCompressStream.h"
#include "backup/VFileFolderStream.h"
#include "backup/VFileStreamCutter.h"
#include "backup/VInterlacingStream.h"
#include "backup/VRedundancyStream.h"

#include "db/RecordRequests.h"
#include "db/session/DatabaseOpening.h"
#include "forms/grid/GridEditors.h"
#include "forms/grid/GridView.h"
#include "forms/gridobject/GridFormObject.h"
#include "framework/core/ByteSwap.h"
#include "framework/core/Dates.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/HostParamBlock.h"
#include "framework/core/IntlTables.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/SharedUniString.h"
#include "framework/core/VAnsiText.h"
#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayDate.h"
#include "framework/core/VArrayHour.h"
#include "framework/core/VArrayListOf.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayReal.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VBigLong.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VMacText.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VPtrStream.h"
#include "framework/core/VReal.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/core/VWord.h"
#include "framework/files/ByteBuffer.h"
#include "framework/files/ByteSwapDescription.h"
#include "framework/files/CIFF_File.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResJournal.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/VFile.h"
#include "framework/files/VMemResFile.h"
#include "framework/files/ValueSerialisation.h"
#include "framework/graphics/GIFWriter.h"
#include "framework/graphics/PictWriter.h"
#include "framework/graphics/PictureHeader.h"
#include "framework/graphics/QuickDrawRegion.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"
#include "framework/graphics/VPictureRecorder.h"
#include "framework/intl/UcvtBuilder.h"
#include "framework/util/ValueCell.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/SyntaxTables.h"
#include "language/runtime/ValueCells.h"
#include "net/ConnectionDialog.h"
#include "net/RequestChannel.h"
#include "net/ServerFileCache.h"
#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDib.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/native/NativeMetafile.h"
#include "platform/native/NativeSingleInstance.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPackBits.h"
#include "platform/toolbox/TbResources.h"
#include "server/PseudoStateSaver.h"
#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServedUsers.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/MethodCode.h"
#include "structure/Modules.h"
#include "structure/StructureWriter.h"
#include "tools/kqstructure/StructureText.h"
#include "tools/kqstructure/StructureTextForms.h"
#include "tools/kqstructure/StructureTextMenus.h"
#include "transport/ServerChoice.h"
#include "transport/TcpComponent.h"
#include "transport/TcpDiscovery.h"
#include "xml/VXmlComplexNode.h"
#include "xml/VXmlPrefsFile.h"

#include "protocol/DataBlockRequests.h"
#include "protocol/FieldTypes.h"
#include "protocol/QueryDestination.h"
#include "protocol/RecordBuffer.h"
#include "importexport/DbfFormat.h"
#include "importexport/IE_Settings.h"
#include "importexport/NativeFormat.h"
#include "importexport/TextFormats.h"
#include "importexport/odbc/ODBCSettings.h"

#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/UserRecords.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chart/charts/LineChart.h"
#include "chart/charts/PictureChart.h"
#include "chart/charts/PieChart.h"
#include "chart/charts/XYChart.h"
#include "chart/charts/Chart3D.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartPictures.h"
#include "chart/objects/tests/SampleChartPage.h"
#include "chart/objects/ChartPictureObjects.h"

namespace {

// The corpus folder from the command line. main sets it before the first generator runs, because
// Seed puts it in front of every path it writes.
std::string gCorpus;
// Counts failed checks and failed seed writes together. A failure does not stop the run, so one
// run reports as many problems as it meets, and main turns a count above zero into exit status 1.
int gFailures = 0;

// Reads in binary mode, so carriage returns and zero bytes come back unchanged. A file that cannot
// be opened gives an empty string and no error; a caller that needs the contents has to check for
// that itself, as the picture seeds do.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes one seed as corpus/target/name, making the target's folder when it is missing and
// replacing a seed of the same name, so names must differ within a target. The bytes are written
// as they are, zeros included. A failed write is reported and counted, while a folder that cannot
// be made throws, since create_directories is called without an error code.
void Seed(const char* target, const char* name, const std::string& bytes)
{
    std::filesystem::create_directories(gCorpus + "/" + target);
    std::string path = gCorpus + "/" + target + "/" + name;
    if (!FuzzWriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ++gFailures;
    }
}

// Reports and counts a failed step but lets the caller go on. A generator that cannot continue
// without the result, such as a structure that did not load, therefore still needs its own test
// and return after the check.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "seed writer: %s failed\n", what);
        ++gFailures;
    }
}

// Copies the handle's bytes and leaves the handle with the caller, who still has to dispose of it.
// A null handle, or one whose block is gone, gives an empty string, so a seed can still be written
// from it.
std::string HandleBytes(Handle h)
{
    if (h == nullptr || *h == nullptr)
        return "";
    return std::string(*h, size_t(TbGetHandleSize(h)));
}

// Makes a new handle holding a copy of the bytes. h starts as null, so that is what comes back if
// the copy never sets it. The handle is not tracked here: whoever receives it must pass it on to
// an owner or dispose of it.
Handle HandleOf(const std::string& bytes)
{
    Handle h = nullptr;
    (void)TbPtrToHand(bytes.data(), &h, int32_t(bytes.size()));   // a seed the writer cannot make is left out
    return h;
}

// Writes a length byte and the characters, with no closing zero, so out needs one byte more than
// the text: "Ann" takes 4. The length is kept in one byte, so the text has to stay within 255
// characters; 300 would be stored as 300 - 256 = 44.
void PString(unsigned char* out, const char* text)
{
    out[0] = uint8_t(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

// --- resource files ---

void ResourceFileSeeds()
{
    // One resource to add to a test file. The name is a C string that is turned into a Pascal
    // string just before the resource is added, and an empty name becomes a single zero length
    // byte.
    struct Resource {
        uint32_t type;
        int16_t id;
        const char* name;
        std::string data;
    };
    // The string list's data: a 16-bit count in this machine's order, then the strings, each
    // behind its length byte. With two strings of five letters that is 2 + 6 + 6 = 14 bytes.
    std::string list;
    int16_t count = 2;
    list.append(reinterpret_cast<const char*>(&count), 2);
    list += std::string("\x05Hello", 6) + std::string("\x05World", 6);
    // files[i] goes with names[i] below, so both lists must keep the same order and length. The
    // first file has no resources. The second has two resources of one type, a negative id, a
    // resource longer than one length byte can tell (300), and data that begins with a zero, which
    // is why its length is given.
    const std::vector<std::vector<Resource>> files = {
        {},
        { { FourCC("STR#"), 128, "greetings", list },
          { FourCC("TEXT"), 1, "", "plain text" },
          { FourCC("TEXT"), 2, "second", std::string(300, 'x') },
          { FourCC("DATA"), -5, "negative id", std::string("\0\1\2\3", 4) } },
    };
    const char* names[] = { "empty.rsrc", "several.rsrc" };
    for (size_t i = 0; i < files.size(); ++i) {
        std::string path = FuzzScratchPath(names[i]);
        std::remove(path.c_str());
        TbCreateResFile(path.c_str());
        int16_t ref = TbOpenResFile(path.c_str());
        // A reference of -1 means the file could not be opened. The loop still runs after a failed
        // check, so the later checks may then report failures too.
        Check(ref != -1, "TbOpenResFile");
        for (const Resource& r : files[i]) {
            unsigned char name[256];
            PString(name, r.name);
            // The handle made from the data goes to the resource file and is not disposed of here.
            // The error is read straight after each call, before another toolbox call can replace
            // it.
            TbAddResource(HandleOf(r.data), r.type, r.id, name);
            Check(TbResError() == kTbNoErr, "TbAddResource");
        }
        // The file is closed before it is read back, so the seed is the complete file as the close
        // leaves it, with its resource map.
        TbCloseResFile(ref);
        Seed("resfile", names[i], ReadWhole(path));
    }
}

// --- the journal of a pseudo resource file ---

// Journals as an update leaves them whole (a write past the file's end and
// one over its header's data size), one cut short, and an emptied one.
void PseudoJournalSeeds()
{
    // The path of the resource file that the journal belongs to. Nothing is written to that file
    // here; it gives the journal its own path, and the seeds are read from there.
    const std::string data = FuzzScratchPath("journal-seed.res");
    {
        PseudoResJournal journal(data);
        // Clears away a journal that an earlier run may have left at the same path, so the records
        // added below are the whole of the file.
        std::remove(journal.Path().c_str());
        // sizeof counts the literal's closing zero as well, so 31 bytes are journaled: 2 + 4 for
        // the type letters + 2 + 22 for the text + 1.
        static const char kBlock[] = "\x44\x46TEXT\x00\x81written by the journal";
        journal.Add(5696, kBlock, int32_t(sizeof kBlock), 5696);
        // 5,760 is 5,696 + 64, the same size that Save is given below, so the journaled header
        // field and the saved file size agree.
        static const uint8_t kDataSize[4] = { 0x80, 0x16, 0, 0 };   // 5,760 in this machine's order
        journal.Add(4, kDataSize, 4, 5696);
        Check(journal.Save(5696 + 64) == 0, "PseudoResJournal::Save");
        // The journal is read between Save and Finish, because Finish empties it; reading once
        // more after Finish gives the emptied seed. The cut seed is the whole one without its last
        // five bytes, so its end falls inside what was written.
        const std::string whole = ReadWhole(journal.Path());
        Seed("pseudojournal", "whole", whole);
        Seed("pseudojournal", "cut", whole.substr(0, whole.size() - 5));
        journal.Finish();
        Seed("pseudojournal", "emptied", ReadWhole(journal.Path()));
        journal.Remove();
    }
}

// --- pseudo resource files ---

void PseudoFileSeeds()
{
    // The manager has to exist before the first file is created and is disposed of after the last
    // one is closed. Other generators that need it create and dispose of their own in the same
    // way.
    CreatePseudoResManager();
    const char* names[] = { "new.res", "several.res", "unclosed.res" };
    for (int i = 0; i < 3; ++i) {
        // The three files differ by their index: 0 stays without resources, 1 and 2 get the same
        // resources, and 2 is copied while it is still open.
        std::string path = FuzzScratchPath(names[i]);
        std::remove(path.c_str());
        TbFSSpec spec{};
        (void)TbNativePathToFSSpec(path.c_str(), &spec);   // a seed the writer cannot make is left out
        int16_t ref = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("LOCK"));
        // A reference of 0 means failure here, unlike the -1 of the toolbox resource files above.
        Check(ref != 0, "PseudoCreateResFile");
        CPseudoResFile* file = PseudoFindResFile(ref);
        if (i > 0) {
            static const char kShort[] = "short";
            // sizeof includes the closing zero, so this resource is 6 bytes long. The next one is
            // 5,000 bytes and the third has a negative id, so small, large and oddly numbered
            // entries stand in one file.
            file->WriteResourceData(kShort, sizeof kShort, FourCC("TEXT"), 128, 0);
            std::string big(5000, 'b');
            file->WriteResourceData(big.data(), int32_t(big.size()), FourCC("TEXT"), 129, 0);
            file->WriteResourceData("\1\2\3\4", 4, FourCC("LONG"), -1, 0);
            unsigned char name[256];
            PString(name, "named one");
            // The name is set after the data is written, because it is attached to a resource that
            // already exists, found by type and id.
            file->SetResourceName(FourCC("TEXT"), 128, name);
            file->UpdateFile();
        }
        if (i == 2) {
            // Copied while open: the open bit is set, as after a crash.
            file->UpdateFile();
            // UpdateFile comes first so that the copy holds the resources written so far. The
            // close then runs without an update, and the seed, already taken, is not affected by
            // it. In the other branch the order is reversed: the file is closed with an update and
            // then read.
            Seed("pseudores", names[i], ReadWhole(path));
            PseudoCloseResFile(ref, /*update=*/false);
        } else {
            PseudoCloseResFile(ref, /*update=*/true);
            Seed("pseudores", names[i], ReadWhole(path));
        }
    }
    DisposePseudoResManager();
}

// --- converter files ---

void ConverterSeeds()
{
    // Made as the build's converter generator makes them: a single-byte
    // script (0, Roman) and a double-byte one (1, Japanese).
    for (int32_t script : { 0, 1 }) {
        // The script's entry gives both code pages. Each round builds two sets of tables from it,
        // one for the Mac side and one for the Windows side, and joins them into one file image.
        const VScriptInfo* info = ScriptInfoAt(script);
        // A script without a Mac code page (0) has its Mac tables built from the Windows code page
        // instead. entryMacCodePage below still receives the 0, so the builder can tell the two
        // cases apart.
        const int32_t macCodePage = info->macCodePage != 0 ? info->macCodePage : info->windowsCodePage;
        UcvtBuildOptions macOptions;
        macOptions.codePage = macCodePage;
        macOptions.entryMacCodePage = info->macCodePage;
        // Set for the Mac side alone; winOptions keeps the default. Otherwise the two sets of
        // options differ only in the code page they build from.
        macOptions.macTables = true;
        UcvtBuildOptions winOptions;
        winOptions.codePage = info->windowsCodePage;
        winOptions.entryMacCodePage = info->macCodePage;
        UcvtSideTables mac, windows;
        Check(BuildUcvtTables(macOptions, mac, nullptr) && BuildUcvtTables(winOptions, windows, nullptr),
            "BuildUcvtTables");
        std::vector<uint8_t> image = UcvtFileImage(script, mac, windows);
        // The seed takes its name from the script's own name, so the two scripts give two separate
        // files.
        Seed("ucvt", (std::string(info->name) + ".uni").c_str(), std::string(image.begin(), image.end()));
    }
}

// --- byte-order descriptions ---

void ByteSwapSeeds()
{
    std::string data;
    // 96 bytes in which every seventh is 2 and the others are their own index: 2, 1, 2, 3, 4, 5,
    // 6, 2, 8 and so on. The 2s scatter small values among the rest, for the descriptions to meet
    // as they step through the data.
    for (int i = 0; i < 96; ++i)
        data += char(i % 7 == 0 ? 2 : i);
    std::string program = ReadWhole(KQ_BYTESWAP_PATH);
    // The text is loaded once to prove that it parses before it becomes a seed. The seed itself is
    // the text, a zero byte to end it, and then the data the descriptions are applied to.
    Check(LoadByteSwapDescriptionsFromText(program.data(), int32_t(program.size())) == 0,
        "the program's ByteSwap.txt");
    Seed("byteswap", "program.txt", program + '\0' + data);
    // Three structures that use the description language more widely than plain fields: a fixed
    // array, an array counted by an earlier field, a structure inside a structure, a switch on an
    // earlier field with two cases, alignment steps, a Pascal string and a skip. The names count
    // and kind have to be declared before the lines that refer to them.
    const std::string forms =
        "Pt 1\nWords [2]\nEndStructure\n"
        "Shape 2\nWords count\nLongs id\nFixedArray 3 Pt\nCountedArray count Pt\n"
        "Inner 0\nLongs\nBytes [3]\nAlignEven\nEndStructure\nEndStructure\n"
        "Choice 3\nWords kind\nSwitch kind\nCase 1\nLongs\nEndCase\n"
        "Case 2\nWords [2]\nPascalString\nAlignFour\nEndCase\nEndSwitch\nTens\nSkip 3\nEndStructure\n";
    Check(LoadByteSwapDescriptionsFromText(forms.data(), int32_t(forms.size())) == 0,
        "the forms text");
    Seed("byteswap", "forms.txt", forms + '\0' + data);
    // The loaded descriptions are global, so they are dropped here. A later generator that needs
    // them, such as the recorded server session, loads the program's text again.
    UnloadByteSwapDescriptions();
}

// --- chunk files ---

std::string WriteChunkFile(bool nested)
{
    // The stream writes into this handle. The block below ends the file and the stream before the
    // handle is read, so nothing still refers to it when it is copied and disposed of.
    Handle h = nullptr;
    std::string bytes;
    {
        VHandleStream stream(&h);
        (void)stream.OpenWriting();   // a seed the writer cannot make is left out
        CIFF_File file(&stream);
        file.OpenWrite();
        // The nested form opens a list group, puts a property group with one name chunk in front,
        // and then writes two forms. Every group started here has its matching end; the list's own
        // end follows the loop, under the same condition.
        if (nested) {
            file.StartWriteGroup(kIffList, kIffSizeUnknown, int32_t(FourCC("TEST")));
            file.StartWriteGroup(kIffProp, kIffSizeUnknown, int32_t(FourCC("TEST")));
            file.PutChunk(int32_t(FourCC("NAME")), 5, "shape");
            file.EndWriteGroup();
        }
        for (int form = 0; form < (nested ? 2 : 1); ++form) {
            file.StartWriteGroup(kIffForm, kIffSizeUnknown, int32_t(FourCC("TEST")));
            // The size is given as unknown because the strings' stored length is not known before
            // they are written. PushChunk therefore has to be paired with PopChunk, unlike
            // PutChunk, which is given its size and data at once.
            file.PushChunk(int32_t(FourCC("STRS")), kIffSizeUnknown);
            VText unicode;
            // Six bytes but five characters, since the accented letter takes two bytes in UTF-8.
            // The length passed on counts bytes.
            unicode.FromChars("h\xC3\xA9llo", 0, 6, kCharSetUTF8);
            VMacText mac;
            // The same letter is the single byte 8E in the Mac's Roman character set. Together
            // with the UTF-8, ANSI, empty and UniChar texts this puts strings of several kinds
            // into one chunk.
            mac.FromCString("caf\x8E", 0);
            VAnsiText ansi;
            ansi.FromCString("ansi", 0);
            file.WriteString(unicode);
            file.WriteString(mac);
            file.WriteString(ansi);
            file.WriteString(VText());
            const UniChar uni[] = { 'u', 'n', 'i', 0 };
            file.WriteUniText(SharedUniString(uni));
            file.PopChunk();
            file.PushChunk(int32_t(FourCC("NUMS")), kIffSizeUnknown);
            file.WriteLong(-7);
            file.WriteWord(300);
            // One byte between wider values: after 4 + 2 + 1 bytes the next long begins at the odd
            // offset 7, so a reader cannot count on alignment.
            file.WriteByte(9);
            file.WriteLong(0x01020304);
            file.PopChunk();
            // Three bytes is an odd length. Chunks of this file format start at even offsets, so a
            // pad byte that the size does not count comes after the data.
            file.PutChunk(int32_t(FourCC("ODD ")), 3, "abc");
            file.EndWriteGroup();
        }
        // Closes the list group opened at the start. Leaving it open would make the final close
        // below report unbalanced groups, and calling it without nesting would close a group too
        // many.
        if (nested)
            file.EndWriteGroup();
        Check(file.CloseWriteGroup() == kIffOkay, "CIFF_File::CloseWriteGroup");
        (void)stream.CloseWriting(true);   // a seed the writer cannot make is left out
    }
    // Read only after the inner block has ended, when the stream has finished with the handle.
    bytes = HandleBytes(h);
    TbDisposeHandle(h);
    return bytes;
}

void ChunkFileSeeds()
{
    Seed("iff", "form.iff", WriteChunkFile(false));
    Seed("iff", "list.iff", WriteChunkFile(true));
    // The standard big-endian form, as other programs write it.
    auto be32 = [](uint32_t v) {
        // Puts the highest byte first whatever this machine's order is: be32(5) gives 00 00 00 05.
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[size_t(i)] = char(v >> (24 - 8 * i));
        return s;
    };
    // Five bytes of text and a pad byte to reach an even offset. The size field says 5 and leaves
    // the pad out.
    std::string chunk = "TEXT" + be32(5) + "hello" + std::string(1, '\0');
    std::string pstr = "PSTR" + be32(6) + std::string("\x05world", 6);
    // The form's size counts its type and both padded chunks but not its own eight-byte header: 4
    // + 14 + 14 = 32. The whole form is then 40 bytes, which makes the size of the enclosing group
    // 4 + 40 = 44.
    std::string form = "FORM" + be32(uint32_t(4 + chunk.size() + pstr.size())) + "TEST" + chunk + pstr;
    std::string cat = "CAT " + be32(uint32_t(4 + form.size())) + "TEST" + form;
    Seed("iff", "standard.iff", cat);
}

// --- preference files ---

class SeedRecord : public VXmlComplexNode {
public:
    // A record of two text fields stored as an "Entry" element. The 2 handed to the base class is
    // the field count, and it must match the range that GetFieldName and GetFieldValue accept.
    SeedRecord(const char* name, const char* value) : VXmlComplexNode("Entry", 2)
    {
        fName = name;
        fValue = value;
    }
    // Returns a blank record of the same class, allocated with new, which the caller takes over.
    VXmlComplexNode* NewInstance() const override { return new SeedRecord("", ""); }
    // Fields are numbered from 1: 1 is the name, 2 the value. A number outside that range returns
    // false and leaves the string alone.
    bool GetFieldName(int32_t index, VString& name) const override
    {
        if (index < 1 || index > 2)
            return false;
        name.FromAnsiCString(index == 1 ? "Name" : "Value");
        return true;
    }
    bool GetFieldValue(int32_t index, VString& value) const override
    {
        if (index < 1 || index > 2)
            return false;
        value.FromAnsiCString(index == 1 ? fName.c_str() : fValue.c_str());
        return true;
    }
    // Accepts any value and drops it. These records are only ever written out here, so nothing has
    // to be read back into them.
    bool SetFieldValue(int32_t, const VString&) override { return true; }

private:
    std::string fName;
    std::string fValue;
};

void PreferenceSeeds()
{
    std::string path = FuzzScratchPath("prefs.xml");
    // The file is removed first so that the preferences start from nothing; Load has to succeed
    // even though there is no file to read.
    std::remove(path.c_str());
    VFile file(path.c_str(), kCharSetUTF8);
    {
        VXmlPrefsFile prefs(&file, "http://namespace/reserved/2004/clientlocal");
        Check(prefs.Load(), "VXmlPrefsFile::Load");
        prefs.SetTextAt("/ClientLocal/ServerName", "main server");
        prefs.SetLongAt("/ClientLocal/RequestClientLog", 1);
        prefs.SetBooleanAt("/ClientLocal/Window/Maximised", true);
        // The record's order is day, month, year, so this is 5 January 2004.
        VDateRecord day = { 5, 1, 2004 };
        prefs.SetDateAt("/ClientLocal/LastConnection", VDate(day));
        // The time is a number of seconds: 3723 = 1 x 3600 + 2 x 60 + 3, which is 01:02:03.
        prefs.SetTimeAt("/ClientLocal/LastTime", VHour(3723));
        VArrayString strings(0);
        VText item;
        item.FromAnsiCString("first");
        strings.AppendString(item, false);
        item.FromAnsiCString("second");
        strings.AppendString(item, false);
        prefs.SetStringArrayAt("/ClientLocal/Recent", strings);
        VArrayLong longs(0);
        longs.AppendLong(7, false);
        longs.AppendLong(-8, false);
        prefs.SetLongArrayAt("/ClientLocal/Sizes", longs);
        // The list holds pointers to records made with new. They must live until WriteNodeList has
        // run; the RemoveAll call after it is told not to keep them, so the list lets go of the
        // records only when they are already written.
        VArrayListPtrOf<VXmlComplexNode*> list;
        list.AddTail(new SeedRecord("a", "1"));
        list.AddTail(new SeedRecord("b", "2"));
        prefs.WriteNodeList("/ClientLocal/Files", list);
        list.RemoveAll(/*keep=*/false);
        prefs.SetComment("/ClientLocal", "client preferences");
        Check(prefs.Save() == kXmlPrefsNoErr, "VXmlPrefsFile::Save");
    }
    // Read after the inner block has saved the preferences and destroyed the object, so the seed
    // is the finished file.
    Seed("xmlprefs", "clientlocal.xml", ReadWhole(path));
    VXmlPrefs small;
    // Two repeated Item elements, a separate count element and a numbered Item1 stand side by
    // side, so the ways of writing a list meet in one document. The path set next asks for a third
    // Item where the text has two.
    small.ParseText("<R><Item>1</Item><Item>2</Item><ItemsCount>2</ItemsCount><Item1>x</Item1></R>");
    small.SetTextAt("/R/Item[3]", "three");
    if (small.Serialize(false)) {
        // The serialised text lives in a handle, so it is locked while its bytes are copied into
        // the seed. A document that does not serialise gives no seed and is not counted as a
        // failure.
        HandleLockGuard lock(small.SerializedBytes());
        Seed("xmlprefs", "indexed.xml",
            std::string(lock.Data(), size_t(TbGetHandleSize(small.SerializedBytes()))));
    }
}

// --- value streams ---

void ValueStreamSeeds()
{
    // Order 1 is written as the big-endian seed and 2 as the little-endian one; the values are the
    // same in both.
    for (int16_t order : { int16_t(1), int16_t(2) }) {
        Handle h = nullptr;
        {
            VHandleStream stream(&h);
            (void)stream.OpenWriting();   // a seed the writer cannot make is left out
            // The byte order is set before the first value, since it governs how every number that
            // follows is stored. Changing it halfway would mix both orders in one stream.
            stream.SetByteOrder(order, kStreamOrderHost);
            VDateRecord day = { 29, 2, 2004 };
            // The second argument asks for a type tag in front of each value, so the reader can
            // tell from the stream alone what comes next. The values run from plain numbers
            // through dates and texts to arrays.
            stream.PutObject(VBoolean(true), true);
            stream.PutObject(VWord(-300), true);
            stream.PutObject(VLong(123456789), true);
            stream.PutObject(VBigLong(16, 42), true);
            stream.PutObject(VReal(3.25), true);
            stream.PutObject(VHour(3723), true);
            stream.PutObject(VDate(day), true);
            VText text;
            text.FromChars("h\xC3\xA9llo", 0, 6, kCharSetUTF8);
            stream.PutObject(text, true);
            VMacText mac;
            mac.FromCString("mac text", 0);
            stream.PutObject(mac, true);
            VStr<255> buffer;
            buffer.FromAnsiCString("buffer");
            stream.PutObject(buffer, true);
            VArrayLong longs(0);
            longs.AppendLong(1, false);
            longs.AppendLong(-2, false);
            stream.PutObject(longs, true);
            VArrayString strings(0);
            // One string array receives both a Unicode text and a Mac text, so its elements come
            // from different string classes.
            strings.AppendString(text, false);
            strings.AppendString(mac, false);
            stream.PutObject(strings, true);
            VArrayReal reals(0);
            reals.AppendReal(0.5, false);
            stream.PutObject(reals, true);
            VArrayDate dates(0);
            dates.AppendDate(day, false);
            stream.PutObject(dates, true);
            VArrayHour hours(0);
            hours.AppendTime(59, false);
            stream.PutObject(hours, true);
            VArrayBoolean booleans(0);
            booleans.AppendBoolean(true, false);
            stream.PutObject(booleans, true);
            VArrayWord words(0);
            words.AppendWord(12, false);
            stream.PutObject(words, true);
            // One look at the stream's error after the last value stands for the whole series, so
            // the puts above are not checked one by one.
            Check(stream.GetError() == kStreamNoErr, "writing tagged values");
            (void)stream.CloseWriting(true);   // a seed the writer cannot make is left out
        }
        // The first byte tells the target which order to read in, 1 for big-endian and 0 for
        // little-endian. It has to agree with the order the values were written in.
        std::string bytes = std::string(1, char(order == 1 ? 1 : 0)) + HandleBytes(h);
        TbDisposeHandle(h);
        Seed("valuestream", order == 1 ? "big.values" : "little.values", bytes);
    }
}

// --- typed texts ---

std::string PascalText(const unsigned char* p)
{
    // The reverse of PString: skips the length byte and takes as many characters as it says. The
    // text buffers are reused, so bytes left from a longer text beyond that length are not picked
    // up.
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void TextSeeds()
{
    VDateRecord day = { 5, 1, 2004 };
    unsigned char text[256];
    int n = 0;
    // Puts the character set's number in front of the text and names the seed by a running number,
    // from text00 to text13 in this function. A text added in the middle therefore renames the
    // ones after it.
    auto seed = [&](uint8_t charSet, const std::string& t) {
        char name[32];
        std::snprintf(name, sizeof name, "text%02d", n++);
        Seed("textparse", name, std::string(1, char(charSet)) + t);
    };
    // Lets the program's own formatter write the date in four styles, so the parser is given texts
    // in the forms the program itself produces.
    for (int16_t kind : { kDateShort, kDateLong, kDateShortFullYear, kDateISO }) {
        FormatDate(day, text, kind);
        seed(0, PascalText(text));
    }
    for (int16_t kind : { kTimeHMS, kTimeWordsHMS, kTimeAmPm, kTimeISO }) {
        // 45296 seconds is 12 x 3600 + 34 x 60 + 56, so 12:34:56. Hours, minutes and seconds all
        // differ, and a swap between them would show.
        FormatTime(45296, text, kind);
        seed(1, PascalText(text));
    }
    FormatISODateTime(day, text, 45296);
    seed(2, PascalText(text));
    RealToText(-1234.5678, text, 1);
    seed(0, PascalText(text));
    // This text and the two after it are display formats and not values: a number format with a
    // part each for positive, negative and zero, a scientific one, and a phone number pattern.
    seed(0, "###,##0.00;-###,##0.00;\"zero\"");
    seed(1, "&$ 0.000e+00");
    seed(2, "(###) ###-####");
    // The text 12.5 in 16-bit units, low byte first. The literal is written in pieces because "\0"
    // followed directly by a digit would be read as one longer octal escape. The last byte of the
    // array is the literal's own closing zero, which the line below leaves out.
    static const char kUnits[] = "1\0" "2\0" ".\0" "5\0";
    seed(3, std::string(kUnits, sizeof kUnits - 1));
}

// --- memory resource files ---

void MemoryResourceFileSeeds()
{
    for (bool several : { false, true }) {
        // An empty handle that the resource file builds its image in. It belongs to this function
        // and must outlive the file object, which is why the object sits in a block of its own.
        Handle image = gMemoryMgr->NewHandle(0, 0);
        {
            VMemResFile file(image, /*create=*/true);
            // The same kinds of resources as in the resource file seeds: a named string list, a
            // short text, one of 300 bytes and one with a negative id. Unnamed resources pass a
            // null name instead of an empty string. Without them the image is that of an empty
            // file.
            if (several) {
                std::string list;
                int16_t count = 2;
                list.append(reinterpret_cast<const char*>(&count), 2);
                list += std::string("\x05Hello", 6) + std::string("\x05World", 6);
                VText name;
                name.FromAnsiCString("greetings");
                file.AddResource(FourCC("STR#"), 128, &name, list.data(), uint32_t(list.size()));
                file.AddResource(FourCC("TEXT"), 1, nullptr, "plain text", 10);
                std::string big(300, 'x');
                file.AddResource(FourCC("TEXT"), 2, nullptr, big.data(), uint32_t(big.size()));
                file.AddResource(FourCC("DATA"), -5, nullptr, "\0\1\2", 3);
            }
            // Update writes the resource map into the image. It has to run after the last resource
            // is added and before the image is copied below.
            Check(file.Update() == 0, "VMemResFile::Update");
        }
        Seed("memresfile", several ? "several.vres" : "empty.vres",
            std::string(*image, gMemoryMgr->GetHandleSize(image)));
        // Released through the memory manager that made it, after the file object is gone and the
        // seed is taken.
        gMemoryMgr->DisposeHandle(image);
    }
}

// --- a recorded session with the development server ---

struct Recorder {
    // The server side of the recording. Neither this pointer nor the client number is owned here,
    // so the dispatcher has to outlive the recorder.
    RequestDispatcher* dispatcher;
    int16_t client;
    // What the server answered so far, as a row of records. This becomes the body of the seed,
    // which the target plays back to the client without any server.
    std::string script;
    // Bytes the last request left to be fetched after its reply. RecordReceive hands them out from
    // pendingPosition on, and the next exchange replaces them, whether they were read to the end
    // or not.
    std::vector<uint8_t> pending;
    size_t pendingPosition = 0;

    // Appends one record: the control byte, the length as four bytes with the highest first, then
    // the bytes. Three bytes under control c give c 00 00 00 03 and the three bytes. The length is
    // stored the same way in both session orders.
    void Record(uint8_t control, const uint8_t* bytes, size_t length)
    {
        script += char(control);
        for (int i = 0; i < 4; ++i)
            script += char(uint32_t(length) >> (24 - 8 * i));
        script.append(reinterpret_cast<const char*>(bytes), length);
    }
};

// Stands in for a round trip over the network: the request goes straight to the dispatcher, its
// answer is recorded, and a copy goes to the client. The reply handle is emptied first, so an
// answer without a reply leaves it null.
int16_t RecordExchange(void* context, int16_t code, const void* payload, int32_t length, OwnedHandle* reply)
{
    auto* r = static_cast<Recorder*>(context);
    reply->Reset();
    DispatchResult result;
    {
        // The saver covers the dispatch alone. Client and server run in one process here, and the
        // block ends before the answer goes back to the client's code.
        PseudoStateSaver saver;
        r->dispatcher->Dispatch(r->client, code, static_cast<const uint8_t*>(payload), length, &result);
    }
    // Recorded for every request, also one that failed or has no reply; the control byte is worked
    // out from those two facts. Leaving such an exchange out would shift all the later answers
    // during playback.
    r->Record(ScriptControlOf(result.hasReply, result.error), result.reply.data(), result.reply.size());
    r->pending = result.trailing;
    r->pendingPosition = 0;
    if (result.hasReply) {
        // A reply of no bytes still gets a handle, of size 0, which is different from no reply at
        // all. The copy is skipped then, since there is nothing to copy.
        reply->Reset(TbNewHandle(int32_t(result.reply.size())));
        if (*reply && !result.reply.empty())
            std::memcpy(*reply->Get(), result.reply.data(), result.reply.size());
    }
    return result.error;
}

// Hands out the next part of the bytes left by the last exchange. Each call becomes its own record
// in the script, so the playback is cut into the same pieces that the client asked for.
int16_t RecordReceive(void* context, void* buffer, int32_t length)
{
    auto* r = static_cast<Recorder*>(context);
    // A negative length, or one beyond what is left, is refused before anything is copied,
    // recorded or used up. With 10 bytes pending and 8 taken, a request for 3 fails and the last 2
    // can still be read.
    if (length < 0 || size_t(length) > r->pending.size() - r->pendingPosition)
        return kRequestErrBadReply;
    std::memcpy(buffer, r->pending.data() + r->pendingPosition, size_t(length));
    r->Record(ScriptControlOf(false, 0), r->pending.data() + r->pendingPosition, size_t(length));
    r->pendingPosition += size_t(length);
    return 0;
}

// The recorder as the request channel's transport.
class RecordingTransport : public RequestTransport {
public:
    explicit RecordingTransport(Recorder* recorder) : fRecorder(recorder) {}
    // Forwards to the recorder's functions, so that the client's request code runs through its
    // usual interface while it is being recorded.
    int16_t Exchange(int16_t code, const void* payload, int32_t length, OwnedHandle* reply) override
    {
        return RecordExchange(fRecorder, code, payload, length, reply);
    }
    int16_t Receive(void* buffer, int32_t length) override { return RecordReceive(fRecorder, buffer, length); }

private:
    // Not owned; the recorder has to live as long as this transport is registered.
    Recorder* fRecorder;
};

void ServerSessionSeeds()
{
    std::string program = ReadWhole(KQ_BYTESWAP_PATH);
    // A seed the writer cannot make is left out.
    (void)LoadByteSwapDescriptionsFromText(program.data(), int32_t(program.size()));
    // One recorded session: its seed's name, the byte order the server speaks, and a limit for the
    // resource map's reply, where 0 leaves the dispatcher's own setting alone.
    struct Session {
        const char* name;
        int16_t wireOrder;
        int32_t mapReplyLimit;
    } sessions[] = {
        { "same-order.session", HostByteOrder(), 0 },
        { "other-order.session", int16_t(HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig), 0 },
        { "map-in-parts.session", HostByteOrder(), 40 },
    };
    for (const Session& s : sessions) {
        // Every round starts with a new manager, store and dispatcher and a folder of its own, so
        // nothing from one session, such as a filled cache, shortens the next one.
        CreatePseudoResManager();
        std::string folder = FuzzScratchPath(s.name) + "/";
        std::filesystem::create_directories(folder);
        ServerResourceStore store;
        int32_t structureRef = 0, companionRef = 0;
        // Two files are served, the structure and a companion. Both references are filled in by
        // the store, and the resources below are put into the first.
        Check(store.AddFile((folder + "Structure").c_str(), FourCC("BAS5"), &structureRef) == 0, "AddFile");
        Check(store.AddFile((folder + "StructureData").c_str(), FourCC("AlDB"), &companionRef) == 0, "AddFile");
        // One stamp is taken for all the resources, so they do not differ in age within a session.
        const uint32_t stamp = PseudoClockSeconds();
        // Three texts with the ids 1 to 3. After them come a block of four bytes that starts with
        // a zero and an empty resource, and the first text gets a name, so named, unnamed and
        // empty resources all pass through the session.
        for (int16_t id = 1; id <= 3; ++id) {
            std::string data = "text resource " + std::to_string(id);
            // A seed the writer cannot make is left out.
            (void)store.Put(structureRef, FourCC("TEXT"), id, reinterpret_cast<const uint8_t*>(data.data()),
                int32_t(data.size()), stamp);
        }
        // A seed the writer cannot make is left out.
        (void)store.Put(structureRef, FourCC("DATA"), 200, reinterpret_cast<const uint8_t*>("\0\1\2\3"), 4, stamp);
        // A seed the writer cannot make is left out.
        (void)store.Put(structureRef, FourCC("DATA"), 201, nullptr, 0, stamp);
        unsigned char name[256];
        PString(name, "first text");
        // A seed the writer cannot make is left out.
        (void)store.SetName(structureRef, FourCC("TEXT"), 1, name, stamp);
        RequestDispatcher dispatcher(store);
        // The order has to be set before the client connects and sends anything, and it must match
        // the ConnectionByteOrder set further down. If the two disagree, the client misreads the
        // server's numbers.
        dispatcher.SetWireOrder(s.wireOrder);
        if (s.mapReplyLimit > 0)
            dispatcher.SetMapReplyLimit(s.mapReplyLimit);
        // The client is connected as part of filling the recorder, so its number belongs to this
        // dispatcher. The script and the pending bytes start empty.
        Recorder recorder{ &dispatcher, dispatcher.ConnectClient(), std::string(), {}, 0 };
        RecordingTransport transport(&recorder);
        RegisterRequestChannel();
        // The transport is global state that points at a local object. It is set after the channel
        // is registered and taken away again before this round ends.
        SetRequestTransport(&transport);
        bool otherOrder = s.wireOrder != HostByteOrder();
        // Tells the client's side how the server's numbers arrive. It is a global too, and goes
        // back to the same order after the session, so the generators that follow are not
        // affected.
        ConnectionByteOrder = otherOrder ? kConnectionOtherOrder : kConnectionSameOrder;
        // Runs the client's real session against the recorder, with its cache file in this
        // session's folder. A result above zero is taken as success.
        int32_t got = RunClientSession(folder + "cache.res");
        Check(got > 0, "the recorded session");
        SetRequestTransport(nullptr);
        ConnectionByteOrder = kConnectionSameOrder;
        // The first byte says whether the recorded answers are in the other byte order, so the
        // target can set up its client in the same way before playing the script.
        Seed("servercache", s.name, std::string(1, char(otherOrder ? 1 : 0)) + recorder.script);
        DisposePseudoResManager();
    }
    UnloadByteSwapDescriptions();
}

// --- a recorded synchronisation of the server's files ---

void ServerFilesSeeds()
{
    std::string program = ReadWhole(KQ_BYTESWAP_PATH);
    // A seed the writer cannot make is left out.
    (void)LoadByteSwapDescriptionsFromText(program.data(), int32_t(program.size()));
    const std::string files = FuzzScratchPath("server-files") + "/";
    std::filesystem::create_directories(files + "4");
    std::filesystem::create_directories(files + "8");
    // The bytes count up and start again after 251. Since 251 is odd and prime, blocks cut at a
    // power of two begin with different values, and a block put in the wrong place would change
    // the file.
    std::string big(12000, 'b');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i % 251);
    // Each of these streams is a temporary that is closed at the end of its statement, so the
    // files are complete before the server looks at them.
    std::ofstream(files + "4/one.txt", std::ios::binary) << big;
    std::ofstream(files + "4/archive.mac", std::ios::binary) << "never fetched";
    std::ofstream(files + "8/tools.zip", std::ios::binary) << "tools";
    // The list file for the second folder. It describes the archive tools.zip beside it as a
    // folder named tools, in the namespace the program itself expects.
    std::ofstream(files + "8/Cache.xml", std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<CacheFiles xmlns=\"" << kCacheListNamespace
        << "\"><File><ArchiveName>tools.zip</ArchiveName><Name>tools</Name><Type>Folder</Type>"
           "<Contents/></File></CacheFiles>\n";
    const std::string image = files + "structure.res";
    TbCreateResFile(image.c_str());
    int16_t ref = TbOpenResFile(image.c_str());
    // The structure image is filled only if it could be opened. Without it the session below still
    // runs, and its count shows whether something is missing.
    if (ref != -1) {
        Handle h = TbNewHandle(5);
        std::memcpy(*h, "image", 5);
        // A length byte of zero is a Pascal string with no characters, so the resource stays
        // unnamed.
        const unsigned char noName[1] = { 0 };
        TbAddResource(h, FourCC("TEST"), 128, noName);
        TbUpdateResFile(ref);
        TbCloseResFile(ref);
    }
    for (bool otherOrder : { false, true }) {
        // The two rounds serve the same folder and differ in the byte order alone. Manager, store,
        // dispatcher and recorder are made anew for each.
        CreatePseudoResManager();
        ServerResourceStore store;
        RequestDispatcher dispatcher(store);
        ServerFilesOptions options;
        // The folder and the base's name are handed to the dispatcher before the client connects,
        // because the session asks for files from the start.
        options.folder = files;
        options.baseName = "Seed Base";
        dispatcher.SetFilesOptions(options);
        dispatcher.SetWireOrder(otherOrder ? int16_t(HostByteOrder() == kByteOrderBig ? kByteOrderLittle
                                                                                     : kByteOrderBig)
                                           : HostByteOrder());
        Recorder recorder{ &dispatcher, dispatcher.ConnectClient(), std::string(), {}, 0 };
        RecordingTransport transport(&recorder);
        RegisterRequestChannel();
        SetRequestTransport(&transport);
        ConnectionByteOrder = otherOrder ? kConnectionOtherOrder : kConnectionSameOrder;
        // The client's folder differs between the rounds. With one shared folder the second round
        // would find the files already there and record a shorter session.
        int32_t synchronised = RunServerFilesSession(FuzzScratchPath(otherOrder ? "client-b" : "client-a") + "/");
        // The count must be exactly 3 in both orders. Adding or removing a served file above may
        // change it, so this number has to be kept in step.
        Check(synchronised == 3, "the recorded synchronisation");
        SetRequestTransport(nullptr);
        ConnectionByteOrder = kConnectionSameOrder;
        Seed("serverfiles", otherOrder ? "other-order.session" : "same-order.session",
            std::string(1, char(otherOrder ? 1 : 0)) + recorder.script);
        DisposePseudoResManager();
    }
    UnloadByteSwapDescriptions();
}

// --- the connection's records ---

void ConnectionRecordSeeds()
{
    // One entry of the favourites list, with the placeholder instead of a password, written by the
    // program's own writer into its fixed size.
    FavouriteRecord record;
    record.address = "10.0.0.5:19813";
    record.userName = "alice";
    record.password = kFavouritePasswordPlaceholder;
    record.kind = 2;
    uint8_t bytes[kFavouriteRecordSize];
    Check(WriteFavouriteRecord(record, bytes) == 0, "a favourite record");
    // The first byte chooses the reader: 0 for a favourite record, 2 for the server's replies in
    // the seed below.
    Seed("connectionrecords", "favourite", std::string(1, '\0') + std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    std::string replies(1, '\2');
    // Six texts, three to each of the two replies, each behind its length byte. The empty one is a
    // single zero, so "Main" gives 04 M a i n and "" gives 00.
    for (const char* text : { "Main", "eu", "10.0.0.1:19813", "Backup.kqc", "", "10.0.0.2" }) {
        replies += char(std::strlen(text));
        replies += text;
    }
    Seed("connectionrecords", "two-replies", replies);
}

// --- pictures ---

// A Windows metafile of a header and the end record: the smallest the
// metafile layer accepts.
std::string MinimalWinMetafile()
{
    std::string b;
    // Writes the low byte first whatever this machine's order is; put32 is built on it and writes
    // the low word first.
    auto put16 = [&b](uint16_t v) { b += char(v & 0xFF); b += char(v >> 8); };
    auto put32 = [&put16](uint32_t v) { put16(uint16_t(v)); put16(uint16_t(v >> 16)); };
    put16(1);       // in memory
    // The header is 9 words, or 18 bytes, and the end record below adds 3 words, so the metafile
    // is 12 words, or 24 bytes, the size given two lines down. A record added here would have to
    // be counted there and perhaps in the largest record's size.
    put16(9);       // header words
    put16(0x0300);  // version
    put32(12);      // size in words: header and end record
    put16(0);       // objects
    put32(3);       // largest record in words
    put16(0);
    // A record is its size in words followed by a function number. Size 3 covers just these two
    // fields, and function 0 ends the metafile.
    put32(3);       // the end record
    put16(0);
    return b;
}

void PictureSeeds()
{
    // QuickDraw pictures as the tests keep them: scans and opcode walks.
    for (const char* name : { "minimal.pict", "kq05-marker-comment.pict", "quicktime-uncompressed.pict",
             "every-opcode-kind.pict", "direct-bits-rect-and-region.pict" }) {
        std::string bytes = ReadWhole(std::string(KQ_PICTURE_FIXTURES) + "/" + name);
        // A missing file reads as an empty string, so this check is what reports it; the file's
        // name serves as the message.
        Check(!bytes.empty(), name);
        // The first byte chooses how the target reads the rest: 0 a bare picture, 1 a tagged value
        // in this machine's order, 2 one in the other order, 3 a metafile.
        Seed("picture", name, std::string(1, char(0)) + bytes);
    }
    // The picture value written tagged, in both byte orders.
    std::string minimal = ReadWhole(std::string(KQ_PICTURE_FIXTURES) + "/kq05-marker-comment.pict");
    for (int16_t order : { int16_t(1), int16_t(2) }) {
        // Built anew from the same bytes for each order, so that writing one value cannot affect
        // the other.
        VPictData picture(minimal.data(), int32_t(minimal.size()));
        Handle h = nullptr;
        {
            VHandleStream stream(&h);
            (void)stream.OpenWriting();   // a seed the writer cannot make is left out
            // The seeds are named by their absolute order, but the selector byte tells whether it
            // differs from this machine's. On a little-endian machine the big one therefore gets 2
            // and the little one 1.
            bool swapped = order != HostByteOrder();
            stream.SetByteOrder(order, kStreamOrderHost);
            Check(picture.WriteToStream(stream, kTagValue) == 0, "writing a picture value");
            (void)stream.CloseWriting(true);   // a seed the writer cannot make is left out
            // Copied after the stream is closed for writing, when the handle holds the whole
            // value.
            Seed("picture", order == 1 ? "big.value" : "little.value",
                std::string(1, char(swapped ? 2 : 1)) + HandleBytes(h));
        }
        TbDisposeHandle(h);
    }
    // Metafiles: the smallest Windows metafile, and the enhanced metafile
    // the layer makes of it, and the Windows metafile made back from that.
    std::string wmf = MinimalWinMetafile();
    Seed("picture", "minimal.wmf", std::string(1, char(3)) + wmf);
    NativeMetafileRef emf = NativeMetafileCreateFromWinMetafileBits(wmf.data(), uint32_t(wmf.size()), 8, 100, 50);
    Check(emf != nullptr, "an enhanced metafile from a Windows metafile");
    if (emf != nullptr) {
        // The first call has no buffer and returns the size needed, and the second fills a string
        // of that size. The conversion back to a Windows metafile below works in the same two
        // steps.
        std::string bytes(NativeMetafileGetBytes(emf, nullptr, 0), '\0');
        NativeMetafileGetBytes(emf, bytes.data(), uint32_t(bytes.size()));
        Seed("picture", "embedded.emf", std::string(1, char(3)) + bytes);
        std::string back(NativeMetafileGetWinMetafileBits(emf, 8, nullptr, 0), '\0');
        NativeMetafileGetWinMetafileBits(emf, 8, back.data(), uint32_t(back.size()));
        Seed("picture", "converted.wmf", std::string(1, char(3)) + back);
        // The metafile is deleted only after both seeds made from it are written, since the second
        // is converted from it as well.
        NativeMetafileDelete(emf);
    }
}

// --- the connection ---

// A data frame of link 1 carrying the bytes.
std::string Frame(const std::string& payload, uint8_t kind = kTcpFrameData, int32_t link = 1)
{
    // Puts a frame header in front of the payload. The length in the header is always the
    // payload's real one; seeds that need a false length build their frames by hand.
    uint8_t header[kTcpFrameHeaderSize];
    WriteTcpFrameHeader(header, kind, link, int32_t(payload.size()));
    return std::string(reinterpret_cast<char*>(header), sizeof header) + payload;
}

// A reply header in this machine's order.
std::string ReplyHeader(int16_t kind, int32_t value)
{
    // Six bytes: the kind in two and the value in four right behind it. The value begins at offset
    // 2, so it is copied with memcpy and not stored through a pointer that may need alignment.
    std::string bytes(6, '\0');
    std::memcpy(bytes.data(), &kind, 2);
    std::memcpy(bytes.data() + 2, &value, 4);
    return bytes;
}

// What a server sends on a new connection: greeting, byte-order answer,
// the identity reply made by the development server's dispatcher, then
// the given frames for the client's next request.
std::string ServerStream(RequestDispatcher& dispatcher, int16_t client, const std::string& rest)
{
    // Makes the opening that each of the connection seeds shares, in the order a client expects
    // it: the greeting without a frame, then framed answers.
    uint8_t greeting[kTcpGreetingSize];
    WriteTcpGreeting(greeting, "KQ Server");
    std::string bytes(reinterpret_cast<char*>(greeting), sizeof greeting);
    // Both bytes are FF, so the 16-bit answer reads as -1 in either byte order.
    bytes += Frame(std::string("\xff\xff", 2));
    std::vector<uint8_t> identity(kIdentityPayloadSize, 0);
    // The identity is all zeros except the marker in the user's place; the dispatcher checks for
    // that marker before it answers further requests.
    std::memcpy(identity.data() + kIdentityUserOffset, kClientIdentityMarker, sizeof kClientIdentityMarker);
    DispatchResult result;
    // The reply comes from the real dispatcher, so it is as long and as detailed as a server's.
    // Each call sends a new identification for the same client number.
    dispatcher.Dispatch(client, req_sendid2, identity.data(), int32_t(identity.size()), &result);
    // A reply takes two frames: the header, whose value is the number of bytes to come, and then
    // those bytes.
    bytes += Frame(ReplyHeader(0, int32_t(result.reply.size())));
    bytes += Frame(std::string(result.reply.begin(), result.reply.end()));
    return bytes + rest;
}

// An empty record of the first table of the structure the server-requests
// fuzz target serves.
std::string EmptyPeopleImage()
{
    const std::string path = FuzzScratchPath("seed-people.structure");
    std::remove(path.c_str());
    // The table layout has to match the one served by the fuzz target, because a record image can
    // be read only with the definition it was packed by.
    StructureDescription description;
    std::string error;
    Check(ParseStructureText("table People\n  field Name alpha indexed\n  field Notes text\nend\n"
                             "table Cities\n  field Name alpha\nend\n",
              &description, &error) == 0
            && WriteStructureFile(path.c_str(), description, false, &error) == 0,
        "the served structure");
    ServerResourceStore files;
    int32_t ref = 0;
    // The database owns the structure that def points into below, so it has to stay alive until
    // the record is packed and released. The records are kept in memory, not in a file.
    ServedDatabase database;
    Check(files.AddFile(path.c_str(), FourCC("BAS5"), &ref) == 0
            && OpenServedDatabase(files, ref, ":memory:", &database) == 0,
        "the served records");
    const VTableDef* def = database.structure->TableDef(1);
    RecordBuffer* record = NewRecordBuffer(def);
    // The size is computed first and the image is made exactly that long, so the packing fills it
    // without growing it. position starts at 0 and is moved along by the packing.
    std::string image(size_t(ComputePackedRecordSize(def, record, -2)), '\0');
    int32_t position = 0;
    Check(PackRecord(def, record, -1, reinterpret_cast<uint8_t*>(image.data()), int32_t(image.size()), &position) == 0,
        "an empty record image");
    ReleaseRecordBuffer(def, record);
    return image;
}

void ConnectionStreamSeeds()
{
    std::string folder = FuzzScratchPath("seed-server");
    std::filesystem::create_directories(folder);
    // Removes a structure file left at this path, so the store creates a new, empty one.
    std::remove((folder + "/Structure").c_str());
    ServerResourceStore store;
    int32_t ref = 0;
    Check(store.AddFile((folder + "/Structure").c_str(), FourCC("BAS5"), &ref) == 0, "server file");
    RequestDispatcher dispatcher(store);
    int16_t client = dispatcher.ConnectClient();

    DispatchResult time;
    int16_t one = 1;
    // A real clock request is dispatched once and its reply kept. It is the final answer in the
    // first two seeds, where the client's next request waits for it.
    dispatcher.Dispatch(client, req_currenttime, reinterpret_cast<uint8_t*>(&one), 2, &time);
    // Header and body are separate frames, and the header's value is taken from the reply's own
    // size.
    std::string timeReply = Frame(ReplyHeader(0, int32_t(time.reply.size())))
        + Frame(std::string(time.reply.begin(), time.reply.end()));
    Seed("netreplies", "round-trip", ServerStream(dispatcher, client, timeReply));

    // A notice of 12 bytes: the message number at offset 4, the method number at 6 and the action
    // at 10. The other bytes stay zero.
    std::string notice(12, '\0');
    int16_t message = 1005;
    int16_t method = 7;
    std::memcpy(notice.data() + 4, &message, 2);
    std::memcpy(notice.data() + 6, &method, 2);
    notice[10] = char(kNoticeActionMessage);
    // Announcements that may arrive before the awaited answer: a progress value, a block of 50
    // message bytes, one notice of 12 bytes and the end of the progress. Each header that
    // announces bytes gives the exact length of the frame after it. The clock's reply comes last,
    // so the client has to get past the rest to find it.
    std::string announced = Frame(ReplyHeader(kReplyKindProgress, 50))
        + Frame(ReplyHeader(kReplyKindMessages, 50)) + Frame(std::string(50, '\0'))
        + Frame(ReplyHeader(kReplyKindNotices, 12)) + Frame(notice)
        + Frame(ReplyHeader(kReplyKindProgress, -1)) + timeReply;
    Seed("netreplies", "announcements", ServerStream(dispatcher, client, announced));

    // Keeps the first four bytes of a keep-alive's header and writes the next eight by hand, so
    // the fields behind the kind hold chosen values instead of those the writer would put there.
    std::string keepAlive = Frame("", kTcpFrameKeepAliveSent, 0).substr(0, 4)
        + std::string("\0\0\0\x3c\x01\x02\x03\x04", 8);
    // After the keep-alive come five bytes for link 9, though the client uses link 1, then a reply
    // that says the server is busy, and one whose kind and value are both -1.
    std::string odd = keepAlive + Frame("stray", kTcpFrameData, 9)
        + Frame(ReplyHeader(kClientErrServerBusy, 0)) + Frame(ReplyHeader(-1, -1));
    Seed("netreplies", "keepalive-stray-busy", ServerStream(dispatcher, client, odd));
    Seed("netreplies", "peer-closes-link", ServerStream(dispatcher, client, Frame("", kTcpFrameClose)));

    // kqserver's requests: the identity, the clock, a write and a read back.
    auto request = [](int16_t code, const std::string& payload) {
        // One request as the server's target reads it: the code in two bytes, the payload's length
        // in four, then the payload, all in this machine's order. A request without a payload is
        // six bytes long.
        std::string bytes(6, '\0');
        int32_t length = int32_t(payload.size());
        std::memcpy(bytes.data(), &code, 2);
        std::memcpy(bytes.data() + 2, &length, 4);
        return bytes + payload;
    };
    // Names one resource: file reference at 0, type at 4, id at 8, and two bytes that stay zero.
    std::string key(12, '\0');
    int32_t fileRef = 1;
    uint32_t type = FourCC("TEST");
    int16_t id = 128;
    std::memcpy(key.data(), &fileRef, 4);
    std::memcpy(key.data() + 4, &type, 4);
    std::memcpy(key.data() + 8, &id, 2);
    std::string identity(kIdentityPayloadSize, '\0');
    std::memcpy(identity.data() + kIdentityUserOffset, kClientIdentityMarker, sizeof kClientIdentityMarker);
    // The identification comes first, since the server refuses other requests until it has been
    // sent. Adding a resource uses the first 10 bytes of the key with the data behind them, and
    // reading it back uses all 12, so the read finds what the add has just stored.
    std::string requests = request(req_sendid2, identity)
        + request(req_currenttime, std::string("\x01\0", 2))
        + request(req_addres, key.substr(0, 10) + "resource data")
        + request(req_getres, key) + request(req_hello, "");
    // The first byte chooses the order the link speaks, 0 for this machine's and 1 for the other.
    // The second seed sends the same bytes under the other order, so its codes and lengths are
    // read differently.
    Seed("serverrequests", "session", std::string(1, '\0') + requests);
    Seed("serverrequests", "session-other-order", std::string(1, '\1') + requests);
    // A link that identifies itself without the marker is refused until it
    // sends it; a later identification names a user instead.
    std::string noUser(kIdentityPayloadSize, '\0');
    // A user name of two spaces behind its length byte, where the marker would stand.
    noUser[kIdentityUserOffset] = 2;
    noUser[kIdentityUserOffset + 1] = noUser[kIdentityUserOffset + 2] = ' ';
    Seed("serverrequests", "identity-without-marker",
        std::string(1, '\0') + request(req_sendid2, noUser) + request(req_sendid2, identity)
            + request(req_sendid2, noUser));

    // The record requests: load, select all, count, by position, delete, release.
    auto recordKey = [](int32_t record, int16_t table) {
        // A record number in four bytes and a table number in two, the key that the record
        // requests share. Some codes take it alone and others put more data behind it.
        std::string bytes(6, '\0');
        std::memcpy(bytes.data(), &record, 4);
        std::memcpy(bytes.data() + 4, &table, 2);
        return bytes;
    };
    // The table number 1 as a 16-bit value, low byte first. The length is given because the
    // literal contains a zero, which would otherwise end the string.
    const std::string table1("\x01\0", 2);
    // The order matters: the record is loaded before it is released, and the selection is made
    // before it is counted and read by position. The last count asks with table number -1 in place
    // of a single table.
    std::string records = request(req_accesfiche, recordKey(1, 1)) + request(req_selectall, table1)
        + request(req_nbfic, table1) + request(req_getfic, recordKey(0, 1))
        + request(req_supfich, recordKey(0, -1)) + request(req_liberefiche, recordKey(1, 1))
        + request(req_nbfic, std::string("\xff\xff", 2));
    Seed("serverrequests", "records", std::string(1, '\0') + records);

    // The selection requests: a position put, a bit table made the
    // selection, a key looked up, a load with relations, the overrides.
    auto put = recordKey(0, 1) + std::string("\x02\0\0\0", 4);
    // Two bytes of bits, in which 5 sets bits 0 and 2, then table 1 and the 32-bit number 16, the
    // number of bits in those two bytes.
    std::string bits = std::string("\x05\0", 2) + std::string("\x01\0", 2) + std::string("\x10\0\0\0", 4);
    std::string keyCell(90, '\0');
    keyCell[0] = 9;
    keyCell[2] = 7;
    keyCell[86] = 1;
    keyCell[88] = char(0xFE);
    keyCell[89] = char(0xFF);
    // The load's key, two flag bytes that are both set, and 32 zero bytes, 40 in all. The relation
    // flags seed below uses it again.
    std::string loadWithRelations = recordKey(1, 1) + std::string("\x01\x01", 2) + std::string(32, '\0');
    std::string overrides(20, '\0');
    overrides[0] = 1;
    overrides[4] = 1;
    overrides[6] = 3;
    // Select all comes first so that the position put has a selection to work on; the bit table
    // then replaces that selection.
    std::string selectionRequests = request(req_selectall, table1) + request(6, put) + request(19, bits)
        + request(79, keyCell) + request(89, loadWithRelations) + request(128, overrides);
    Seed("serverrequests", "selection-requests", std::string(1, '\0') + selectionRequests);
    // The record images of 2, 3 and 89 go out in the server's order.
    Seed("serverrequests", "selection-requests-other-order", std::string(1, '\1') + selectionRequests);
    // A request log asked for under a plain name, under a name that leads
    // elsewhere, and stopped.
    Seed("serverrequests", "log-file",
        std::string(1, '\0') + request(111, std::string("\x08logs.txt", 9))
            + request(111, std::string("\x0b../logs.txt", 12)) + request(111, std::string(1, '\0'))
            + request(199, std::string()));
    // Every relation made automatic for the link (the short form of 128),
    // then a load with relations.
    Seed("serverrequests", "relation-flags",
        std::string(1, '\0') + request(req_selectall, table1) + request(128, std::string("\x01\x00", 2))
            + request(89, loadWithRelations));

    // A block of data kept, looked for, read back, and read under another
    // word.
    auto blockRequest = [&](int16_t code, DataBlockRequestKind kind, int32_t second, const std::string& data) {
        // The name and the first number stay the same for every block, so only the second number
        // decides whether a read finds what was written. A request encoded with an error leaves an
        // empty payload or what was made so far.
        DataBlockRequest block{ kind, "Visits_.KCT", 7, second, std::vector<uint8_t>(data.begin(), data.end()) };
        std::vector<uint8_t> bytes;
        (void)EncodeRequestChecked(block, false, &bytes);   // a name and block that fit
        return request(code, std::string(bytes.begin(), bytes.end()));
    };
    // The block is written before it is looked for and read. The last read has 9 where the write
    // had 8, so it asks for a block under a word it was not stored with.
    Seed("serverrequests", "data-blocks",
        std::string(1, '\0') + blockRequest(req_writefile, DataBlockRequestKind::kWrite, 8, "block data")
            + blockRequest(req_existfile, DataBlockRequestKind::kExists, 8, "")
            + blockRequest(req_readfile, DataBlockRequestKind::kRead, 8, "")
            + blockRequest(req_readfile, DataBlockRequestKind::kRead, 9, ""));

    // Saves, a transaction and the lock requests, with an empty record image
    // of the fuzz target's first table (People: Name alpha, Notes text).
    std::string image = EmptyPeopleImage();
    const std::string start("\x01\0", 2);
    // Three 32-bit words: the marker that introduces a validation, the first record number that a
    // transaction gives out, and -1 behind it. The same record number is used in one of the
    // requests below, so the two have to stay equal.
    std::string validation(12, '\0');
    const uint32_t marker = kTransactionValidationMarker;
    const int32_t firstNew = kFirstTransactionRecord;
    const int32_t none = -1;
    std::memcpy(validation.data(), &marker, 4);
    std::memcpy(validation.data() + 4, &firstNew, 4);
    std::memcpy(validation.data() + 8, &none, 4);
    // The first save gives the table a record, which the save on record 0 and the lock requests
    // then work on. Two transactions follow: the first saves a record, deletes another and is
    // validated, the second saves and is cancelled. A change to the order would leave requests
    // without the record or the transaction they need.
    std::string saves = request(req_saverec, recordKey(-3, 1) + image)
        + request(req_saverec, recordKey(0, 1) + image) + request(req_wholockedrec, recordKey(0, 1))
        + request(req_setlocke, recordKey(1, 1)) + request(req_UnlockRecords, recordKey(-1, 1))
        + request(req_starttrans, start) + request(req_saverec, recordKey(-3, 1) + image)
        + request(req_addtotabfic, recordKey(firstNew, 1)) + request(req_supfich, recordKey(1, -1))
        + request(req_fintrans, validation) + request(req_starttrans, start)
        + request(req_saverec, recordKey(-3, 1) + image) + request(req_annultrans, "");
    Seed("serverrequests", "saves", std::string(1, '\0') + saves);

    // Sequence numbers, and a set's records deleted: bits of records 0 and
    // 2, two bits set, table 1.
    const std::string minusTable1("\xff\xff", 2);
    const int32_t setBits = 2;
    // Seven bytes: one byte of bits in which 5 means records 0 and 2, the number of bits set in
    // four bytes, and the table. The count has to agree with the bits.
    std::string setDeletion("\x05", 1);
    setDeletion += std::string(reinterpret_cast<const char*>(&setBits), 4) + table1;
    // Three saves first, so that records 0, 1 and 2 exist before the set names two of them. The
    // last request is the same deletion with no payload at all.
    std::string sequences = request(req_saverec, recordKey(-3, 1) + image)
        + request(req_saverec, recordKey(-3, 1) + image) + request(req_saverec, recordKey(-3, 1) + image)
        + request(req_autosequence, table1) + request(req_autosequence, minusTable1)
        + request(req_effsel, setDeletion) + request(req_effsel, "");
    Seed("serverrequests", "sequences-and-set-deletion", std::string(1, '\0') + sequences);

    // Field aggregates (the structure has no numeric field: each is
    // refused), two index scans, who works through a link, the read-only
    // state of a table and of all, and the server's counts.
    std::string aggregate(18, '\0');
    const int16_t nameField = 1;
    const int16_t firstTable = 1;
    const int32_t noRecord = -1;
    // The field number, the table number and, at offset 14, a record number of -1. The rest of the
    // 18 bytes stays zero.
    std::memcpy(aggregate.data(), &nameField, 2);
    std::memcpy(aggregate.data() + 2, &firstTable, 2);
    std::memcpy(aggregate.data() + 14, &noRecord, 4);
    std::string scan(8, '\0');
    const int32_t scanCount = 2;
    // A scan is a count of four bytes, then the table and the field, two bytes each.
    std::memcpy(scan.data(), &scanCount, 4);
    std::memcpy(scan.data() + 4, &firstTable, 2);
    std::memcpy(scan.data() + 6, &nameField, 2);
    std::string scanDown = scan;
    const int16_t highestFirst = -1;
    // Overwrites the table number with its negative. Table -1 asks for table 1 from the highest
    // value down, while the count and the field stay as they were.
    std::memcpy(scanDown.data() + 4, &highestFirst, 2);
    std::string aggregates = request(req_selectall, table1)
        + request(103, aggregate) + request(106, aggregate) + request(124, scan) + request(124, scanDown)
        + request(46, std::string("\x01\0", 2)) + request(95, table1) + request(96, minusTable1)
        + request(101, "") + request(102, "") + request(190, "");
    Seed("serverrequests", "aggregates-and-scans", std::string(1, '\0') + aggregates);

    // Registered clients: the first link registers, lists the clients,
    // the second link passes it a call with one parameter (a descriptor
    // and a longint), the first takes it and ends its registration; then
    // a method for a server process.
    auto nameField32 = [](const std::string& name) {
        // A name in a fixed field of 32 bytes: length byte, characters and zeros to the end. It
        // leaves room for 31 characters; a longer name would make the field longer and shift what
        // follows.
        std::string field(32, '\0');
        field[0] = char(name.size());
        field.replace(1, name.size(), name);
        return field;
    };
    const std::string registration = nameField32("owner") + nameField32("Fuzz station");
    // The call repeats the station's name from the registration above, since that is how the
    // called client is found. The two names and the zero bytes make 132 bytes, and the number of
    // parameters follows.
    std::string clientCall = nameField32("Client call") + nameField32("Fuzz station") + std::string(68, '\0');
    const int16_t oneParameter = 1;
    clientCall += std::string(reinterpret_cast<const char*>(&oneParameter), 2);
    // Describes the one parameter in 46 bytes, with eight bytes of FF from offset 32 and a 3 at
    // offset 40. The value itself follows the descriptor: a type byte of 9 and the longint 7 in
    // four bytes.
    std::string descriptor(46, '\0');
    std::memset(descriptor.data() + 32, 0xFF, 8);
    descriptor[40] = 3;
    const int32_t seven = 7;
    clientCall += descriptor + std::string(1, '\x09') + std::string(reinterpret_cast<const char*>(&seven), 4);
    // Two names and the two 32-bit numbers, then -1 as the parameter count where the client call
    // above has 1, and two bytes to fill up: 64 + 4 + 4 + 2 + 2 = 76.
    std::string serverProcess = nameField32("Client call") + nameField32("Server call");
    const int32_t stack = 32000;
    const int32_t serverMark = 1;
    const int16_t noParameters = -1;
    serverProcess += std::string(reinterpret_cast<const char*>(&stack), 4)
        + std::string(reinterpret_cast<const char*>(&serverMark), 4)
        + std::string(reinterpret_cast<const char*>(&noParameters), 2) + std::string(2, '\0');
    // The registration has to be first and its end near last, because the listing, the call and
    // its collection in between need a registered client.
    const std::string clientCalls = request(173, registration) + request(175, std::string(1, '\0'))
        + request(176, clientCall) + request(177, registration) + request(174, registration)
        + request(146, serverProcess);
    Seed("serverrequests", "client-calls", std::string(1, '\0') + clientCalls);
    Seed("serverrequests", "client-calls-other-order", std::string(1, '\1') + clientCalls);

    // The password system's requests: the user list, the stamp, a user's
    // record read and written, a group table, a group asked about, a
    // password tested; a keep-alive with the quit notice.
    {
        auto word = [](int16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
        // A group's entry is a 32-byte name field and two 16-bit numbers, at 32 and 34. replace
        // keeps the string at 36 bytes, as the old and the new part have the same length.
        std::string group(36, '\0');
        group[0] = 5;
        group.replace(1, 5, "Sales");
        group.replace(32, 2, word(1));
        group.replace(34, 2, word(2));
        // Two leading words, the one group and a closing word: 2 + 2 + 36 + 2 = 42 bytes. The same
        // table serves two of the requests below.
        const std::string groups = word(1) + word(1) + group + word(1);
        std::string scrambled(16, '\0');
        scrambled[0] = 3;
        const std::string passwords = request(req_sendid2, identity) + request(74, word(2)) + request(78, "")
            + request(76, word(1))
            + request(75, std::string(112, '\0') + word(-1)) + request(77, groups) + request(80, groups)
            + request(180, word(1)) + request(73, scrambled + word(1)) + request(41, word(1));
        Seed("serverrequests", "password-requests", std::string(1, '\0') + passwords);
    }

    // A query (Name = "A@" or Name # "B") within the selection, a sort by
    // Name descending, record numbers into a set, set algebra and use, a
    // named selection, and arrays both ways.
    auto line = [](int16_t field, uint8_t op, uint8_t type, const std::string& value, uint8_t conjunction) {
        // One line of a query or a sort in 96 bytes: the field at 0, the operator at 4, the
        // value's type at 6, the value from 8 on and the conjunction at 92. A value has at most 84
        // bytes before it would reach the conjunction.
        std::string bytes(96, '\0');
        std::memcpy(bytes.data(), &field, 2);
        bytes[4] = char(op);
        bytes[6] = char(type);
        bytes.replace(8, value.size(), value);
        bytes[92] = char(conjunction);
        return bytes;
    };
    auto block = [](int16_t count, int16_t table, const std::string& lines) {
        // Puts the number of lines and the table in front of the lines. The count is given by the
        // caller and not worked out, so it has to match the lines passed.
        std::string bytes(4, '\0');
        std::memcpy(bytes.data(), &count, 2);
        std::memcpy(bytes.data() + 2, &table, 2);
        return bytes + lines;
    };
    // A name field of 81 bytes unless another size is asked for: a length byte, the characters and
    // zeros. Some requests below want more bytes behind the name, and a larger size adds those as
    // zeros.
    auto name81 = [](const std::string& name, size_t size = 81) {
        std::string bytes(size, '\0');
        bytes[0] = char(name.size());
        bytes.replace(1, name.size(), name);
        return bytes;
    };
    auto s16 = [](int16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    auto s32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // Operator 1 is "equal", 2 is "not equal", and conjunction 2 on the second line joins it with
    // "or". The first line has nothing before it to be joined to, so its conjunction is 0.
    const std::string query = block(2, -1, line(1, 1, 0, std::string("\2A@", 3), 0) + line(1, 2, 0, "\1B", 2));
    // A text array: type byte, count, a number that is 0, then the elements, each behind a 16-bit
    // length. The elements start with element 0, which the count leaves out, so a count of 2 has
    // three lengths: "", "x" and "".
    const std::string texts = std::string(1, '\x12') + s32(2) + s32(0) + s16(0) + s16(1) + "x" + s16(0);
    // The steps build on each other. The saved record gives the queries something to find, the
    // sets "Some" and "All" exist before they are combined into "Rest", "Rest" exists before it is
    // fetched and used, and the selection is copied as "Kept" before it is used again. The request
    // for the array asks up to 2,000,000,000, far beyond the records there are.
    std::string selections = request(req_saverec, recordKey(-3, 1) + image) + request(req_selectall, table1)
        + request(req_searchinsel, query) + request(req_search, query)
        + request(req_sort, block(1, -1, line(1, 3, 5, "", 0)))
        + request(req_RecNumsToSelOrSet, name81("Some", 82) + s16(0) + s16(1) + s16(2) + s32(2) + s32(0) + s32(1))
        + request(req_ens_createset, name81("All") + std::string(1, '\0') + s32(1) + s32(0) + s32(0))
        + request(req_ens_melange, s16(3) + "\3All\4Some\4Rest") + request(req_ens_getset, name81("Rest"))
        + request(req_ens_useset, name81("<>Rest")) + request(req_SelToRecNums, s16(1) + name81("Some", 86))
        + request(req_seltosheet, s16(1)) + request(req_copyselet, s16(1) + name81("Kept") + std::string(1, '\0') + s32(0))
        + request(req_useselect, s16(0) + name81("Kept") + std::string(5, '\0'))
        + request(req_selTOarray, s32(0) + s32(2000000000) + s16(1) + s16(1) + s16(1) + s16(1) + s16(12) + s16(0))
        + request(req_arrayTOsel, s16(1) + s16(1) + s16(0) + s16(1) + s16(1) + texts);
    Seed("serverrequests", "selections", std::string(1, '\0') + selections);
    // A selection read window by window, the selection states after each,
    // as the export does (the next window is worked out ahead meanwhile).
    const std::string threeTexts = std::string(1, '\x12') + s32(3) + s32(0) + s16(0) + s16(1) + "x" + s16(1) + "y"
        + s16(1) + "z";
    // The same request as the full array above, with the first and last position as parameters,
    // both included: window(0, 1) asks for two records.
    auto window = [&](int32_t first, int32_t last) {
        return request(req_selTOarray, s32(first) + s32(last) + s16(1) + s16(1) + s16(1) + s16(1) + s16(12) + s16(0));
    };
    const std::string everyTable("\xff\xff", 2);
    // The array is turned into records first, three of them, so that the windows at 0, 1 and 2
    // each hold one. The last window goes back to 0 and takes two, which does not continue from
    // the one before.
    Seed("serverrequests", "windows",
        std::string(1, '\0') + request(req_arrayTOsel, s16(1) + s16(1) + s16(0) + s16(1) + s16(1) + threeTexts)
            + request(req_selectall, table1) + window(0, 0) + request(req_nbfic, everyTable) + window(1, 1)
            + request(req_nbfic, everyTable) + window(2, 2) + request(req_nbfic, everyTable) + window(0, 1));

    // The query settings: a limit, a query into a set and into a named
    // selection, a locking query, and the block of each form cut short.
    auto destination = [&](int16_t kind, const std::string& name, bool withNumber, int32_t number) {
        // The kind, a name of 81 bytes, 47 zero bytes and a word of 1 make 132 bytes; with the
        // number behind them they make 136. The short form leaves the number out.
        std::string bytes = s16(kind) + name81(name) + std::string(47, '\0') + s16(1);
        return withNumber ? bytes + s32(number) : bytes;
    };
    // Two records are saved first, so that a limit of 1 makes a difference. Kind 1 sends the
    // result to a set, 2 to a named selection, 3 uses the number, and 0 goes back to none. The 0
    // is sent one byte short, 135 of 136, and the last limit has three bytes of its four.
    std::string settings = request(req_saverec, recordKey(-3, 1) + image)
        + request(req_saverec, recordKey(-3, 1) + image) + request(req_SetSearchLimit, s32(1))
        + request(req_SetSearchDest, destination(1, "Found", false, 0)) + request(req_search, query)
        + request(req_SetSearchDest, destination(2, "<>Kept", false, 0)) + request(req_search, query)
        + request(req_SetSearchLimit, s32(0)) + request(req_SetSearchDest, destination(3, "", true, 1))
        + request(req_search, query) + request(req_SetSearchDest, destination(0, "", true, 0).substr(0, 135))
        + request(req_SetSearchLimit, s32(-5).substr(0, 3)) + request(req_ens_getset, name81("LockedSet"));
    Seed("serverrequests", "query-settings", std::string(1, '\0') + settings);
    // Database parameters: one set and read back, another table's, a short one.
    auto parameter = [&](uint8_t set, int16_t table, int32_t selector, int32_t value) {
        // Twelve bytes: whether to set or to read, a zero, the table in two bytes, the selector
        // and the value in four each. A read sends 0 as the value.
        return std::string(1, char(set)) + std::string(1, '\0') + s16(table) + s32(selector) + s32(value);
    };
    // Selector 13 of table 1 is set to -7200 and read back, then read for table 2, where it was
    // not set. The last request is cut to 9 of its 12 bytes, inside the value.
    Seed("serverrequests", "database-parameters",
        std::string(1, '\0') + request(172, parameter(1, 1, 13, -7200)) + request(172, parameter(0, 1, 13, 0))
            + request(172, parameter(0, 2, 13, 0)) + request(172, parameter(0, 1, 13, 0).substr(0, 9)));
    Seed("serverrequests", "query-settings-other-order", std::string(1, '\1') + settings);
    // A set's transaction part asked for with the name's length negated,
    // and a negated length past the field.
    std::string negated = name81("All");
    // Only the length byte changes, from 3 to -3; the letters stay where they were. A reader has
    // to negate it before it uses it as a length.
    negated[0] = char(-3);
    std::string tooLong = name81("All");
    // Negated, this is a length of 100, while the field has room for 80 characters behind the
    // length byte.
    tooLong[0] = char(-100);
    Seed("serverrequests", "transaction-part-of-a-set",
        std::string(1, '\0') + request(req_ens_createset, name81("All") + std::string(1, '\0') + s32(1) + s32(0) + s32(0))
            + request(req_ens_getset, negated) + request(req_ens_getset, tooLong));
}

void ConnectionSeeds()
{
    // The store and the dispatcher of these seeds work on pseudo resource files, so the manager
    // has to exist for as long as they do. ConnectionStreamSeeds has destroyed both by the time it
    // returns.
    CreatePseudoResManager();
    ConnectionStreamSeeds();
    DisposePseudoResManager();
}

} // namespace

// Bit transfers: DIBs of every depth as the layer writes them (with its
// own colour tables), PackBits rows as the toolbox packs them, and a
// metafile as the picture recorder writes it.
void BitTransferSeeds()
{
    // Nine pixels wide, so that at several depths a row does not fill its last 32-bit unit and has
    // to be padded.
    NativeBitmapRef bitmap = NativeBitmapCreate(9, 5);
    // The colours change along both directions: red grows by 28 for each column, up to 224, and
    // green by 60 for each row, up to 240. A mirrored or shifted row therefore looks different.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 9; ++x)
            NativeBitmapSetPixel(bitmap, x, y, 0xFF000000u | uint32_t(x * 28) << 16 | uint32_t(y * 60) << 8 | 0x40);
    for (uint16_t depth : {1, 4, 8, 16, 24, 32}) {
        for (int32_t sign : {1, -1}) {
            // A 40-byte header and, up to 8 bits, a colour table of four bytes per colour: 4 << 1
            // = 8 bytes at depth 1, 64 at depth 4 and 1,024 at depth 8. Deeper pixels carry their
            // colours themselves and need no table.
            std::string info(40 + (depth <= 8 ? 4u << depth : 0u), '\0');
            info[0] = 40;
            info[4] = 9;
            // A positive height stores the rows from the bottom up, a negative one from the top
            // down. It is written low byte first, so -5 becomes FB FF FF FF.
            const int32_t height = 5 * sign;
            for (int i = 0; i < 4; ++i)
                info[8 + i] = char(uint32_t(height) >> (8 * i));
            info[12] = 1;
            info[14] = char(depth);
            // Rows are rounded up to whole 32-bit units. At depth 1 that is (9 + 31) / 32 = 1
            // unit, so 4 bytes, and at depth 24 (216 + 31) / 32 = 7 units, so 28 bytes, for 27
            // bytes of pixels. Five rows follow each other.
            std::string bits(size_t((9 * depth + 31) / 32 * 4) * 5, '\0');
            // The header goes in and the colour table comes back in the same block, so info must
            // be added to the seed after this call and not before.
            const int16_t err = NativeBitmapGetDibBits(bitmap, 0, 5, bits.data(), uint32_t(bits.size()), info.data(),
                uint32_t(info.size()), nullptr);
            Check(err == kNativeDibNoError, "DIB bits");
            std::string seed;
            // The seed starts with the size of the header and its table, highest byte first, so
            // that the target can tell where they end and the pixels begin.
            const uint32_t infoSize = uint32_t(info.size());
            for (int shift : {24, 16, 8, 0})
                seed += char(infoSize >> shift);
            seed += std::string("\0\0\0\5", 4);   // scans 0 to 5
            seed += char(0xCC);                      // copy
            seed += char(4);                         // no stretch
            seed += info + bits;
            const std::string name = std::to_string(depth) + (sign > 0 ? "-bottom-up.dib" : "-top-down.dib");
            Seed("dib", name.c_str(), seed);
        }
    }
    NativeBitmapDelete(bitmap);

    std::string rows;
    const uint32_t rowSize = 24;
    // The row size goes in front as two bytes, the high one first. The packed rows behind it have
    // no lengths of their own, so a reader finds the next row by unpacking 24 bytes of the one
    // before.
    rows += char(rowSize >> 8);
    rows += char(rowSize);
    for (int r = 0; r < 4; ++r) {
        std::string row(rowSize, char(0xAA));
        // Changes every second byte in the first row and every fifth in the last. The first row
        // has hardly any repeated bytes to pack, while the last has runs of four, so both kinds of
        // packed data occur.
        for (uint32_t i = 0; i < rowSize; i += uint32_t(r + 2))
            row[i] = char(i * 13 + r);
        // Reserves the largest size that packing a row can need, since a row without runs may
        // grow. Only the part that was written is added to the seed.
        std::string packed(TbPackBitsBound(rowSize), '\0');
        uint32_t written = 0;
        Check(TbPackBits(reinterpret_cast<const uint8_t*>(row.data()), rowSize,
                  reinterpret_cast<uint8_t*>(packed.data()), uint32_t(packed.size()), &written) == kTbNoErr,
            "packing a row");
        rows += packed.substr(0, written);
    }
    Seed("packbits", "rows", rows);

    VPictureRecorder recorder(nullptr, 3, 2, 7, 4, true);
    recorder.SetFillColor(0x3366CC);
    recorder.FillRectXYWH(4, 3, 3, 2);
    NativeMetafileRef metafile = recorder.EndRecording();
    Check(metafile != nullptr, "a recorded metafile");
    if (metafile != nullptr) {
        // Asks for the size first and then fetches the bytes. The metafile belongs to this
        // function once the recording has ended, so it is deleted here.
        std::string bytes(NativeMetafileGetBytes(metafile, nullptr, 0), '\0');
        NativeMetafileGetBytes(metafile, bytes.data(), uint32_t(bytes.size()));
        Seed("emfplay", "recorded.emf", bytes);
        NativeMetafileDelete(metafile);
    }
}

// What a later copy of the program hands to the running one.
void InstanceRequestSeeds()
{
    // Each entry is one message's list of strings, and names[i] below has to stay in step with it.
    // The cases are no strings at all, an option with its value, a list with an empty string and
    // one with a tab and an escape character, and a list of 256 strings.
    const std::vector<std::vector<std::string>> requests = {
        {},
        {"--server", "127.0.0.1:19813"},
        {"/home/user/Databases/Invoices.kqd", "", std::string("tab\tand\x1b[2J")},
        std::vector<std::string>(256, "x"),
    };
    const char* names[] = {"empty", "server", "document-and-controls", "most-strings"};
    for (size_t i = 0; i < requests.size(); ++i) {
        std::string message;
        Check(NativeFormatInstanceRequest(requests[i], &message), "an instance request");
        Seed("instancerequest", names[i], message);
    }
}

// QuickDraw pictures for the picture player: one of every opcode family
// from the picture writer, the offscreen painter's pictures at an indexed
// and a direct depth, and a version-1 picture.
void PictPlaySeeds()
{
    PictWriter w(0, 0, 40, 30);
    // Alternating rows of AA and 55 make a checkerboard, which looks half dark.
    const uint8_t gray[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    // Three corners as x and y pairs: (2, 28), (12, 12) and (22, 28). The call that draws them
    // gives the number of corners, 3, and not the six numbers.
    const int32_t triangle[] = {2, 28, 12, 12, 22, 28};
    // Two overlapping rectangles that form an L, so the region is not a plain rectangle and needs
    // its full description.
    const NativeRegionRect ell[] = {{24, 12, 28, 28}, {24, 24, 38, 28}};
    // An X of eight by eight dots. Each row has one byte of dots and one of zeros, because a row's
    // length is given as two bytes.
    uint8_t bits[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0, 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};
    // Only the first two rows of eight are listed; the language fills the other sixteen indexes
    // with 0. The values run from 0 to 3, which fits both the two bits for each pixel and the
    // table of four colours.
    const uint8_t indexes[8 * 4] = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2, 0, 0, 3, 3};
    const uint32_t table[4] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};
    uint32_t direct[10 * 4];
    // The product stays below 0x1000000 up to i = 39, so it never runs into the highest byte,
    // which holds FF for every pixel.
    for (uint32_t i = 0; i < 40; ++i)
        direct[i] = 0xFF000000u | (i * 0x050A0F);
    // The results are joined with "or", so e is zero only if no call failed. After a failure e may
    // mix several codes and says no more than that something went wrong.
    OSErr e = w.ClipRect(0, 0, 40, 30);
    e |= w.ShortComment(130);
    e |= w.LongComment(100, "KQ05", 4);
    e |= w.ForeColour(0xFFFF, 0, 0);
    e |= w.OvalSize(6, 6);
    e |= w.Shape(kPictShapeRoundRect, kPictVerbPaint, 1, 1, 15, 9);
    // Draws the outline of the round rectangle just painted. It takes no coordinates and uses
    // those of the shape before it, so nothing with a shape of its own may come between the two.
    e |= w.SameShape(kPictShapeRoundRect, kPictVerbFrame);
    e |= w.FillPattern(gray);
    e |= w.Shape(kPictShapeOval, kPictVerbFill, 16, 1, 30, 9);
    e |= w.Arc(kPictVerbFrame, 30, 1, 39, 10, 90, 135);
    e |= w.PenSize(2, 2);
    e |= w.Line(0, 10, 39, 12);
    // Starts where the line before it ended and gives just a small step, which the picture format
    // stores in fewer bytes. It depends on that line in the same way as the shape above depends on
    // its forerunner.
    e |= w.ShortLineFrom(-5, 3);
    e |= w.Polygon(kPictVerbPaint, triangle, 3);
    e |= w.Region(kPictVerbInvert, ell, 2);
    e |= w.Font(21);
    e |= w.TextSize(9);
    e |= w.Face(1);
    e |= w.Text(2, 22, "Pict");
    e |= w.TextOffset(12, 4, "2");
    e |= w.BitMap(bits, 2, 8, 8, 30, 20, 1);
    e |= w.IndexedPixMap(indexes, 8, 4, 2, table, 4, 0, 0, 0);
    // The same ten by four pixels are written once at 32 bits and once at 16, so both ways of
    // storing direct colours are in the picture.
    e |= w.DirectPixMap(direct, 10, 4, 32, 0, 26, 20, 30, 0);
    e |= w.DirectPixMap(direct, 10, 4, 16, 20, 26, 30, 30, 36);
    Check(e == kTbNoErr, "a picture of every opcode family");
    const std::vector<uint8_t> families = w.Finish();
    Seed("pictplay", "families", std::string(families.begin(), families.end()));

    // One indexed and one direct depth. The picture is owned by the smart pointer, so leaving the
    // round early for a missing one needs no clean-up.
    for (int32_t depth : {8, 32}) {
        VOffscreenPainter painter(12, 6, depth);
        painter.SetFillColor(0x3366CC);
        painter.FillOvalXYWH(1, 1, 10, 4);
        std::unique_ptr<VPictData> picture(painter.MakePictData());
        Check(picture != nullptr, "an offscreen picture");
        if (picture == nullptr)
            continue;
        Handle h = picture->GetPictHandle();
        // The handle belongs to the picture, which stays alive to the end of the round. It is
        // locked while the bytes are copied and is not disposed of here.
        HandleLockGuard lock(h);
        std::string bytes(lock.Data(), size_t(TbGetHandleSize(h)));
        // Streams keep the header words big-endian.
        for (size_t i = 0; i + 1 < 10 && i + 1 < bytes.size(); i += 2) {
            // Turns the first ten bytes, five words with the picture's size and frame, from this
            // machine's order to high byte first. The steps are i = 0, 2, 4, 6 and 8; the picture
            // data behind them is left as it is.
            uint16_t word = 0;
            std::memcpy(&word, bytes.data() + i, 2);
            bytes[i] = char(word >> 8);
            bytes[i + 1] = char(word);
        }
        Seed("pictplay", depth == 8 ? "offscreen-8" : "offscreen-32", bytes);
    }
    // A picture in the first version of the format, where an opcode is a single byte: the version,
    // a fill pattern of eight bytes, a rectangle filled with it and the end mark FF.
    const char versionOne[] = {0, 26, 0, 0, 0, 0, 0, 8, 0, 8, 0x11, 0x01, 0x0A, char(0xAA), 0x55, char(0xAA), 0x55,
        char(0xAA), 0x55, char(0xAA), 0x55, 0x34, 0, 1, 0, 1, 0, 7, 0, 7, char(0xFF)};
    Seed("pictplay", "version-1", std::string(versionOne, sizeof versionOne));
}

// Image files as the program's own encoders write them (PNG, JPEG, TIFF by
// the native codecs, GIF by the GIF writer), behind the fuzz target's
// format byte and without the signature it puts back.
void ImageFileSeeds()
{
    // Eleven by six opaque pixels whose three colours each follow another rule, so an encoder
    // finds neither flat areas nor whole blocks of eight.
    NativeImage image;
    image.width = 11;
    image.height = 6;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            image.pixels.push_back(0xFF000000u | uint32_t(x * 23) << 16 | uint32_t(y * 51) << 8 | uint32_t((x ^ y) * 17));
    // One encoder's output and how the seed is cut: the selector byte that names the format to the
    // target, and the number of leading signature bytes to leave out, which differs from format to
    // format.
    struct Encoded {
        NativeImageFormat format;
        char selector;
        size_t signatureSize;
        const char* name;
    };
    const Encoded kinds[] = {
        {NativeImageFormat::kPng, 0, 8, "rgb.png"},
        {NativeImageFormat::kJpeg, 1, 3, "rgb.jpg"},
        {NativeImageFormat::kTiff, 3, 4, "rgb-lzw.tif"},
    };
    for (const Encoded& kind : kinds) {
        std::vector<uint8_t> bytes;
        // 80 is the quality for the encoders that use one; the same call serves all three formats.
        Check(NativeImageEncode(kind.format, image, 80, &bytes) == kNativeImageNoErr, kind.name);
        // The signature is cut off only if there is something behind it. An encoder that failed
        // therefore writes no seed, and the check above has already counted it.
        if (bytes.size() > kind.signatureSize)
            Seed("imagefile", kind.name,
                std::string(1, kind.selector) + std::string(bytes.begin() + long(kind.signatureSize), bytes.end()));
    }
    std::vector<uint8_t> indexes(size_t(image.width * image.height));
    // The indexes run from 0 to 6 and start again, within the table of seven colours. Seven does
    // not divide the width of 11, so the rows begin with different colours.
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = uint8_t(i % 7);
    const uint32_t table[7] = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0xFF808080, 0xFFFFFF00};
    for (bool interlace : {false, true}) {
        Handle gif = nullptr;
        VHandleStream stream(&gif);
        Check(stream.OpenWriting() == 0, "a GIF stream");
        Check(GIFEncode(stream, image.width, image.height, interlace, 0, 0, table, 7,
                  GIFPixels{indexes.data(), image.width})
                == 0,
            "a GIF");
        Check(stream.CloseWriting(true) == 0, "a GIF written");
        // Copied after the stream is closed, with the handle still owned here. The seed leaves out
        // the first six bytes, the format's signature and version, and puts the selector 2 in
        // their place.
        const std::string bytes(*gif, size_t(TbGetHandleSize(gif)));
        Seed("imagefile", interlace ? "interlaced.gif" : "indexed.gif", std::string(1, '\2') + bytes.substr(6));
        TbDisposeHandle(gif);
    }
}

namespace {

// --- structure resources and record images ---

const char* const kSeedStructureText =
    "table Customers\n"
    "  field Name alpha indexed unique\n"
    "  field Age integer\n"
    "  field City longint -> Cities.Number auto-many\n"
    "  field Notes text\n"
    "  subtable Orders\n"
    "    field Item alpha\n"
    "    subtable Lines\n"
    "      field Quantity integer\n"
    "    end\n"
    "  end\n"
    "  form Input\n"
    "end\n"
    "table Cities\n"
    "  field Number longint\n"
    "  field Region longint -> Regions.Id\n"
    "end\n"
    "table Regions\n"
    "  field Id longint\n"
    "  field Capital longint -> Cities.Number\n"
    "end\n";

// The resources in the structure target's input form: kind, id, length, bytes.
std::string StructureInput(const std::vector<StructureResource>& resources)
{
    // Packs the resources one after another without a count, so the target reads until the input
    // ends. Id and length are written low byte first: a table definition with id 3001 and 300
    // bytes starts 02 B9 0B 2C 01.
    std::string out;
    for (const StructureResource& r : resources) {
        // The three types the loader knows by name become 0, 1 and 2; any other resource becomes
        // 3.
        uint8_t kind = r.type == kStructureDirectoryType ? 0 : r.type == kTableNameListType ? 1
            : r.type == kTableDefinitionType ? 2 : 3;
        out += char(kind);
        out += char(uint16_t(r.id) & 0xFF);
        out += char(uint16_t(r.id) >> 8);
        // The length has two bytes, so a resource can have at most 65,535.
        out += char(r.data.size() & 0xFF);
        out += char(r.data.size() >> 8);
        out.append(reinterpret_cast<const char*>(r.data.data()), r.data.size());
    }
    return out;
}

// The seed structure with its first table's definition replaced by 64
// subtable fields that all name one definition, which does the same for
// four more levels: 21 KB that would read 64^5 definitions without the
// loader's bound.
std::vector<StructureResource> FanOutStructure(std::vector<StructureResource> resources)
{
    constexpr int16_t kFanOut = 64;
    auto definition = [](int16_t count, int16_t id) {
        // Builds a definition of the given number of fields, each a subtable that points at the
        // same definition id. The record size is 8 bytes per field, so 64 fields give 512, and
        // field i lies at offset 8 x i inside it. With a count of 0 only the header is left.
        std::vector<uint8_t> bytes(size_t(kTableDefHeaderSize + count * kFieldEntrySize), 0);
        StoreI16(bytes.data() + kTableDefFieldCount, count);
        StoreI16(bytes.data() + kTableDefRecordSize, int16_t(8 * count));
        bytes[kTableDefHasSubtables] = count > 0 ? 1 : 0;
        for (int16_t i = 0; i < count; ++i) {
            uint8_t* entry = bytes.data() + kTableDefHeaderSize + i * kFieldEntrySize;
            entry[kFieldName] = 1;
            entry[kFieldName + 1] = 'S';
            entry[kFieldType] = kFieldSubtable;
            StoreI16(entry + kFieldOffset, int16_t(8 * i));
            StoreI16(entry + kFieldSubtableDefId, id);
        }
        return bytes;
    };
    int16_t first = 0;
    // Looks up the definition id of the first table. It stands in the second entry of the
    // directory, which is why one whole entry is skipped and the size check asks for two.
    for (const StructureResource& r : resources)
        if (r.type == kStructureDirectoryType && r.data.size() >= size_t(kDirectoryEntryBase + 2 * kDirectoryEntrySize))
            first = LoadI16(r.data.data() + kDirectoryEntryBase + kDirectoryEntrySize + kDirectoryEntryDefId);
    // Changes the function's own copy. The list was passed by value, so the caller's resources
    // stay as they were, and the record seeds are built from those afterwards.
    for (StructureResource& r : resources)
        if (r.type == kTableDefinitionType && r.id == first)
            r.data = definition(kFanOut, 3001);
    // Definitions 3001 to 3004 each point at the next, and the one with id 3005, added after the
    // loop, has no fields and ends the chain. Without it the last level would point at a
    // definition that does not exist.
    for (int16_t level = 1; level <= 4; ++level)
        resources.push_back({kTableDefinitionType, int16_t(3000 + level), definition(kFanOut, int16_t(3001 + level))});
    resources.push_back({kTableDefinitionType, 3005, definition(0, 0)});
    return resources;
}

FieldValue SeedAlpha(const char* text)
{
    // A value for an alpha field, kept inside the value itself as a Pascal string, so there is
    // nothing to release.
    FieldValue v;
    PString(v.alpha, text);
    return v;
}

FieldValue SeedBlock(const std::string& bytes)
{
    FieldValue v;
    // A value for a text field, whose bytes live in a handle of their own. Setting the field
    // passes that handle on to the record, and it is not disposed of in this file.
    v.block = HandleOf(bytes);
    v.blockLength = int32_t(bytes.size());
    return v;
}

std::string PackedImage(const VTableDef* definition, RecordBuffer* record)
{
    // Computes the size first and packs into a buffer of exactly that size. The record stays with
    // the caller and can be packed again or released.
    int32_t size = ComputePackedRecordSize(definition, record, -2);
    std::string image(size_t(size), '\0');
    int32_t position = 0;
    Check(PackRecord(definition, record, -1, reinterpret_cast<uint8_t*>(image.data()), size, &position) == 0,
        "a record image");
    return image;
}

void StructureAndRecordSeeds()
{
    StructureDescription description;
    std::string error;
    // The steps depend on each other: the text is parsed into a description, the description is
    // built into resources, and the structure is loaded from those. Each is checked, but only a
    // missing structure ends the function.
    Check(ParseStructureText(kSeedStructureText, &description, &error) == 0, "the seed structure text");
    std::vector<StructureResource> resources;
    Check(BuildStructureResources(description, false, &resources, &error) == 0, "the seed structure");
    Seed("structure", "three-tables", StructureInput(resources));
    StructureDescription empty;
    std::vector<StructureResource> none;
    Check(BuildStructureResources(empty, false, &none, &error) == 0, "an empty structure");
    Seed("structure", "no-tables", StructureInput(none));
    Seed("structure", "subtables-fan-out", StructureInput(FanOutStructure(resources)));

    // Serves the unchanged resources, not the fan-out version made above, so the structure loaded
    // here is the small one from the text.
    BuiltStructureSource source(resources);
    std::unique_ptr<VStructure> structure;
    Check(VStructure::Load(source, &structure) == 0, "loading the seed structure");
    if (structure == nullptr)
        return;
    const VTableDef* customers = structure->TableDef(1);
    // The fifth field of Customers is the subtable Orders: Name, Age, City, Notes, Orders.
    const VTableDef* orders = customers->Subtable(5);
    RecordBuffer* record = NewRecordBuffer(customers);
    SetRecordFieldValue(customers, record, 1, SeedAlpha("Ann"));
    // The same value object serves two fields. An integer field takes its word member and a
    // longint field its longValue, so the member that fits the field's type has to be set before
    // each call.
    FieldValue number;
    number.word = 42;
    SetRecordFieldValue(customers, record, 2, number);
    number.longValue = 7;
    SetRecordFieldValue(customers, record, 3, number);
    SetRecordFieldValue(customers, record, 4, SeedBlock("notes of the customer"));
    RecordBuffer* order = NewRecordBuffer(orders);
    SetRecordFieldValue(orders, order, 1, SeedAlpha("lamp"));
    // Hangs the order into the customer as the subtable's list of records. From then on it goes
    // with the customer: it is not released by itself, and releasing the customer at the end
    // covers it.
    FieldValue chain;
    chain.subrecords = order;
    SetRecordFieldValue(customers, record, 5, chain);
    std::string image = PackedImage(customers, record);
    Seed("recordimage", "customer-with-order", image);
    // A list of two subrecord images ended by 0, as subtables send them.
    RecordBuffer* plain = NewRecordBuffer(structure->TableDef(2));
    // One image of an empty city is used twice, followed by a 16-bit 0 that ends the list.
    std::string second = PackedImage(structure->TableDef(2), plain);
    Seed("recordimage", "two-records", second + second + std::string(2, '\0'));
    ReleaseRecordBuffer(structure->TableDef(2), plain);
    ReleaseRecordBuffer(customers, record);
}

} // namespace

// --- tokenized code and value cells of the language ---

namespace {

std::vector<uint8_t> TokenBytes(std::initializer_list<int> bytes)
{
    // Takes int values so that the token constants can be listed together with plain numbers; each
    // is cut to one byte, so a larger number has to be split by the caller, low byte first.
    std::vector<uint8_t> token;
    for (int b : bytes)
        token.push_back(uint8_t(b));
    return token;
}

std::vector<uint8_t> NameToken(uint8_t kind, const char* name, int lengthAt)
{
    // Builds a token with a name in it: the kind at 0, the length at lengthAt, the characters and
    // a closing zero. For "DoIt" with the length at 2 that is the kind, 0, 4, the four letters and
    // 0, eight bytes in all. Constants and comments keep their length at 4, behind two more bytes.
    std::vector<uint8_t> token(size_t(lengthAt) + 1 + std::strlen(name) + 1, 0);
    token[0] = kind;
    token[size_t(lengthAt)] = uint8_t(std::strlen(name));
    std::memcpy(token.data() + lengthAt + 1, name, std::strlen(name));
    return token;
}

void CodeBlockSeeds()
{
    // A line with a token of every kind the writers take.
    Handle line = NewCodeBlock();
    double half = 1.5;
    std::vector<uint8_t> real = TokenBytes({TokConstant, 0, kConstantReal, 0});
    // Grows the token to the full buffer size before the number is copied to offset 4, because the
    // four bytes listed above leave no room for its eight.
    real.resize(kTokenBufferSize, 0);
    std::memcpy(real.data() + 4, &half, sizeof half);
    // The tokens need not make a sensible line; one after another they cover the kinds and their
    // layouts. In the date, 5, 1 and the bytes D4 07 stand for 5 January 2004.
    const std::vector<std::vector<uint8_t>> tokens = {
        TokenBytes({TokIf, 0}), TokenBytes({TokOpenParen, 0}), NameToken(TokLocalVar, "count", 2),
        TokenBytes({TokOperator, 0, 11, 0}), TokenBytes({TokCommand, 0, 12, 0}), real,
        NameToken(TokConstant, "text", 4), TokenBytes({TokConstant, 0, kConstantDate, 0, 5, 0, 1, 0, 0xD4, 7}),
        TokenBytes({TokConstant, 0, kConstantLongint, 0, 1, 2, 3, 4}),
        TokenBytes({TokConstant, 0, kConstantTime, 0, 10, 0, 0, 0}),
        TokenBytes({TokConstant, 0, kConstantLong64, 0, 1, 0, 0, 0, 0, 0, 0, 0}),
        TokenBytes({TokField, 0, 2, 0, 1, 0, 2, 0, 1, 0, 3, 0}), NameToken(TokProcessVar, "vTotal", 2),
        NameToken(TokMethodCall, "DoIt", 2), TokenBytes({TokNameOf, 0}), TokenBytes({TokParameter, 0, 0xFF, 0xFF}),
        NameToken(TokPluginCommand, "\x02\x01\x00\x02\x00", 2), NameToken(TokComment, "a comment", 4),
        TokenBytes({TokOpenBrace, 0}), TokenBytes({TokCloseBrace, 0}), NameToken(TokUnknownName, "word", 4),
        TokenBytes({TokDereference, 0}), TokenBytes({TokOpenCharIndex, 0}), TokenBytes({TokCloseCharIndex, 0}),
        NameToken(TokInterprocessVar, "shared", 2), NameToken(TokConstantRef, "\x02\x80\x3E\x01\x00", 2),
        TokenBytes({TokSemicolon, 0}), TokenBytes({TokAssign, 0}), TokenBytes({TokCloseParen, 0}),
    };
    for (const std::vector<uint8_t>& token : tokens) {
        // The token is passed without a length, so the append has to find its end from the kind
        // and the bytes inside. Errors are reported through the global toolbox error, which is
        // read after every token.
        AppendToken(line, token.data());
        Check(LastToolboxError == 0, "appending a token");
    }
    Seed("codeblock", "line.code", HandleBytes(line));
    TbDisposeHandle(line);

    Handle keywords = NewCodeBlock();
    // The keywords that open, divide and close the language's blocks. Such a token is just the
    // kind and a zero byte.
    for (int kind : {TokWhile, TokEndWhile, TokElse, TokEndIf, TokCaseOf, TokCaseBranch, TokEndCase, TokFor,
             TokEndFor, TokRepeat, TokUntil, TokEnd})
        AppendToken(keywords, TokenBytes({kind, 0}).data());
    Seed("codeblock", "keywords.code", HandleBytes(keywords));
    TbDisposeHandle(keywords);

    // A block of the older layout: short and long names, an 18-byte call.
    std::string old(16, '\0');
    // The length of the tokens that follow: 8 + 14 + 18 + 8 + 6 = 54. The four zero bytes at the
    // very end are not counted. A token added here has to be added to this number too.
    old[2] = 54;
    // The literal is split after \x02 because a hex escape takes every hex digit that follows, and
    // the letters a and b are hex digits.
    old += std::string("\x09\x00\x02" "ab\x00\x00\x00", 8);
    old += std::string("\x1A\x00\x08" "abcdefgh\x00\x00\x00", 14);
    old += std::string("\x0B\x00\x03" "run", 6) + std::string(12, '\0');
    old += std::string("\x03\x00\x01\x00\x01\x00\x00\x00", 8);
    old += std::string("\x05\x00\x05\x00\x05\x00", 6);
    old += std::string(4, '\0');
    Seed("codeblock", "old-layout.code", old);

    // A compiled formula block.
    std::string compiled(24, '\0');
    // Sets the same two bytes that hold the length in the old block above to FF FF, so the length
    // reads as -1 and marks the block as compiled.
    compiled[2] = char(0xFF);
    compiled[3] = char(0xFF);
    Seed("codeblock", "compiled.code", compiled);
}

void ValueCellSeeds()
{
    // Has to run before cells are written, since writing and clearing them goes through the
    // services registered here.
    RegisterValueCellServices();
    // Starts a cell from a clean state and gives it a type. The value is set afterwards with the
    // offset that belongs to that type.
    auto cell = [](uint8_t type) {
        ValueCell c;
        ResetCell(&c);
        SetCellType(&c, type);
        return c;
    };
    std::vector<ValueCell> cells;
    ValueCell real = cell(kCellReal);
    SetCellReal(&real, kCellValueOffset, 2.5);
    cells.push_back(real);
    ValueCell longint = cell(kCellLongint);
    SetCellLong(&longint, kCellValueOffset, -7);
    cells.push_back(longint);
    ValueCell date = cell(kCellDate);
    SetCellWord(&date, kCellDateOffset, 29);
    SetCellWord(&date, kCellDateOffset + 2, 2);
    SetCellWord(&date, kCellDateOffset + 4, 2004);
    cells.push_back(date);
    ValueCell time = cell(kCellTime);
    SetCellLong(&time, kCellValueOffset, 3723);
    cells.push_back(time);
    ValueCell boolean = cell(kCellBoolean);
    boolean.bytes[kCellValueOffset] = 1;
    cells.push_back(boolean);
    ValueCell text = cell(kCellText);
    // A text keeps its length and its handle in two places, and the length has to equal the number
    // of bytes in the handle, here 5.
    SetCellWord(&text, kCellTextLengthOffset, 5);
    SetCellHandle(&text, kCellTextHandleOffset, HandleOf("hello"));
    cells.push_back(text);
    ValueCell fixed = cell(kCellFixedString);
    // A fixed string has room for 10 characters and holds 3, stored inside the cell behind a
    // length byte. The literal is split because the letters after \x03 are hex digits and would be
    // taken into the escape.
    SetCellWord(&fixed, kCellFixedCapacityOffset, 10);
    std::memcpy(fixed.bytes + kCellFixedStringOffset, "\x03" "abc", 4);
    cells.push_back(fixed);
    ValueCell picture = cell(kCellPicture);
    // The length of 10 is given because the data contains zeros; without it the string would end
    // at the first of them.
    std::string pictureData("PICT\x00\x01\x00\x02\x00\x00", 10);
    SetCellLong(&picture, kCellDataSizeOffset, int32_t(pictureData.size()));
    SetCellHandle(&picture, kCellDataHandleOffset, HandleOf(pictureData));
    cells.push_back(picture);
    ValueCell longs = cell(kCellLongintArray);
    // The last index is 2, and elements are counted from 0, so the block holds three longints of
    // four bytes, the 12 bytes made here. Each of them reads 0x01010101, the same in both byte
    // orders.
    SetCellLong(&longs, kCellArrayLastOffset, 2);
    SetCellHandle(&longs, kCellArrayBlockOffset, HandleOf(std::string(12, '\x01')));
    cells.push_back(longs);
    for (bool swap : {false, true}) {
        // Each order gets a buffer of its own, told at the start whether to swap. The cells are
        // only read, so the second round writes the same values.
        ByteBuffer buffer;
        BufferInit(&buffer, swap, false);
        for (const ValueCell& c : cells)
            Check(BufferPutTypedValue(&buffer, &c) == 0, "writing a value cell");
        std::string bytes(1, char(swap ? 1 : 0));
        // Copies as many bytes as were used; the handle itself may be larger than that.
        bytes += std::string(*buffer.handle, size_t(buffer.used));
        BufferDispose(&buffer);
        Seed("valuecell", swap ? "swapped.cells" : "host.cells", bytes);
    }
    // Releases the handles that the texts, the picture and the array own. The cells in the list
    // are plain copies that share them with the variables above, so clearing is done once, through
    // the list, after both rounds.
    for (ValueCell& c : cells)
        ClearValue(&c);
}

} // namespace

// --- server search datagrams and the known-servers file ---

void DiscoverySeeds()
{
    // Writes a datagram of the fixed size, so the three seeds made from whole datagrams are
    // equally long and differ in their fields alone.
    auto datagram = [](const SearchDatagram& d) {
        uint8_t bytes[kSearchDatagramSize];
        WriteSearchDatagram(d, bytes);
        return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
    };
    // The three datagrams are a request open to any server, one that names the server it looks
    // for, and a server's announcement with its computer's name. All three use the same published
    // name.
    SearchDatagram any;
    any.published = kDefaultPublishedName;
    Seed("searchdatagram", "request-any", datagram(any));
    SearchDatagram byName;
    byName.byName = true;
    byName.published = kDefaultPublishedName;
    byName.server = "Sales";
    Seed("searchdatagram", "request-by-name", datagram(byName));
    SearchDatagram answer;
    answer.computer = "PC\x8E";
    answer.published = kDefaultPublishedName;
    answer.server = "Sales";
    Seed("searchdatagram", "announcement", datagram(answer));
    // The announcement above cut after 95 bytes, so that it is shorter than a whole datagram.
    Seed("searchdatagram", "short", datagram(answer).substr(0, 95));

    // Frames a peer sends after the greeting.
    auto frame = [](uint8_t kind, int32_t link, int32_t length, const std::string& bytes) {
        // Unlike Frame above, this takes the length apart from the bytes, so that a header can
        // announce another length than what follows.
        uint8_t header[kTcpFrameHeaderSize];
        WriteTcpFrameHeader(header, kind, link, length);
        return std::string(reinterpret_cast<char*>(header), sizeof header) + bytes;
    };
    // A request's header in one frame: two bytes of code and the length 4, highest byte first. The
    // next frame brings exactly those four bytes.
    std::string request("\x00\x01\x00\x00\x00\x04", 6);
    Seed("tcpframes", "open-request", frame(kTcpFrameOpen, 1, 0, "") + frame(kTcpFrameData, 1, 6, request)
            + frame(kTcpFrameData, 1, 4, "abcd") + frame(kTcpFrameClose, 1, 0, ""));
    // Announces 67,108,864 bytes and sends four, so the reader meets a very large length with
    // almost no data behind it.
    Seed("tcpframes", "announced-64mib", frame(kTcpFrameOpen, 1, 0, "")
            + frame(kTcpFrameData, 1, 64 * 1024 * 1024, "abcd"));
    // Eighty links opened one after another with different numbers and never closed.
    std::string opens;
    for (int32_t id = 1; id <= 80; ++id)
        opens += frame(kTcpFrameOpen, id, 0, "");
    Seed("tcpframes", "many-opens", opens);
    Seed("tcpframes", "keep-alive-reconnect", frame(kTcpFrameKeepAliveSent, 0, 600, "")
            + frame(kTcpFrameReconnect, 0, 0x457, ""));

    // Keep-alive and time-out steps: {operation, s32 value big-endian}
    // (0 and 1 a keep-alive of kind 7 or 249, 2 a receive's time-out in
    // seconds, 3 the 'time' option).
    auto step = [](uint8_t operation, uint32_t value) {
        // Five bytes for each step, so a seed is any number of steps in a row: step(3, 60) gives
        // 03 00 00 00 3C.
        const char bytes[] = { char(operation), char(value >> 24), char(value >> 16), char(value >> 8),
            char(value) };
        return std::string(bytes, sizeof bytes);
    };
    // These seeds go to the edges of a signed 32-bit number: the largest value, 0, -1 as
    // 0xFFFFFFFF and the smallest as 0x80000000, mixed with ordinary times such as 30 or 600
    // seconds.
    Seed("keepalive", "longest-tick", step(0, 0x7FFFFFFF) + step(1, 0x7FFFFFFF));
    Seed("keepalive", "lowered-then-raised", step(3, 60) + step(1, 600) + step(0, 1800) + step(1, 1));
    Seed("keepalive", "receive-time-outs", step(2, 0x7FFFFFFF) + step(2, 0) + step(2, 0xFFFFFFFF)
            + step(0, 0x80000000) + step(2, 30));
    Seed("keepalive", "time-option", step(3, 0x7FFFFFFF) + step(3, 0xFFFFFFF0) + step(0, 300));

    // Two empty lines, so a file that names no server. The next seeds hold several ways to write
    // an entry: name and address divided by a tab, and an address with its port in front of the
    // name.
    Seed("serverlist", "new.ini", "\r\n\r\n");
    Seed("serverlist", "known.ini",
        "Sales\tPC1\r\nMain\tbox\r\n127.0.0.1:4567 Main@box\r\nhost,8000 Other@pc\r\n");
    // Edited by hand: a label twice, a line without an address, bare line feeds.
    Seed("serverlist", "hand-edited.ini", "Sales\tPC1\nMain\tbox\nhost, 0080\n 0080\r\n\r\nx\n");
    // A carriage return at the line limit that no line feed follows.
    Seed("serverlist", "cr-at-limit.ini", std::string(78, 'a') + "\rbc\r\n");
}

// --- method code ---

// Method code in both of the target's forms: whole resources (mode byte 0)
// and single chunks behind their 32-bit size (mode 1 host order, 3 other).
void MethodCodeSeeds()
{
    auto put16 = [](std::string& s, int16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
    auto chunk = [&](const std::string& tokens) {
        // A chunk is a 16-byte header with the length of the tokens at offset 2, the tokens, and
        // two zero bytes to end them. A single integer token of 4 bytes makes a chunk of 22.
        std::string c(16, '\0');
        int16_t length = int16_t(tokens.size());
        std::memcpy(&c[2], &length, 2);
        return c + tokens + std::string(2, '\0');
    };
    // The tokens' type comes first. The integer's value, 34 12, is 0x1234 with the low byte first;
    // the text has its length, 3, in front of its letters.
    std::string integerToken("\x01\x00\x34\x12", 4);
    std::string textToken("\x02\x00\x00\x00\x03" "abc", 8);
    // The sign of the count is written into the resource, while the number of chunks is the same
    // for 2 and -2. With 0 the resource has its header words and no chunk.
    for (int16_t count : {int16_t(0), int16_t(2), int16_t(-2)}) {
        std::string resource(1, '\0');
        // Four sizes and the count, each as a 16-bit word in this machine's order.
        for (int16_t v : {int16_t(80), int16_t(40), int16_t(400), int16_t(400), count})
            put16(resource, v);
        for (int i = 0; i < (count < 0 ? -count : count); ++i) {
            // The first chunk is an integer, the second a text. Each is stored behind its own
            // 16-bit size, which counts the whole chunk with its header and its end.
            std::string c = chunk(i == 0 ? integerToken : textToken);
            put16(resource, int16_t(c.size()));
            resource += c;
        }
        Seed("methodcode", ("resource-" + std::to_string(count)).c_str(), resource);
    }
    std::string c = chunk(integerToken + textToken);
    int32_t size = int32_t(c.size());
    Seed("methodcode", "chunk-host", std::string(1, '\1') + std::string(reinterpret_cast<const char*>(&size), 4) + c);
    uint32_t other = __builtin_bswap32(uint32_t(size));
    std::string swapped = c;
    // Turns a host-order chunk into the other order by hand: the length in the header at 2 and 3,
    // and the integer token's value at 18 and 19, right behind the 16-byte header and the token's
    // two first bytes. The text token is made of single bytes and needs no change. A different
    // token in front would need other offsets.
    std::swap(swapped[2], swapped[3]);
    std::swap(swapped[18], swapped[19]);
    Seed("methodcode", "chunk-other", std::string(1, '\3') + std::string(reinterpret_cast<const char*>(&other), 4) + swapped);
}

// Modules in the target's form: a 16-bit length, 'MODK', then 'MAPK'.
void ModuleSeeds()
{
    // The same module is written under two versions, so that the parts of the format that depend
    // on the version both occur.
    for (int16_t version : {int16_t(700), int16_t(769)}) {
        Module module(nullptr, nullptr);
        module.SetVersion(version);
        module.SetNumber(7);
        Check(module.AddObject(FourCC("CCKQ"), 12, 0), "module object");
        Check(module.AddObject(FourCC("FOKQ"), 3, 1), "module object");
        Check(module.AddObject(FourCC("Styl"), 4, 3), "module object");
        module.AddMapEntry({FourCC("PICT"), 5, 1005});
        Handle block = TbNewHandle(0);
        Handle map = TbNewHandle(0);
        Check(module.WriteToHandle(&block, 0) == 0 && module.WriteMapToHandle(map) == 0, "module written");
        // The first part's length goes in front in 16 bits because the map follows it directly;
        // the map itself runs to the end of the seed.
        uint16_t length = uint16_t(TbGetHandleSize(block));
        std::string seed(reinterpret_cast<const char*>(&length), 2);
        seed.append(*block, size_t(length));
        seed.append(*map, size_t(TbGetHandleSize(map)));
        Seed("modules", ("module-" + std::to_string(version)).c_str(), seed);
        TbDisposeHandle(block);
        TbDisposeHandle(map);
    }
}

// Entry filters: a length byte, the filter text, then 16-bit keys.
void EntryFilterSeeds()
{
    auto seed = [](const char* name, const std::string& filter, const std::string& keys) {
        std::string bytes(1, char(filter.size()));
        bytes += filter;
        for (char k : keys) {
            // Goes through uint8_t so that a key above 127 stays positive when it is widened. The
            // letter a becomes 61 00 on a machine that stores the low byte first.
            uint16_t key = uint8_t(k);
            bytes.append(reinterpret_cast<const char*>(&key), 2);
        }
        Seed("entryfilter", name, bytes);
    };
    // The keys include control characters between and after the digits, such as backspace and the
    // arrow keys, so editing is exercised as well as typing.
    seed("phone", "(###) ###-####", "0123456789\b\b\x7f\x1c\x1d\x01\x04");
    seed("upper", "~A##", "a1bc");
    seed("set", "&\"a-f;x\"##!*#", "abxz");
    seed("digits", "&9", "a1b2");
}

// Filtered text edits: a length byte, the filter text, then operations of
// a kind byte (0 key, 1 click, 2 paste) and a 16-bit argument (a paste's
// bytes follow it).
void FilteredTextSeeds()
{
    // One edit. The argument is the key, the position of a click or, for a paste, the number of
    // bytes that follow, and then it has to equal the length of pasted.
    struct Op {
        uint8_t kind;
        uint16_t argument;
        std::string pasted;
    };
    auto seed = [](const char* name, const std::string& filter, const std::vector<Op>& ops) {
        std::string bytes(1, char(filter.size()));
        bytes += filter;
        for (const Op& op : ops) {
            bytes.push_back(char(op.kind));
            bytes.append(reinterpret_cast<const char*>(&op.argument), 2);
            bytes += op.pasted;
        }
        Seed("filteredtext", name, bytes);
    };
    auto key = [](char c) { return Op{0, uint8_t(c), ""}; };
    // Types two digits, clicks at position 4, deletes and pastes five digits, so the paste meets a
    // filter that already holds some text.
    seed("phone", "(###) ###-####", {key('0'), key('1'), {1, 4, ""}, key('\b'), {2, 5, "55512"}, key('\x1d')});
    seed("upper", "~A##", {key('a'), key('1'), key('b'), key('c'), {1, 0, ""}});
    seed("digits", "&9", {key('a'), key('1'), {2, 4, "a1b2"}, key('\x1c'), key('\x7f'), key('\r'), key('\x1e')});
    // No filter at all: the length byte is 0 and the operations follow directly.
    seed("none", "", {key('x'), key('\r'), key('y'), key('\x1e'), key('\x1f'), {1, 1, ""}});
}
namespace {

// The replies a process's table states read, in the order the fuzz target
// asks: a load, a release, a load with relations and its trailer, the
// placeholder's fetch, a push, then the selection.
void TableReplySeeds()
{
    // The structure comes from the code the fuzz target shares, so that the record images packed
    // here fit the definitions the replies are read with.
    std::unique_ptr<VStructure> structure = tablereplies::BuildStructure();
    Check(structure != nullptr, "the table replies' structure");
    if (structure == nullptr)
        return;
    const VTableDef* first = structure->TableDef(1);
    const VTableDef* second = structure->TableDef(2);
    RecordBuffer* record = NewRecordBuffer(first);
    SetRecordFieldValue(first, record, 1, SeedAlpha("Ann"));
    FieldValue link;
    // The same value 7 goes into the first record's second field and into the related record's
    // first one. This is what ties the two records together.
    link.longValue = 7;
    SetRecordFieldValue(first, record, 2, link);
    SetRecordFieldValue(first, record, 3, SeedBlock("notes"));
    const std::string image = PackedImage(first, record);
    // Each record is released as soon as its image is packed; the image is a copy and no longer
    // needs it.
    ReleaseRecordBuffer(first, record);
    RecordBuffer* related = NewRecordBuffer(second);
    SetRecordFieldValue(second, related, 1, link);
    SetRecordFieldValue(second, related, 2, SeedAlpha("seven"));
    const std::string relatedImage = PackedImage(second, related);
    ReleaseRecordBuffer(second, related);

    auto s16 = [](int16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    auto s32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    using tablereplies::NoReply;
    using tablereplies::Reply;
    // A reply to a load is a 16-bit status, 0 for success, and the record's image behind it.
    const std::string load = Reply(s16(0) + image);
    // The status, a 32-bit number and the same image as in the plain load, followed by the trailer
    // of the relations in the same reply.
    const std::string withRelations = Reply(s16(0) + s32(12) + image + s16(2) + s32(0) + s16(0) + s32(1));
    // 64 record numbers of four bytes each, 0 to 63, which make one reply of 256 bytes in the
    // selection below.
    std::string numbers;
    for (int32_t i = 0; i < 64; ++i)
        numbers += s32(i);
    // The replies have to come in the order in which the target asks, because nothing in them says
    // which question they answer. The selection has 70 records, so the block of 64 numbers does
    // not cover it to the end.
    const std::string selection = Reply(s32(70)) + Reply(s32(70) + s32(70) + s32(0) + s32(0) + s32(5))
        + Reply(numbers) + NoReply() + Reply(s32(3) + s32(5)) + Reply(s32(-1) + std::string("\x01k", 2))
        + Reply(s16(1) + s32(0)) + Reply(s32(100)) + s32(1) + s32(70) + s32(1) + s32(9);
    Seed("tablereplies", "load", std::string(1, '\0') + load);
    // NoReply stands for the release between the two loads, which is answered without data.
    // Without it the next reply would be taken for the release's own.
    Seed("tablereplies", "load-with-relations",
        std::string(1, '\0') + load + NoReply() + withRelations + Reply(s16(0) + relatedImage));
    Seed("tablereplies", "selection",
        std::string(1, '\0') + load + NoReply() + withRelations + Reply(s16(0) + relatedImage) + NoReply()
            + selection);
    // Swaps a copy of the image by the byte-order template, so the original stays usable. The
    // status in front is 0 and needs no swapping, as it reads the same in both orders.
    std::string flipped = image;
    // A seed the writer cannot make is left out.
    (void)SwapByTemplate(reinterpret_cast<uint8_t*>(flipped.data()), int32_t(flipped.size()), false);
    Seed("tablereplies", "other-order", std::string(1, '\1') + Reply(s16(0) + flipped));
}

// The replies of the sets' and transactions' target: the selection's bits,
// a server set's node, positions, numbers, highlighted bits, a named
// selection and a validation.
void SetReplySeeds()
{
    auto s16 = [](int16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    auto s32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    using tablereplies::NoReply;
    using tablereplies::Reply;
    // A set's name in its fixed field: a length byte, three letters and zeros up to 81 bytes.
    std::string name81(81, '\0');
    name81[0] = 3;
    name81.replace(1, 3, "Set");
    // A set's node: four numbers, the name with a byte that brings it to 82, and four bytes of
    // bits. Together that is 4 + 4 + 2 + 4 + 82 + 4 = 100 bytes.
    const std::string node = s32(0) + s32(2) + s16(1) + s32(16) + name81 + std::string(1, '\0')
        + std::string("\x55\xAA\0\0", 4);
    // The state of the selection, which the replies below repeat three times, because it is read
    // again after steps that change the selection.
    const std::string states = Reply(s32(16) + s32(4) + s32(0) + s32(0) + s32(1));
    const std::string replies = Reply("") + states + Reply(std::string("\x0F\x00", 2)) + Reply(node)
        + states + Reply(s16(1) + s32(0)) + Reply(s16(1)) + Reply(s32(3)) + Reply(s16(1)) + Reply(s16(1))
        + Reply(s32(1) + s32(2) + s32(9)) + Reply(std::string("\xFF\x01", 2)) + Reply(s16(1) + s32(1))
        + states + Reply(s32(0) + s32(5) + s32(-1));
    // Two bytes come before the replies here. The first is the order and mode byte, the second a
    // further choice for the target; the three seeds vary both.
    Seed("setreplies", "sets", std::string(1, '\0') + std::string(1, '\4') + replies);
    Seed("setreplies", "exclusive-other-order", std::string(1, '\3') + std::string(1, '\0') + replies);
    Seed("setreplies", "errors", std::string(1, '\0') + std::string(1, '\2') + NoReply()
        + std::string("\0\2\0\xA9\x8A", 5) + NoReply());
}

} // namespace

// The language's texts: method lines for the tokenizer (first byte: bit 0
// the table definition, bit 1 keep table 0) and the command syntax tables
// (first byte: 0 a stored 'SYNT' resource, 1 and 2 "List syntax" text).
void LanguageTextSeeds()
{
    Seed("tokenizer", "assignment.txt", std::string("\x00") + "a:=b+1");
    Seed("tokenizer", "fields.txt", std::string("\x01") + "F1:=[T2]F2+F3'S1");
    Seed("tokenizer", "keep-table.txt", std::string("\x03") + "F3'S2:=\"x\"`note");
    Seed("tokenizer", "control.txt", std::string("\x00") + "If(Text length($1)>0)");
    Seed("tokenizer", "literals.txt", std::string("\x00") + "x:=0x1F+@12:30:00@+!01/02/2024!+.5+\"a\\tb\"");
    Seed("tokenizer", "names.txt", std::string("\x00") + "::g:=&&(\"v\")+s[[1]]+${2}+$loc+''k100;3''+''7;2''");
    Seed("tokenizer", "operators.txt",
        std::string("\x00") + "x:=a+b-c*d/e^f<g>h=i#j&k|l<=m>=n+/-o*+p*/q\\r%s^|t~u>>v<<w?+x?-y??z->");
    // The literal is split in two places because a hex escape takes every hex digit after it, and
    // both 1 and b are hex digits. The high bytes are the signs that the Mac's character set has
    // for the language.
    Seed("tokenizer", "mac-signs.txt", std::string("\x00") + "\xD7g:=\xA4(\"v\")+s\xB2" "1\xB3+a\xB1" "b+\xC8p+\xA0\xA0");

    const std::string list = "Sum: Y\nAverage: Y;L'\nNothing\nRepeat: {e}\nChoice: f';(L;R)|A;*'\n";
    Seed("syntaxtables", "list.txt", std::string("\x01") + list);
    Seed("syntaxtables", "grammar.txt", std::string("\x02") + "L<Sum: Y\nR<Average: {L;R};T'\na12<Name: a\n");
    // Reads the list where it lies in memory, without a copy, so the string has to outlive the
    // stream.
    VPtrStream stream(list.data(), static_cast<uint32_t>(list.size()));
    Check(stream.OpenReading() == 0, "opening the syntax list");
    OwnedHandle synt;
    VMakeSYNT builder(&stream);
    // Compiles the list into a resource that the handle owns from then on. The block below runs
    // only if there is one.
    Check(builder.Compile(&synt) == 0, "compiling the syntax list");
    (void)stream.CloseReading();   // a memory stream has nothing to flush
    if (synt) {
        const int32_t size = TbGetHandleSize(synt.Get());
        // Changes the resource from this machine's order to the stored one in place, so the same
        // handle holds the stored form afterwards.
        Check(SyntaxResourceToStored(reinterpret_cast<uint8_t*>(*synt.Get()), size) == 0, "storing the syntax tables");
        Seed("syntaxtables", "stored.synt", std::string("\x00") + HandleBytes(synt.Get()));
    }
}

// The password system: the selector byte, then the bytes the readers take.
void UserSeeds()
{
    UserTablesData tables;
    tables.stamp = 7;
    // One user named Ann in the first list and a new, unnamed user in the second, so both of the
    // two user lists have an entry.
    UserRecord ann = UserRecord::NewRecord();
    unsigned char name[32];
    PString(name, "Ann");
    (void)ann.SetName(name);   // a seed the writer cannot make is left out
    tables.users[0].push_back(ann);
    tables.users[1].push_back(UserRecord::NewRecord());
    GroupDefinition sales;
    PString(sales.name, "Sales");
    sales.owner = 1;
    // Members are users or groups by number. 15001 and 15002 are the first and the second group,
    // so Sales contains Loop and Loop contains Sales. Code that follows the members has to stop at
    // such a circle.
    sales.members = {1, 15002};
    GroupDefinition loop;
    PString(loop.name, "Loop");
    loop.members = {15001};
    tables.groups[0] = {sales, loop};
    // The swap flag is 8 and is joined with the selector, so the tables are read under 0 or 8 and
    // the groups under 1 or 9.
    for (uint8_t swap : {uint8_t(0), uint8_t(8)}) {
        std::vector<uint8_t> bytes(1, uint8_t(0 | swap));
        Check(AppendUserTablesStream(tables, swap != 0, &bytes) == 0, "AppendUserTablesStream");
        Seed("users", swap ? "tables-swapped.bin" : "tables.bin", std::string(bytes.begin(), bytes.end()));
        bytes.assign(1, uint8_t(1 | swap));
        Check(AppendGroupTable(tables.groups[0], swap != 0, &bytes) == 0, "AppendGroupTable");
        Seed("users", swap ? "groups-swapped.bin" : "groups.bin", std::string(bytes.begin(), bytes.end()));
    }
    // The list handed to others holds a name and a number for each group; here one number is
    // positive and one negative.
    std::vector<GroupInfo> list(2);
    PString(list[0].name, "Sales");
    list[0].number = 1;
    PString(list[1].name, "Visitors");
    list[1].number = -1;
    std::vector<uint8_t> bytes(1, 2);
    Check(AppendExternalGroupList(list, false, &bytes) == 0, "AppendExternalGroupList");
    Seed("users", "external-list.bin", std::string(bytes.begin(), bytes.end()));
    bytes.assign(1, 3);
    AppendUserRecord(ann, false, &bytes);
    Seed("users", "record.bin", std::string(bytes.begin(), bytes.end()));
    // An older block: the record count itself, 96-byte records.
    bytes.assign(1, 0);
    // Four bytes for the stamp and a record count of 1 in its plain form. The 96 zero bytes are
    // that one record, and the other counts are 0. With the selector byte the block has 109 bytes.
    AppendS32(3, false, &bytes);
    AppendS16(1, false, &bytes);
    AppendS16(0, false, &bytes);
    bytes.insert(bytes.end(), 96, 0);
    AppendS16(0, false, &bytes);
    AppendS16(0, false, &bytes);
    Seed("users", "tables-old.bin", std::string(bytes.begin(), bytes.end()));
    // The server's own form of the tables, which keeps a hash of the password with each user. The
    // groups are the same two as above.
    ServedUserTables served;
    ServedUser user;
    user.record = ann;
    Check(MakePasswordHash("secret", &user.password), "MakePasswordHash");
    served.users[0].push_back(user);
    served.groups[0] = tables.groups[0];
    bytes.assign(1, 4);
    // The file is written into a buffer of its own and then added behind the selector 4, so the
    // selector is not part of what the writer produces.
    std::vector<uint8_t> file;
    Check(WriteUsersFile(served, &file) == 0, "WriteUsersFile");
    bytes.insert(bytes.end(), file.begin(), file.end());
    Seed("users", "users-file.bin", std::string(bytes.begin(), bytes.end()));
}

// --- plug-in call blocks ---

// The record and set operations of the host entry point on the target's
// one table (Name alpha, Number long integer, Notes text): a record image
// handed back whole and cut short, the image taken, sets by name.
template <typename MakeBlock>
void HostRecordCallSeeds(MakeBlock block)
{
    // Builds the same table that the fuzz target has, so the record image below fits it. The
    // fields are numbered in the order they are added, which makes the subtable Streets field 4.
    StructureDescription description;
    TableDescription table;
    table.name = "Cities";
    const std::pair<const char*, uint8_t> fields[] = { { "Name", kFieldAlpha }, { "Number", kFieldLongInteger },
        { "Notes", kFieldText } };
    for (const auto& [name, type] : fields) {
        FieldDescription field;
        field.name = name;
        field.type = type;
        table.fields.push_back(field);
    }
    FieldDescription streets;
    streets.name = "Streets";
    streets.type = kFieldSubtable;
    for (const auto& [name, type] : { std::pair<const char*, uint8_t>{ "Street", kFieldAlpha }, { "Houses", kFieldLongInteger } }) {
        FieldDescription field;
        field.name = name;
        field.type = type;
        streets.subtableFields.push_back(field);
    }
    table.fields.push_back(streets);
    description.tables.push_back(table);
    std::vector<StructureResource> resources;
    std::string error;
    Check(BuildStructureResources(description, false, &resources, &error) == 0, "the host call structure");
    BuiltStructureSource source(resources);
    std::unique_ptr<VStructure> structure;
    Check(VStructure::Load(source, &structure) == 0, "loading the host call structure");
    // Without the structure there is no definition to pack a record by, so the seeds of this
    // function are left out. The checks above have counted the failure.
    if (structure == nullptr)
        return;
    const VTableDef* cities = structure->TableDef(1);
    RecordBuffer* record = NewRecordBuffer(cities);
    SetRecordFieldValue(cities, record, 1, SeedAlpha("Plugville"));
    FieldValue number;
    number.longValue = 77;
    SetRecordFieldValue(cities, record, 2, number);
    SetRecordFieldValue(cities, record, 3, SeedBlock("notes of the city"));
    const std::string image = PackedImage(cities, record);
    ReleaseRecordBuffer(cities, record);
    // Selector indexes in the target's table: 39 takes the image (26), 40
    // hands one back (27), 41 and 42 copy and use a set (28, 29), 44 makes
    // an empty set (75).
    auto withTable = [&](uint8_t index, uint8_t flags, const std::string& name, const std::string& rest) {
        // The three bytes in front of the block are the selector's index, its sign, which is 0
        // here, and the flags.
        std::string bytes{ char(index), '\0', char(flags) };
        // Uses the caller's function to fill the block and then sets the table number at the
        // member's own offset, so the bytes stay right if the block's layout changes.
        std::string b = block(0, 0, 0, name);
        const int16_t tableNumber = 1;
        std::memcpy(&b[offsetof(HostParamBlock, table)], &tableNumber, sizeof tableNumber);
        return bytes + b + rest;
    };
    Seed("hostcalls", "record-image-back", withTable(40, 2, "", image));
    // The first half of the image, so that the record ends in the middle of its fields.
    Seed("hostcalls", "record-image-cut", withTable(40, 2, "", image.substr(0, image.size() / 2)));
    // Replaces the first two bytes of the image with 00 01 and leaves the rest, so the leading
    // word is in the other order and the fields behind it are not.
    Seed("hostcalls", "record-image-other-order", withTable(40, 2, "", std::string("\x00\x01", 2) + image.substr(2)));
    Seed("hostcalls", "record-image-take", withTable(39, 0, "", ""));
    Seed("hostcalls", "set-of-selection", withTable(41, 0, "$plugAll", ""));
    Seed("hostcalls", "set-used", withTable(42, 0, "$plugAll", ""));
    Seed("hostcalls", "set-empty", withTable(44, 0, "$plugOne", ""));
    // The structure calls on the subtable field (4) and on its field list
    // (table 0, the true list given by flag 8), and on a forged address.
    auto onField = [&](uint8_t index, uint8_t flags, int16_t tableNumber, int16_t fieldNumber) {
        // The same three leading bytes, but with both a table and a field number in the block and
        // nothing behind it.
        std::string bytes{ char(index), '\0', char(flags) };
        std::string b = block(0, 0, 0, "");
        std::memcpy(&b[offsetof(HostParamBlock, table)], &tableNumber, sizeof tableNumber);
        std::memcpy(&b[offsetof(HostParamBlock, field)], &fieldNumber, sizeof fieldNumber);
        return bytes + b;
    };
    Seed("hostcalls", "subtable-field-list", onField(59, 0, 1, 4));
    Seed("hostcalls", "field-list-count", onField(58, 8, 0, 0));
    Seed("hostcalls", "field-list-field", onField(59, 8, 0, 2));
    Seed("hostcalls", "field-list-relation", onField(60, 8, 0, 1));
    Seed("hostcalls", "field-list-words", onField(61, 8, 0, 3));
    Seed("hostcalls", "field-list-forged", onField(59, 1, 0, 1));
}


// Call blocks of the host entry point: the selector's index in the
// target's table and its sign, what the address fields hold, then the
// block's bytes as a plug-in fills them.
void HostCallSeeds()
{
    auto block = [](int32_t param1, int32_t param2, int32_t param4, const std::string& name) {
        // The block starts as zeros, so the fields not set here, such as the addresses, are 0 in
        // the seed and are filled in by the target.
        HostParamBlock b{};
        b.param1 = param1;
        b.param2 = param2;
        b.param4 = param4;
        // The name's length has one byte, so a longer name is cut at 255 and the copy takes no
        // more than that.
        b.name[0] = uint8_t(std::min<size_t>(name.size(), 255));
        std::memcpy(b.name + 1, name.data(), b.name[0]);
        // A number as text behind its length byte. It is the same in each of the blocks, so a call
        // that reads this field finds something it can convert.
        b.shortText[0] = 3;
        std::memcpy(b.shortText + 1, "1.5", 3);
        return std::string(reinterpret_cast<const char*>(&b), sizeof b);
    };
    // One call: the index of the selector in the target's table, the flags that say what the
    // address fields hold, three parameters and the name.
    struct HostSeed {
        const char* name;
        uint8_t selectorIndex;
        uint8_t flags;
        int32_t param1;
        int32_t param2;
        int32_t param4;
        const char* text;
    };
    // Some flags carry a number in their upper five bits, written as a shift by 3: 2 | (30 << 3)
    // is 242 and 2 | (16 << 3) is 130. Such a number can be at most 31, or it would not fit into
    // the byte.
    const HostSeed seeds[] = {
        { "value-to-text", 4, 0, 1, 0, 0, "" },
        { "text-to-time", 5, 0, 11, 0, 0, "" },
        { "kind-code", 9, 0, 0, 0, 0, "" },
        { "convert-buffers", 29, 5, 1, 1, 0, "" },
        { "convert-handle", 29, 2 | (30 << 3), 0, 0, 0, "" },
        { "convert-new-handle", 29, 4, 5, 0, 100, "" },
        { "handle-new", 30, 0, 1, 64, 0, "" },
        { "handle-not-a-handle", 30, 1, 4, 0, 0, "" },
        { "handle-resize", 30, 2 | (16 << 3), 3, 2048, 0, "" },
        { "dialog-slot", 14, 0, 7, 0, 0, "" },
        { "same-variable", 33, 0, 0, 0, 0, "vName" },
        { "pointer-records", 33, 5, 0, 0, 0, "" },
        { "semaphore", 34, 0, 0, 0, 0, "$lock" },
        { "unknown", 38, 0, 0, 0, 0, "" },
    };
    for (const HostSeed& s : seeds) {
        std::string bytes{ char(s.selectorIndex), '\0', char(s.flags) };
        bytes += block(s.param1, s.param2, s.param4, s.text);
        // The plug-in's buffer: a length-prefixed Mac text, zero-terminated
        // too, then a step count byte where a pointer record keeps it.
        std::string buffer(512, '\0');
        // The length 5 counts the zero after the four letters, so the same bytes can be read as a
        // counted text and as one that ends at a zero.
        buffer[0] = 5;
        std::memcpy(&buffer[1], "caf\x8E\0", 5);
        buffer[6] = 300 & 0xFF;
        bytes += buffer;
        Seed("hostcalls", s.name, bytes);
    }
    // Passes on the function that fills a block, so the record calls use the same layout as the
    // calls above.
    HostRecordCallSeeds(block);
}

// --- plug-in resources ---

// A plug-in's command items, theme resources and the structure's plug-in
// reference list, each behind the byte that chooses its reader.
void PluginSeeds()
{
    // The seeds are named by the length of the item, so two items of the same length would replace
    // each other. These have 18, 7, 10, 9 and 5 characters. The last one breaks off inside its
    // parameter list.
    for (const char* item : {"MyCommand(&L;&T):L", "%Hidden", "_Menu Item", "Odd(&Q):W", "Cut(&"}) {
        Seed("plugins", (std::string("item-") + std::to_string(std::strlen(item))).c_str(),
            std::string(1, '\0') + item);
    }
    // A command with 26 parameters, more than the others have. The closing parenthesis comes right
    // after the last semicolon.
    std::string many = "Many(";
    for (int i = 0; i < 26; ++i)
        many += "&L;";
    Seed("plugins", "item-many", std::string(1, '\0') + many + ")");
    const std::string fon("\x01\x02\x00\x01\x03", 5);
    const std::string thm = std::string("\x00\x02", 2) + "\x03One\x03Two";
    // The first resource has its length in front, 5, because the second follows it directly. The
    // second starts with a count of 2, high byte first, and two names.
    Seed("plugins", "themes", std::string(1, '\1') + char(fon.size()) + fon + thm);
    // The same first resource, but the count of the second is FF FF, which is -1 as a signed
    // number, with no names behind it.
    Seed("plugins", "themes-negative", std::string(1, '\1') + char(fon.size()) + fon + std::string("\xFF\xFF", 2));
    std::string references = std::string(1, '\2') + std::string("\x00\x02", 2);
    // Each reference is a name in a field of 64 bytes, filled with zeros. The second literal is
    // split because the A after \x06 would be taken as a hex digit.
    for (const char* name : {"\x0bTest Plugin", "\x06" "Absent"}) {
        std::string entry(name, size_t(name[0]) + 1);
        entry.resize(64, '\0');
        references += entry;
    }
    Seed("plugins", "references", references);
    // The selector, the count and 37 bytes of the first entry. The count still says two.
    Seed("plugins", "references-short", references.substr(0, 40));
    // Three names behind a count with the high byte first; the one in the middle is empty and
    // takes a single zero byte. The cut seed loses the last two letters.
    std::string list = std::string("\x00\x03", 2);
    for (const char* item : {"First", "", "Last"})
        list += char(std::strlen(item)) + std::string(item);
    Seed("plugins", "command-list", std::string(1, '\3') + list);
    Seed("plugins", "command-list-cut", std::string(1, '\3') + list.substr(0, list.size() - 2));
}

// --- stored expression objects of the engine bridge ---

void EngineObjectSeeds()
{
    for (int16_t order : { int16_t(1), int16_t(2) }) {
        Handle h = nullptr;
        {
            VHandleStream stream(&h);
            (void)stream.OpenWriting();   // a seed the writer cannot make is left out
            stream.SetByteOrder(order, kStreamOrderHost);
            // The object starts with the type letters that name its layout. The order of the puts
            // is the layout, so a value moved here is read as another one.
            stream.PutLong(int32_t(FourCC("5OBJ")));
            stream.PutWord(1);
            stream.PutWord(2);
            stream.PutByte(3);
            stream.PutByte(4);
            VStr<255> format;
            format.FromMacCString("yes;no");
            Check(format.WriteToStream(stream, 0) == kStreamNoErr, "writing a display format");
            // The length of the data comes before the data; both have to say 4.
            stream.PutLong(4);
            stream.PutData("\x01\x02\x03\x04", 4);
            Check(stream.GetError() == kStreamNoErr, "writing an expression object");
            (void)stream.CloseWriting(true);   // a seed the writer cannot make is left out
        }
        std::string bytes = std::string(1, char(order == 1 ? 1 : 0)) + HandleBytes(h);
        TbDisposeHandle(h);
        Seed("engineobject", order == 1 ? "big.5obj" : "little.5obj", bytes);
    }
    Handle h = nullptr;
    {
        VHandleStream stream(&h);
        (void)stream.OpenWriting();   // a seed the writer cannot make is left out
        stream.SetByteOrder(1, kStreamOrderHost);
        stream.PutLong(int32_t(FourCC("4OBJ")));
        stream.PutWord(0);
        stream.PutWord(0);
        // The older layout has three words here, where the newer one has two words and two bytes.
        // Its format is empty and its data has the length 0, so nothing follows that number.
        stream.PutWord(105);
        VStr<255> format;
        Check(format.WriteToStream(stream, 0) == kStreamNoErr, "writing an empty display format");
        stream.PutLong(0);
        (void)stream.CloseWriting(true);   // a seed the writer cannot make is left out
    }
    // Written big-endian, so the first byte is 1, as in the seeds above.
    Seed("engineobject", "old.4obj", std::string(1, char(1)) + HandleBytes(h));
    TbDisposeHandle(h);
}

// List-row prefetch replies: the layout (fields, tables, rows, byte order),
// then a reply of one row of every value type and the trailer, in both
// byte orders, and one cut short.
void PrefetchReplySeeds()
{
    auto reply = [](bool other) {
        // Copies a value and turns its bytes round if it depends on the byte order and the other
        // order is wanted. Raw data, such as texts, is added without it.
        auto put = [other](std::string* out, const void* p, size_t n, bool ordered) {
            const auto* b = static_cast<const char*>(p);
            for (size_t i = 0; i < n; ++i)
                out->push_back(ordered && other ? b[n - 1 - i] : b[i]);
        };
        // The layout says 11 fields, 2 tables and 1 row, then the byte order. The 11 type codes
        // follow at once, and their number has to match the first byte.
        std::string bytes = { 11, 2, 1, char(other ? 1 : 0) };
        const char types[] = { 0, 1, 2, 10, 30, 4, 6, 8, 9, 11, 25 };
        bytes.append(types, sizeof types);
        // One record number for each of the two tables. The second is -1, so that table has no
        // record in the row.
        const int32_t records[] = { 5, -1 };
        for (int32_t r : records)
            put(&bytes, &r, 4, true);
        // From here on the values stand in the order of the type codes, with nothing between them.
        // Texts and blocks have a 32-bit length in front, so a value left out or added would shift
        // everything behind it.
        bytes += std::string("\x03Ann", 4);
        const double real = 2.5;
        put(&bytes, &real, 8, true);
        const int32_t four = 4;
        put(&bytes, &four, 4, true);
        bytes += "text";
        const int32_t twelve = 12;
        put(&bytes, &twelve, 4, true);
        // Exactly the 12 bytes announced by the length before them. They are a block with an inner
        // order of its own and are therefore not turned round.
        bytes += std::string("\x00\x0c\x00\x01\x00\x02\x00\x03\x00\x04\x11\xff", 12);
        const int32_t zero = 0;
        put(&bytes, &zero, 4, true);
        const int16_t date[3] = { 14, 12, 2026 };
        put(&bytes, date, 6, true);
        bytes.push_back(1);
        const int16_t word = -7;
        put(&bytes, &word, 2, true);
        const int32_t longs[] = { 123456, 3600 };
        for (int32_t l : longs)
            put(&bytes, &l, 4, true);
        const int64_t big = 0x0102030405060708LL;
        put(&bytes, &big, 8, true);
        // The row is over and the trailer begins: a table number, three numbers about that table,
        // and a table number of 0 that ends the list.
        const int16_t table = 1;
        put(&bytes, &table, 2, true);
        const int32_t info[] = { 70, 70, 9 };
        for (int32_t v : info)
            put(&bytes, &v, 4, true);
        const int16_t end = 0;
        put(&bytes, &end, 2, true);
        return bytes;
    };
    Seed("prefetchreply", "every-type", reply(false));
    Seed("prefetchreply", "every-type-other-order", reply(true));
    std::string cut = reply(false);
    // The trailer has 2 + 12 + 2 = 16 bytes, so cutting off nine leaves its table number, one
    // whole number and one byte of the next.
    cut.resize(cut.size() - 9);
    Seed("prefetchreply", "cut", cut);
}

// Form descriptions as the structure tool writes them, and font lists,
// each behind the byte that chooses the reader.
void FormSeeds()
{
    // One form with objects of many kinds and options, among them groups inside groups, and a
    // second form with an empty page. The table and its forms are declared first, because the
    // layouts refer to them by name.
    const std::string text = "table T\n field A alpha\n form F\n form G\nend\n"
        "choice-list L a b..d\n"
        "help-tip H \"A <[T]A> hint\"\n"
        "form-layout T F\n font 3 Geneva\n page\n  text 1 2 3 4 \":12,3\" font 3 size 12 rows highlighted\n"
        "  field 5 6 7 8 A entry code 4 title Name filter &9## resize 10 choices L required L maximum 12.5 minimum date 2020-01-31\n"
        "  field 5 6 7 8 A excluded L maximum time 12:30:00 tip H drag drop default Fre#xsh\n  line 9 9 9 40 line 1 2\n"
        "  oval 30 40 10 20 rows others\n  active 1 1 14 60 vDef 0 default \"#D\" format x rows highlighted\n"
        "  object-group\n   active 1 1 14 60 r1 radio size 9 resize 5\n   active 20 1 40 60 r2 radio size 12\n"
        "   object-group\n    group-box 0 0 50 50 Box\n   end\n  end\n end\n page\n"
        "  picture 0 0 10 10 00010203 rows others\n  subform 0 0 10 10 Sub rows highlighted\n  matrix 0 0 5 5 colors 1 2\n end\nend\n"
        "form-layout T G\n page\n end\nend\n";
    StructureDescription description;
    std::vector<StructureResource> resources;
    std::string error;
    Check(ParseStructureText(text, &description, &error) == 0, "form structure");
    // Layouts are built against the description parsed in the line before, which supplies the
    // numbers of the tables, fields and forms.
    Check(ParseFormsText(text, description, &resources, &error) == 0, "form layouts");
    // The forms and their font lists (the choice list is another reader's).
    auto isForm = [](const StructureResource& r) {
        // Lets form descriptions and font lists through. The texts above also produce other
        // resources, which this target has no reader for.
        return r.type == kFormDescriptionType || r.type == kFormFontListType;
    };
    for (const StructureResource& r : resources) {
        if (!isForm(r))
            continue;
        std::string bytes(reinterpret_cast<const char*>(r.data.data()), r.data.size());
        std::string name = (r.type == kFormDescriptionType ? "form-" : "fonts-") + std::to_string(r.id);
        // The first byte chooses the reader: 0 for a description, 1 for a font list. The
        // resource's id keeps the names of the two forms apart.
        Seed("forms", name.c_str(), std::string(1, r.type == kFormDescriptionType ? '\0' : '\1') + bytes);
        if (r.type == kFormDescriptionType) {
            // The same description again for two more readers, which take the groups (2) and the
            // fonts (4) out of it.
            Seed("forms", (name + "-groups").c_str(), std::string(1, '\2') + bytes);
            Seed("forms", (name + "-fonts").c_str(), std::string(1, '\4') + bytes);
        }
    }
    // The same, as a server of the other byte order keeps them.
    std::vector<StructureResource> other;
    Check(ParseFormsText(text, description, &other, &error, /*otherOrder=*/true) == 0, "other-order form layouts");
    for (const StructureResource& r : other) {
        if (!isForm(r))
            continue;
        std::string bytes(reinterpret_cast<const char*>(r.data.data()), r.data.size());
        std::string name = (r.type == kFormDescriptionType ? "other-order-form-" : "other-order-fonts-")
            + std::to_string(r.id);
        // The escapes are octal: \10 is 8 and \11 is 9, which are the selectors 0 and 1 with 8
        // added for the other byte order.
        Seed("forms", name.c_str(), std::string(1, r.type == kFormDescriptionType ? '\10' : '\11') + bytes);
    }
    // A list box between other objects: its record holds the list box
    // object's chunk file, which the form runtime reads when it draws it.
    const std::string listBox = "table T\n field A alpha\n form F\nend\n"
        "form-layout T F\n page\n  text 1 2 3 4 Title\n"
        "  list-box 8 8 100 150 aSel drag rows others drop aA 60 A vSort aB 40 B - show=checkbox aC 40 C - show=dropdown true=Y false=N\n"
        "  oval 30 40 10 20\n end\nend\n";
    StructureDescription listDescription;
    std::vector<StructureResource> listForms;
    Check(ParseStructureText(listBox, &listDescription, &error) == 0, "list box structure");
    Check(ParseFormsText(listBox, listDescription, &listForms, &error) == 0, "list box layout");
    // The text has one form, so a single description passes the test and the fixed seed name is
    // used once. The same bytes serve two targets, under different first bytes.
    for (const StructureResource& r : listForms) {
        if (r.type != kFormDescriptionType)
            continue;
        std::string bytes(reinterpret_cast<const char*>(r.data.data()), r.data.size());
        Seed("forms", "list-box", std::string(1, '\0') + bytes);
        Seed("formdrawing", "list-box", std::string(1, '\x21') + bytes);
    }
}

// Subforms: a mode byte, the list lines (footer, header, detail, break), a
// subform's stored block and its list form's description, as the structure
// tool writes them.
void SubformSeeds()
{
    // An input form with a subform that shows a subtable's rows, and the list form that draws
    // those rows. Both are needed, since the seed joins the subform's block from one with the
    // description of the other.
    const std::string text = "table Orders\n field Total real\n subtable Lines\n  field Item alpha\n"
        "  form Rows list-lines 16 32\n end\n form Input\nend\n"
        "form-layout Orders Input\n page\n"
        "  subform 10 10 100 190 Rows subtable Lines enterable deletable border 1 double-click 12 14 highlight 1\n"
        " end\nend\n"
        "form-layout Orders.Lines Rows\n font 3 Geneva\n page\n  text 0 0 14 60 Item font 3 size 12\n"
        "  field 16 0 32 100 Item font 3 size 12\n  line 40 0 40 100 line 1 1\n end\nend\n";
    StructureDescription description;
    std::vector<StructureResource> resources;
    std::string error;
    Check(ParseStructureText(text, &description, &error) == 0, "subform structure");
    Check(ParseFormsText(text, description, &resources, &error) == 0, "subform layouts");
    // Stay empty until the loop finds the matching descriptions; the check after it reports either
    // one missing.
    std::string block;
    std::string listForm;
    for (const StructureResource& r : resources) {
        if (r.type != kFormDescriptionType)
            continue;
        const std::string bytes(reinterpret_cast<const char*>(r.data.data()), r.data.size());
        // The input form: version, page count, then the subform's kind
        // bytes and its block.
        if (r.id == 101 && bytes.size() >= 6 + size_t(kSubformBlockSize))
            block = bytes.substr(6, size_t(kSubformBlockSize));
        else if (r.id == kFirstSubtableFormId)
            listForm = bytes;
    }
    Check(block.size() == size_t(kSubformBlockSize) && !listForm.empty(), "subform descriptions");
    // Writes the four line positions as 16-bit numbers in this machine's order. The parameters are
    // footer, header, detail and break, which is not their order on the page.
    const auto lines = [](int16_t footer, int16_t header, int16_t detail, int16_t breakLine) {
        std::string out;
        for (int16_t v : {footer, header, detail, breakLine})
            out.append(reinterpret_cast<const char*>(&v), 2);
        return out;
    };
    // Mode byte, lines, block and list form follow each other without lengths. The lines have 8
    // bytes and the block has its fixed size, so the target can tell the parts apart.
    Seed("subforms", "rows", std::string(1, '\x25') + lines(32, 16, 32, 32) + block + listForm);
    Seed("subforms", "footer", std::string(1, '\x91') + lines(20, 16, 32, 40) + block + listForm);
    Seed("subforms", "no-rows", std::string(1, '\x03') + lines(0, 16, 16, 16) + block + listForm);
    // The block ends after 20 bytes and there is no list form, so the input stops before the fixed
    // size is reached.
    Seed("subforms", "short-block", std::string(1, '\x00') + lines(32, 16, 32, 32) + block.substr(0, 20));
}

// The database opening's structure resources and a description's methods.
void DatabaseResourceSeeds()
{
    // Starts with the selector 0, and the entries are added behind it.
    std::vector<uint8_t> table(1, 0);
    for (const char* name : {"On Startup", "Welcome"}) {
        std::vector<uint8_t> entry(size_t(kMethodEntryBytes), 0);
        entry[0] = uint8_t(std::strlen(name));
        std::memcpy(entry.data() + 1, name, entry[0]);
        // Taken before the entry is added, so it is 1 for the first entry and 1 plus the size of
        // an entry for the second, cut to one byte. The two methods therefore get different
        // numbers.
        entry[32] = uint8_t(table.size());
        table.insert(table.end(), entry.begin(), entry.end());
    }
    Seed("databaseresources", "methods.bin", std::string(table.begin(), table.end()));
    // A count of 2 and then the two entries, 128 and -1.
    const int16_t bars[3] = {2, 128, -1};
    Seed("databaseresources", "menubars.bin",
        std::string(1, '\1') + std::string(reinterpret_cast<const char*>(bars), sizeof bars));
    std::vector<StructureResource> resources;
    StructureDescription description;
    std::string error;
    Check(ParseStructureText("table A\n field Key longint\nend\ntable B\n field Ref longint -> A.Key\nend\n",
              &description, &error) == 0, "ParseStructureText");
    Check(BuildStructureResources(description, false, &resources, &error) == 0, "BuildStructureResources");
    // The selector 2, then each table definition behind its 16-bit length. Resources of other
    // types are skipped.
    std::string definitions(1, '\2');
    for (const StructureResource& r : resources) {
        if (r.type != kTableDefinitionType)
            continue;
        const uint16_t n = uint16_t(r.data.size());
        definitions.append(reinterpret_cast<const char*>(&n), 2);
        definitions.append(r.data.begin(), r.data.end());
    }
    Seed("databaseresources", "definitions.bin", definitions);
    // The first character is the selector 3, and the text follows in the same literal. The text
    // goes through the parser for methods and access, so it is laid out as a user would type it.
    Seed("databaseresources", "methods.txt",
        "\3table T\n field F alpha\nend\naccess T Managers\nmethod \"On Startup\"\n  v:=1\n  If(v=1)\n"
        "  End if\nend method\n");
    Seed("databaseresources", "web-settings.txt",
        "\3method \"Web opening\"\nend method\ndatabase-method 6 \"Web opening\"\nweb-setting wcgi 0\n"
        "web-setting wprs -2147483648\n");
}

// kqserver's selections through relations: relate, join, a query with a
// string array on People.Name, and the request before a client-side sort.
void RelationSeeds()
{
    auto request = [](int16_t code, const std::string& payload) {
        // The layout of a request as in the server's other seeds: code, length, payload.
        std::string bytes(6, '\0');
        int32_t length = int32_t(payload.size());
        std::memcpy(bytes.data(), &code, 2);
        std::memcpy(bytes.data() + 2, &length, 4);
        return bytes + payload;
    };
    auto s16 = [](int16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    auto s32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    std::string relate(40, '\0');
    // A 3 at the start and the words 1 at offsets 2 and 4. replace puts two bytes in place of two,
    // so the block keeps its 40 bytes.
    relate[0] = 3;
    relate.replace(2, 2, s16(1));
    relate.replace(4, 2, s16(1));
    std::string reference(16, '\0');
    // The two numbers stand at the odd offsets 1 and 3, behind a single leading byte, so they can
    // only be copied byte by byte.
    reference.replace(1, 2, s16(1));
    reference.replace(3, 2, s16(1));
    // An array of fixed strings: type byte, count, a number that is 0, the width 4, and the
    // elements at that width. Element 0 is stored too, so a count of 2 has three elements: empty,
    // "A" and "BC".
    const std::string strings = std::string(1, '\x15') + s32(2) + s32(0) + s16(4) + std::string(4, '\0')
        + std::string("\1A\0\0", 4) + std::string("\2BC\0", 4);
    // The same for longints: a count of 1 is followed by element 0 and then the value 7.
    // People.Name is a text field, so this array does not have the field's type.
    const std::string longs = std::string(1, '\x10') + s32(1) + s32(0) + s32(0) + s32(7);
    // Selects the records first, so that the relation has a selection to start from.
    std::string requests = request(req_selectall, s16(1)) + request(req_selret, relate)
        + request(req_join, s16(1) + s16(2)) + request(req_QueryWithArray, reference + strings)
        + request(req_QueryWithArray, reference + longs) + request(req_ficselverstabfic, s16(1));
    Seed("serverrequests", "relations", std::string(1, '\0') + requests);
    Seed("serverrequests", "relations-other-order", std::string(1, '\1') + requests);
}

// Entered texts of a related field: a flags byte (bit 0 non-Roman, bit 1
// "*" as the wildcard), a width byte (4-pixel units), the text.
void RelatedEntrySeeds()
{
    auto seed = [](const char* name, uint8_t flags, uint8_t width, const std::string& text) {
        // The width counts units of four pixels: 30 is 120 pixels, 5 is 20, and the largest, 255,
        // is 1,020.
        std::string bytes;
        bytes += char(flags);
        bytes += char(width);
        bytes += text;
        Seed("relatedentry", name, bytes);
    };
    seed("prefix", 0, 30, "abc");
    seed("wildcard", 0, 30, "abc@");
    seed("cut", 0, 5, "Helsinki");
    // The flags 3 set both bits, so here the star is the wildcard and not the at sign of the seed
    // named wildcard.
    seed("nonroman", 3, 10, "ab*");
    seed("full", 0, 255, std::string(80, 'a'));
    seed("long", 0, 255, std::string(255, 'w'));
}

// Typed entries: a type selector (index into the target's types), a flags
// byte (1 quiet, 2 required list, 4 excluded list, bits 3-4 and 5-6 the
// maximum and minimum kinds, 0x80 the filter), a field length, the text.
// Numbers typed into the print dialogs.
void PrintDialogSeeds()
{
    // These seeds have no selector byte; the whole input is the typed text. The numbers lie on
    // both sides of what a signed 32-bit number can hold: 2147483647 fits and 2147483648 does not.
    for (const auto& [name, text] : {std::pair{"copies", "3"}, std::pair{"negative", "-1"}, std::pair{"plus", "+100"},
             std::pair{"largest", "2147483647"}, std::pair{"too-large", "2147483648"}, std::pair{"letters", "12a"},
             std::pair{"empty", ""}, std::pair{"smallest", "-2147483648"}})
        Seed("printdialog", name, text);
}

void EntryTextSeeds()
{
    auto seed = [](const char* name, uint8_t type, uint8_t flags, uint8_t length, const std::string& text) {
        // Three bytes come before the text: the type, the flags and the field's length, which is 0
        // for the types that have none.
        std::string bytes;
        bytes += char(type);
        bytes += char(flags);
        bytes += char(length);
        bytes += text;
        Seed("entrytext", name, bytes);
    };
    // The flag 4 asks for the list of excluded values, and the text looks like a range from that
    // list.
    seed("alpha-excluded", 0, 0x04, 80, "b..d");
    seed("real-range", 1, 0x02, 0, "15.5");
    seed("real-maximum", 1, 0x08, 0, "100.0001");
    seed("real-nan", 1, 0, 0, "NaN");
    seed("date-invalid", 3, 0, 0, "31/02/2020");
    // 0x52 is 0101 0010 in binary: the required list (2), kind 2 for the maximum in bits 3 and 4,
    // and kind 2 for the minimum in bits 5 and 6.
    seed("date-limits", 3, 0x52, 0, "06/15/2020");
    seed("integer-overflow", 6, 0, 0, "40000");
    seed("longint-filter", 7, 0x80, 0, "(021) 123-4567");
    // 0x7A sets the required list as well, with kind 3 for both the maximum and the minimum, the
    // highest that two bits can hold.
    seed("time-range", 8, 0x7a, 0, "09:15:00");
    // Eight letters for a field of five, so the text is longer than the field's length.
    seed("fixed-string", 9, 0x02, 5, "abcdefgh");
    seed("int64", 10, 0x28, 0, "-2147483648");
    seed("boolean", 5, 0, 0, "True");
}

// Structure texts: the sample application's, the tests' (the order book
// with its checks among them), one with every field flag and option, and
// faulty ones.
void StructureTextSeeds()
{
    const std::string root = KQ_SOURCE_DIR;
    // These files are taken from the source tree, so they change along with the samples and tests.
    // A path that cannot be read gives an empty text, as ReadWhole describes.
    Seed("structuretext", "sample", ReadWhole(root + "/samples/sample.structure"));
    Seed("structuretext", "sample-checks", ReadWhole(root + "/app/kqclient/tests/data/sample-checks.structure"));
    // A subtable with forms of its own, one of them shown as a subform in the input form. The
    // second subform has no form of its own, which the dash stands for, and names a table instead.
    Seed("structuretext", "subtable-forms",
        "table Orders\n field Total real\n subtable Lines\n  field Item alpha\n  form Entry method 1\n"
        "  form Rows list-lines 16 32\n end\n form Input\nend\n"
        "form-layout Orders Input\n page\n  subform 10 10 100 190 Rows subtable Lines enterable deletable"
        " vertical-bar highlight 1 border 1 double-click 12 14\n  subform 0 0 5 5 - table Orders\n end\nend\n"
        "form-layout Orders.Lines Rows\n page\n  field 16 0 32 100 Item\n end\nend\n");
    Seed("structuretext", "test-sample", ReadWhole(root + "/server/tests/data/sample.structure"));
    Seed("structuretext", "users", ReadWhole(root + "/structure/tests/data/users.structure"));
    // Puts the field options into one text, with names in quotes, a relation with all its options
    // and a subtable inside a subtable. The table Towns comes first and is the target of that
    // relation.
    Seed("structuretext", "every-option",
        "table Towns\n"
        "  field Code alpha indexed marked length 20 non-enterable read-only\n"
        "  field Name alpha marked mandatory\n  field Hidden alpha marked not-searched invisible\n"
        "end\n"
        "table \"Town people\" invisible\n"
        "  field Town alpha -> Towns.Code auto-many auto-one wildcard check-exists fill-on-create display Name\n"
        "  subtable Visits invisible\n    field Day date mandatory\n    subtable Notes\n"
        "      field Line text\n    end\n  end\n  form Input\n"
        "end\n");
    Seed("structuretext", "faulty-length", "table T\n field X alpha length 81\nend\n");
    // resize 16 is one above the 15 used by the list in the next seed.
    Seed("structuretext", "faulty-resize",
        "table T\n field X alpha\n form F\nend\nform-layout T F\n page\n  field 1 1 9 9 X resize 16\n end\nend\n");
    Seed("structuretext", "hier-list",
        "table T\n field X alpha\n form F\nend\nform-layout T F\n page\n"
        "  hier-list 8 8 128 208 hList font 3 size 12 style 1 colors 1 2 code 1 resize 15\n"
        "  hier-list 1 1 9 9 twelvechars_\n end\nend\n");
    // Field Z does not exist in table T, though the relation itself is valid.
    Seed("structuretext", "faulty-display", "table T\n field X alpha\n field Y alpha -> T.X display Z\nend\n");
    // The doubled backslashes put single ones into the text, so the tool has to read the escapes
    // itself. The first format has two hex digits after \x and an escaped backslash, the last has
    // one digit only.
    Seed("structuretext", "format-texts",
        "table T\n field X alpha\n form F\nend\nform-layout T F\n page\n"
        "  active 8 8 48 48 vStrip 27 format 2;2;?1001;16;1\n"
        "  field 60 8 80 208 X format \\x03a\\\\b\n"
        "  active 90 8 110 208 vBad 1 format \\x3\n end\nend\n");
    // The first word of each picture is its length in bytes: 000C is 12 for the first and 000E is
    // 14 for the second. The ids 1 and 32767 are the ends of the positive 16-bit range.
    Seed("structuretext", "pictures",
        "table T\n field X alpha\nend\n"
        "picture-resource 1 000C00000000000A001400FF\npicture-resource 32767 000E000100020003000400110101\n");
    // The bars 1 and 3 leave a gap at 2. The items cover a method with a key, a separating line, a
    // disabled action and a name without quotes.
    Seed("structuretext", "menu-bars",
        "menu-bar 1 \"Cities\"\nmenu-item \"Count cities\" method \"Count cities\" key K\nmenu-item \"-\"\n"
        "menu-item \"Leave\" action 25 disabled\nmenu-bar 3 \"Other\"\nmenu-item Only\n");
    // Forms refer to a menu bar by number, with a sign that changes the meaning: 1 adds and -3
    // replaces. Both bars are declared after the forms that use them, so the references can be
    // checked only at the end of the text.
    Seed("structuretext", "form-menu-bars",
        "table T\n field X alpha\n form Added menu-bar 1\n form Replacing method 2 list-lines 10 20 help 4 menu-bar -3\n"
        " subtable S\n  field Y alpha\n  form Rows menu-bar -1\n end\nend\n"
        "menu-bar 1 \"Cities\"\nmenu-item One\nmenu-bar 3 \"Other\"\nmenu-item Two action 1\n");
    // The lines may be given as two, three or four numbers, and these forms have three or four,
    // alone and with other options around them.
    Seed("structuretext", "list-break-lines",
        "table T\n field X alpha\n form A list-lines 24 44 68 92\n form B list-lines 24 44 64 help 2\n"
        " form C method 3 list-lines 0 20 20 40 menu-bar 1\n subtable S\n  field Y alpha\n"
        "  form Rows list-lines 16 32 48 56\n end\nend\nmenu-bar 1 M\nmenu-item I\n"
        "form-layout T A\n page\n  field 26 50 42 200 X\n  text 48 50 64 290 \"Break\"\n"
        "  text 72 50 88 290 \"Footer\"\n end\nend\n");
    // The break areas lie between the third and the fourth list line, 140 and 160 between 120 and
    // 180, and the break headers between the first two, 40 between 20 and 100. The second form has
    // five of each.
    Seed("structuretext", "break-areas-and-headers",
        "table T\n field X alpha\n field N longint\n"
        " form A method 1 list-lines 20 100 120 180 break-areas 140 160 break-headers 40\n"
        " form B list-lines 20 100 120 400 break-areas 140 160 180 200 220 break-headers 30 40 50 60 70\n"
        "end\nmethod \"M\"\n    vT:=Subtotal([T]N)\nend method\n");
    // Each form breaks one rule that the seed above keeps: an area at 110 before the line at 120,
    // no number at all, 200 behind the last line at 180, a header at 100 on the detail line
    // itself, six areas instead of five, and headers that go down from 50 to 40.
    Seed("structuretext", "faulty-break-areas",
        "table T\n form A list-lines 20 100 120 180 break-areas 110\n form B list-lines 20 100 120 180 break-areas\n"
        " form C list-lines 20 100 120 180 break-areas 140 200\n form D list-lines 20 100 break-headers 100\n"
        " form E list-lines 20 100 120 400 break-areas 130 140 150 160 170 180\n form F list-lines 20 100 break-headers 50 40\n"
        "end\n");
    // Lines that go back (44 then 40, 64 then 60), one of 32001, a fifth number where four are
    // possible, and a negative one.
    Seed("structuretext", "faulty-list-break-lines",
        "table T\n form A list-lines 24 44 40\n form B list-lines 24 44 64 60\n form C list-lines 24 44 32001\n"
        " form D list-lines 24 44 64 80 99\n form E list-lines 24 44 -1\nend\n");
    // The numbers 0 and 101 and the text -7x are no valid references, and 9 is a bar that the text
    // never declares. Between them, form D puts an option after the menu bar and not before it.
    Seed("structuretext", "faulty-form-menu-bars",
        "table T\n form A menu-bar 0\n form B menu-bar 101\n form C menu-bar -7x\n form D menu-bar 2 help 3\n"
        " form E menu-bar 9\nend\nmenu-bar 1 M\nmenu-item I\n");
    Seed("structuretext", "form-highlight-styles",
        "table T\n field X alpha\n form Marked list-lines 20 40 highlight objects\n"
        " form Inverted method 1 list-lines 0 18 help 5 menu-bar 1 highlight invert\n"
        " subtable S\n  field Y alpha\n  form Rows list-lines 0 16 highlight objects\n end\nend\n"
        "menu-bar 1 M\nmenu-item I\n");
    // Shows or hides objects depending on whether their row is highlighted. The option is used on
    // a field, a text, a subform and a picture.
    Seed("structuretext", "row-visibility",
        "table T\n field A alpha\n form F list-lines 20 40 highlight objects\nend\n"
        "form-layout T F\n page\n  field 22 2 38 100 A rows others\n  text 22 2 38 100 Chosen rows highlighted\n"
        "  subform 0 0 10 10 - rows others border 1\n  picture 0 0 10 10 0102 rows highlighted\n end\nend\n");
    // Three ways to get the option wrong: without its second word, with a word that is not known,
    // and the second word without the first.
    Seed("structuretext", "faulty-row-visibility",
        "table T\n field A alpha\n form F\nend\n"
        "form-layout T F\n page\n  field 22 2 38 100 A rows\n  oval 1 2 3 4 rows marked\n"
        "  picture 0 0 10 10 0102 others\n end\nend\n");
    // The word highlight alone, with a number, with two styles at once, and with a capital letter.
    Seed("structuretext", "faulty-form-highlight-styles",
        "table T\n form A highlight\n form B highlight 1\n form C highlight objects invert\n"
        " form D highlight Objects\nend\n");
    // An item before any menu bar, a bar number of 101, a long title, and an item whose key has
    // two letters and which has a word too many.
    Seed("structuretext", "faulty-menu-bars",
        "menu-item \"Before\"\nmenu-bar 101 \"Far\"\nmenu-bar 1 \"A title too long here\"\n"
        "menu-bar 1 M\nmenu-item X key KK action 34 extra\n");
    // The menu-bar resources the tool builds from the sample, as the client
    // reads them: two lengths, the bar list, bar 1, its first menu.
    {
        std::vector<MenuDescription> menus;
        std::vector<StructureResource> built;
        std::string error;
        // A sample that cannot be parsed or built leaves these two seeds out and is not counted as
        // a failure.
        if (ParseStructureMenuBars(ReadWhole(root + "/samples/sample.structure"), &menus, &error) == 0
            && BuildMenuBarResources(menus, &built, &error) == 0) {
            std::vector<uint8_t> parts[3];
            // Picks out the three resources the client reads: the list of bars, bar 1 and menu 1.
            // parts keeps them in that order, whatever order they were built in.
            for (const StructureResource& r : built) {
                if (r.type == 0x4C494241u)
                    parts[0] = r.data;
                else if (r.type == 0x42414B51u && r.id == 1)
                    parts[1] = r.data;
                else if (r.type == 0x4D454E4Bu && r.id == 1)
                    parts[2] = r.data;
            }
            std::string bytes(4, '\0');
            // Only the first two parts need their lengths in front; the third runs to the end of
            // the seed. The lengths are 16-bit numbers in this machine's order.
            const uint16_t sizes[2] = {uint16_t(parts[0].size()), uint16_t(parts[1].size())};
            std::memcpy(bytes.data(), sizes, 4);
            for (const std::vector<uint8_t>& part : parts)
                bytes.append(part.begin(), part.end());
            Seed("menubars", "sample", bytes);
            Seed("menubars", "cut", bytes.substr(0, bytes.size() - 40));
        }
    }
    Seed("structuretext", "faulty-picture", "picture-resource 0 00\npicture-resource 5 0A0B\n");
}

// A list box's grid: its stream form in both byte orders, its chunk file in
// the host's order and big-endian, and each chunk for its own reader.
class GridSeedChunks : public GridChunkOutput {
public:
    // Collects the chunks that the grid writes, instead of putting them into a file. The flag is
    // fixed when the object is made, because it governs both the numbers inside the chunks and
    // those that File puts round them.
    explicit GridSeedChunks(bool reversed) : fReversed(reversed) {}
    // Asked by the grid's writer, so that the numbers inside a chunk have the same order as the
    // ids and sizes around it.
    bool ReversesNumbers() const override { return fReversed; }
    int32_t PutChunk(int32_t id, const std::vector<uint8_t>& data) override
    {
        // Keeps a copy of the data under its id, in the order written, which File and the loop
        // over single chunks rely on. Returning 0 tells the writer that all is well.
        chunks.push_back({id, data});
        return 0;
    }
    // The chunks in a FORM, ids and sizes in the numbers' order.
    std::string File() const
    {
        // The reversed order puts the highest byte first, the other the lowest: 1 gives 00 00 00
        // 01 or 01 00 00 00.
        auto u32 = [&](uint32_t v) {
            std::string b(4, '\0');
            for (int i = 0; i < 4; ++i)
                b[size_t(i)] = char(fReversed ? v >> (24 - 8 * i) : v >> (8 * i));
            return b;
        };
        std::string body = u32(FourCC("GSED"));
        for (const auto& [id, data] : chunks) {
            // The size is that of the data alone. An odd one gets a zero byte after it, which the
            // form's own size does count, so that the next chunk starts at an even offset.
            body += u32(uint32_t(id)) + u32(uint32_t(data.size())) + std::string(data.begin(), data.end());
            if (data.size() % 2 != 0)
                body += '\0';
        }
        return u32(FourCC("FORM")) + u32(uint32_t(body.size())) + body;
    }
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> chunks;

private:
    bool fReversed;
};

void GridSeeds()
{
    VGridView view;
    // Three columns, numbered from 1 in the calls that follow. They have to exist before their
    // data, header and format are set.
    view.InsertColumns(1, 3);
    view.SetRowArray(kGridRowStyles, u"aStyles");
    view.SetRowArray(kGridRowBackColors, u"<>aColors");
    view.lockedColumns = 1;
    // The column takes over the data object. The variable is stored by name, and the prefix <> on
    // the third column's name marks a variable shared between processes.
    view.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeUnbound));
    view.GetColumn(1)->Header().SetTitle(u"Name");
    view.GetColumn(1)->Header().SetVariableName(u"hName", kGridScopeUnbound);
    view.GetColumn(1)->SetEntryFilter(u"&9");
    VGridFormat format;
    format.SetTrueText(u"Yes");
    format.SetFalseText(u"No");
    format.SetCheckBoxTitle(u"Done");
    view.GetColumn(2)->SetFormat(format, kGridAllParts);
    view.GetColumn(3)->SetData(std::make_unique<VGridVarData>(u"<>aPrices", kGridScopeUnbound));
    // Called after the last change to the columns, so the view brings itself up to date once,
    // before it is written.
    view.ColumnsChanged(500);

    for (int16_t order : {int16_t(1), int16_t(2)}) {
        Handle h = nullptr;
        VHandleStream stream(&h);
        stream.SetByteOrder(order, kStreamOrderHost);
        // The three steps are joined, so a failed one keeps the next from running and the check
        // reports them as one.
        Check(stream.OpenWriting() == 0 && view.WriteToStream(stream, 0) == 0 && stream.CloseWriting(true) == 0,
            "grid stream");
        std::string bytes(1, char(order == 1 ? 1 : 0));
        bytes.append(*h, size_t(TbGetHandleSize(h)));
        Seed("gridstream", order == 1 ? "grid-big" : "grid-little", bytes);
        TbDisposeHandle(h);
    }

    // The list box as an object of a stored form: 'GDTL' and the grid.
    VGridObjectRecord record;
    record.bounds = {8, 8, 128, 408};
    record.name = "People";
    record.variable = u"aLbSelected";
    record.dragFlag = 1;
    record.events = {0x12345678u, 0x9u};
    record.methodId = 35;
    for (bool reversed : {false, true}) {
        GridSeedChunks chunks(reversed);
        Check(record.Write(chunks, view) == 0, "grid object chunks");
        // \x7F is the selector for a whole list box object; the chunks of the view alone use 0 and
        // the single readers 1 to 7.
        Seed("gridchunks", reversed ? "object-other-order" : "object", std::string(1, '\x7F') + chunks.File());
        // As a form description's list box holds it.
        std::vector<uint8_t> file;
        // Writes the same object through the function that a form description uses, so the seeds
        // cover that file as well as the chunks put together by File.
        Check(WriteGridObjectFile(record, view, reversed, &file) == 0, "grid object file");
        Seed("gridchunks", reversed ? "object-file-other-order" : "object-file",
            std::string(1, '\x7F') + std::string(file.begin(), file.end()));
    }
    // Texts typed into cells of each kind.
    const std::pair<uint8_t, const char*> typed[] = {{2, "-32768"}, {3, " 2147483647 "}, {5, "-1.5e3"},
        {6, "12:34:56"}, {7, "02/29/2024"}, {7, "7.4.76"}, {8, "Robert"}, {3, "12x"}};
    int32_t typedIndex = 0;
    for (const auto& [kind, text] : typed) {
        std::string bytes(1, char(kind));
        // Each character gets a zero byte after it, which makes 16-bit units with the low byte
        // first: "12x" becomes 31 00 32 00 78 00. The texts are plain ASCII, so one byte is enough
        // for each.
        for (const char* p = text; *p != 0; ++p) {
            bytes += *p;
            bytes += '\0';
        }
        Seed("gridcelltext", ("typed-" + std::to_string(++typedIndex)).c_str(), bytes);
    }

    // Both orders get a file of all chunks. The seeds for single readers are made from the first
    // round alone, the one in this machine's order, as the continue further down shows.
    for (bool reversed : {false, true}) {
        GridSeedChunks chunks(reversed);
        Check(view.WriteChunks(chunks) == 0, "grid chunks");
        // Adds the chunk of a column's object, which the view itself does not write, so that the
        // seventh reader also finds its chunk.
        Check(WriteGridSubObjectChunk(chunks, kGridColumnObjectChunk, 2) == 0, "grid column object");
        Seed("gridchunks", reversed ? "file-other-order" : "file", std::string(1, '\0') + chunks.File());
        if (reversed)
            continue;
        const std::pair<int32_t, uint8_t> readers[] = {{kGridFontChunk, 1}, {kGridColorChunk, 2},
            {kGridFormatChunk, 3}, {kGridColumnChunk, 4}, {kGridHeaderChunk, 5}, {kGridDataChunk, 6},
            {kGridColumnObjectChunk, 7}};
        for (const auto& [id, which] : readers) {
            // Takes the first chunk with the id and stops, because the seed's name comes from the
            // id and a second one would replace it.
            for (const auto& chunk : chunks.chunks) {
                if (chunk.first != id)
                    continue;
                // The four bytes of the id, the highest first, and a zero, so the seed is named by
                // the chunk's own four letters.
                const char name[] = {char(uint32_t(id) >> 24), char(uint32_t(id) >> 16), char(uint32_t(id) >> 8),
                    char(uint32_t(id)), 0};
                Seed("gridchunks", name, std::string(1, char(which)) + std::string(chunk.second.begin(),
                    chunk.second.end()));
                break;
            }
        }
    }
}

// The structure's named formats ('STKQ' 0): a 16-bit count, then 114-byte
// entries of a 32-byte name and an 82-byte format, as Pascal strings; the
// seed looks up the first, and one looks up a name no entry has.
void NamedFormatSeeds()
{
    const std::pair<const char*, const char*> entries[] = {{"Money", "###,##0.00"}, {"Percent", "##0%;-##0%"}};
    // Two entries of 114 bytes behind the 16-bit count: 2 + 228 = 230 bytes, zeros where nothing
    // is written.
    std::string resource(2 + 114 * std::size(entries), '\0');
    const int16_t count = int16_t(std::size(entries));
    std::memcpy(resource.data(), &count, 2);
    for (size_t i = 0; i < std::size(entries); ++i) {
        char* entry = resource.data() + 2 + 114 * i;
        // The name's length is at 0 and its characters from 1, the format's length at 32 and its
        // characters from 33. A name may have 31 characters before it would run into the format.
        entry[0] = char(std::strlen(entries[i].first));
        std::memcpy(entry + 1, entries[i].first, std::strlen(entries[i].first));
        entry[32] = char(std::strlen(entries[i].second));
        std::memcpy(entry + 33, entries[i].second, std::strlen(entries[i].second));
    }
    // The name to look up stands in front, behind its length byte, and the resource follows.
    Seed("namedformats", "money", std::string(1, char(5)) + "Money" + resource);
    Seed("namedformats", "missing", std::string(1, char(4)) + "None" + resource);
    // The second entry starts at 2 + 114 = 116 and its format at 148, so a cut at 150 leaves the
    // format's length and one character. Percent is the name of that entry, so the search gets as
    // far as the cut.
    Seed("namedformats", "cut", std::string(1, char(7)) + "Percent" + resource.substr(0, 150));
}

// Sounds: a sampled-sound resource (format 1, synthesizer 5, the buffer
// command, a 22-byte header with its 16.16 rate, then 8-bit samples) and
// WAV files of 8-bit mono and 16-bit stereo PCM, one with an odd chunk on
// the way; the Database Properties' styles list of two entries.
void SoundSeeds()
{
    // Sound resources store their numbers with the high byte first and wave files with the low
    // byte first, so each kind gets its own pair of writers.
    auto big16 = [](std::string* b, uint32_t v) {
        b->push_back(char(v >> 8));
        b->push_back(char(v));
    };
    auto big32 = [&big16](std::string* b, uint32_t v) {
        big16(b, v >> 16);
        big16(b, v & 0xFFFF);
    };
    auto little16 = [](std::string* b, uint32_t v) {
        b->push_back(char(v));
        b->push_back(char(v >> 8));
    };
    auto little32 = [&little16](std::string* b, uint32_t v) {
        little16(b, v & 0xFFFF);
        little16(b, v >> 16);
    };
    std::string sound;
    for (const uint32_t word : {1u, 1u, 5u})
        big16(&sound, word);
    big32(&sound, 0);
    big16(&sound, 1);
    big16(&sound, 0x8051);
    big16(&sound, 0);
    // The place where the sound's header begins, counted from the start: 6 + 4 + 2 + 2 + 2 + 4 =
    // 20, which is right behind this number. A word added above would move it.
    big32(&sound, 20);
    big32(&sound, 0);
    // The number of samples, which has to match the 16 characters added below. The seed
    // header-only has the same number and no samples at all.
    big32(&sound, 16);
    // The whole part of the rate is in the upper 16 bits, so the shift makes it 22,050 samples a
    // second with no fraction.
    big32(&sound, 22050u << 16);
    big32(&sound, 0);
    big32(&sound, 0);
    big16(&sound, 60);
    Seed("soundresource", "chime", sound + "KQKQkqkq12345678");
    Seed("soundresource", "header-only", sound);

    auto wave = [&](uint16_t channels, uint16_t bits, bool oddChunk, const std::string& samples) {
        std::string b = "RIFF";
        little32(&b, uint32_t(36 + samples.size()));
        b += "WAVEfmt ";
        little32(&b, 16);
        little16(&b, 1);
        little16(&b, channels);
        little32(&b, 8000);
        // The bytes for one second: 8000 x 2 x 16 / 8 = 32,000 for the stereo seed. The number
        // after it is the size of one sample over all channels, 4 bytes there.
        little32(&b, 8000u * channels * bits / 8);
        little16(&b, uint16_t(channels * bits / 8));
        little16(&b, bits);
        // A chunk the reader does not need, three bytes long. The zero behind it is not counted in
        // its size but brings the next chunk to an even offset.
        if (oddChunk) {
            b += "note";
            little32(&b, 3);
            b += std::string("abc") + char(0);
        }
        b += "data";
        little32(&b, uint32_t(samples.size()));
        return b + samples;
    };
    Seed("wavefile", "mono8", wave(1, 8, false, "wxyz"));
    Seed("wavefile", "stereo16", wave(2, 16, true, "12345678"));

    std::string styles(2 + 2 * 114, '\0');
    styles[0] = 2;   // the count in this machine's order
    const std::pair<const char*, const char*> entries[] = {{"Title", "Liberation Sans;14;bold"}, {"Plain", ""}};
    // The same entry layout as the named formats: a name at 0 and a text at 32, each behind its
    // length, in 114 bytes. The second style has an empty text.
    for (size_t i = 0; i < std::size(entries); ++i) {
        char* entry = styles.data() + 2 + 114 * i;
        entry[0] = char(std::strlen(entries[i].first));
        std::memcpy(entry + 1, entries[i].first, std::strlen(entries[i].first));
        entry[32] = char(std::strlen(entries[i].second));
        std::memcpy(entry + 33, entries[i].second, std::strlen(entries[i].second));
    }
    Seed("styleslist", "two", styles);
    Seed("styleslist", "cut", styles.substr(0, 150));

    // The web allow/deny list: 34-byte records of a marker, a zero byte and
    // a Pascal pattern in 32 bytes.
    std::string allowDeny(3 * 34, '\0');
    const std::pair<char, const char*> records[] = {{'+', "*"}, {'-', "10.0.0.*"}, {'+', "192.168.1.20"}};
    for (size_t i = 0; i < std::size(records); ++i) {
        char* record = allowDeny.data() + 34 * i;
        record[0] = records[i].first;
        record[2] = char(std::strlen(records[i].second));
        std::memcpy(record + 3, records[i].second, std::strlen(records[i].second));
    }
    Seed("allowdenylist", "three", allowDeny);
    // One whole record of 34 bytes and 16 bytes of the second, so the length is not a multiple of
    // a record.
    Seed("allowdenylist", "odd", allowDeny.substr(0, 50));

    // The scheduler's settings: four 16-bit words in this machine's order
    // (ticks between turns, maximum and minimum in ticks, preset + 1) in a
    // 26-byte record.
    const int16_t custom[13] = {2, 12, 1, 4};
    const int16_t older[4] = {0, 8, 0, 0};
    Seed("schedulerrecord", "custom", std::string(reinterpret_cast<const char*>(custom), sizeof custom));
    Seed("schedulerrecord", "older", std::string(reinterpret_cast<const char*>(older), sizeof older));

    // The keys record: six 16-bit words in this machine's order (add-row
    // key and modifiers, accept, cancel), and one cut short.
    const uint16_t keys[6] = {0x2C2F, 0x0300, 0x240D, 0x1100, 0x351B, 0};
    Seed("keysrecord", "keys", std::string(reinterpret_cast<const char*>(keys), sizeof keys));
    // Ten bytes are five of the six words, so the last one, the modifiers of the cancel key, is
    // missing.
    Seed("keysrecord", "short", std::string(reinterpret_cast<const char*>(keys), 10));

    // The Database Properties' page list: the program's own items, and
    // items with every option, a page before any group and an empty end.
    Seed("preferencepages", "program",
        "Database:0\nGeneral:1\nInterface:2\nKeys:7\nWeb server:-1\nWeb:10\nSOAP:11\nEditors:-2\nCompiler:14");
    Seed("preferencepages", "options", "Alone:5\nTools:d:-2\nCompiler:14:d\nBackup:15:m\nOdd:x:3\n\nAfter:4");

    // A sort order: the 'KQTR' record (code, three table ids, the code's
    // 'TRI2' id, big-endian) and its three tables: the characters reversed
    // with each its own class, then texts to compare; one whose classes (a letter with its small
    // letter) are split by the characters between them; one cut short.
    {
        // The three table ids are 200, 201 and 201, and the last number is 300. The second and
        // third table have the same id, which is why the seed below puts the same table there
        // twice.
        std::string reversed = std::string("\x52\x52\x00\xC8\x00\xC9\x00\xC9\x01\x2C", 10);
        std::string order(256, '\0');
        std::string identity(256, '\0');
        std::string folded(256, '\0');
        for (int32_t i = 0; i < 256; ++i) {
            order[size_t(i)] = char(255 - i);
            identity[size_t(i)] = char(i);
            // Gives each small letter the value of its capital, 32 lower, so that both fall into
            // one class. The other characters keep their own value.
            folded[size_t(i)] = char(i >= 'a' && i <= 'z' ? i - 32 : i);
        }
        Seed("sortorder", "reversed", reversed + order + identity + identity + "Strasse, strasse, STRASSE, b@a");
        // The order is that of the character codes, where Z and a are not neighbours, while the
        // classes join A with a. The members of a class are therefore not next to each other in
        // the order.
        Seed("sortorder", "split-classes", reversed + identity + folded + identity);
        // The record, the whole first table and 100 of the 256 bytes of the second; the third is
        // missing.
        Seed("sortorder", "short", reversed + order + identity.substr(0, 100));
    }

    // The font record: five 16-bit words in this machine's order (the
    // structure font, its two sizes, the second font and its size), the
    // value 1 and zeros to 30 bytes; and one cut short.
    const int16_t fonts[15] = {1, 12, 14, 1, 12, 1};
    Seed("fontrecord", "fonts", std::string(reinterpret_cast<const char*>(fonts), sizeof fonts));
    Seed("fontrecord", "short", std::string(reinterpret_cast<const char*>(fonts), 8));

    // The allow/deny list as typed: two entries, and one without its marker.
    Seed("allowdenytext", "two", "+192.168.1.*, -10.0.0.*");
    Seed("allowdenytext", "unmarked", "+*, 10.0.0.1");
}

// The record import's documents and settings, written by its own writers:
// the first byte the reader, the second the layout (fuzz_importdocument).
// An archive's catalogue and data part as they are inside their layers, in
// the archive target's second form: 1, the catalogue's length and bytes,
// then the data part's bytes.
std::string ArchiveContent(const std::string& path)
{
    VFile file(path.c_str(), kCharSetUTF8);
    // Reads the archive's segments as one stream. The catalogue is read from it first and the data
    // part then goes on where the catalogue ended, so both readers have to share this one object.
    VFileStreamCutter segments(&file, 0);
    // Reads up to 4,096 bytes at a time until the stream reports an error, which is also how its
    // end shows. The bytes are added before the error is looked at, so a last, shorter piece is
    // not lost.
    auto readAll = [](VStream& stream) {
        std::string bytes;
        char chunk[4096];
        for (;;) {
            uint32_t count = sizeof chunk;
            const int16_t err = stream.GetData(chunk, &count);
            bytes.append(chunk, count);
            if (err != 0)
                return bytes;
        }
    };
    std::string catalogue;
    {
        // The catalogue always lies in a compression layer of its own, whatever layers the data
        // part has. The reader is closed and gone before the data part is opened.
        VCompressStream head(&segments, 0);
        Check(head.OpenReading() == 0, "archive catalogue");
        catalogue = readAll(head);
        (void)head.CloseReading();
    }
    // The catalogue tells how the data part is wrapped: whether it is compressed at offset 8, the
    // redundancy at 9 and the interlacing at 13. A catalogue too short for a field counts as not
    // having that layer.
    const bool compressed = catalogue.size() > 8 && catalogue[8] != 0;
    const uint32_t redundancy = catalogue.size() >= 13 ? LoadU32(reinterpret_cast<const uint8_t*>(catalogue.data()) + 9, false) : 0;
    const uint32_t interlacing = catalogue.size() >= 17 ? LoadU32(reinterpret_cast<const uint8_t*>(catalogue.data()) + 13, false) : 0;
    std::unique_ptr<VInterlacingStream> interlaced;
    std::unique_ptr<VRedundancyStream> redundant;
    std::unique_ptr<VCompressStream> compression;
    VStream* outer = &segments;
    // Builds the layers from the inside out: interlacing lies next to the segments, then
    // redundancy, then compression. Each reads from the one before it, so the order must be the
    // one the archive was written with, and a layer that is off is skipped. outer always points at
    // the last one made, and the smart pointers keep them all alive.
    if (interlacing > 0) {
        interlaced.reset(new VInterlacingStream(outer, interlacing));
        outer = interlaced.get();
    }
    if (redundancy > 0) {
        redundant.reset(new VRedundancyStream(outer, redundancy));
        outer = redundant.get();
    }
    if (compressed) {
        compression.reset(new VCompressStream(outer, 0));
        outer = compression.get();
    }
    Check(outer->OpenReading() == 0, "archive data part");
    const std::string content = readAll(*outer);
    (void)outer->CloseReading();
    // The form byte 1, the catalogue's length in two bytes with the high one first, then both
    // parts. The data part needs no length, as it runs to the end.
    std::string seed(1, '\1');
    seed.push_back(char(catalogue.size() >> 8));
    seed.push_back(char(catalogue.size() & 0xFF));
    return seed + catalogue + content;
}

// Backup archives of a small tree through each layer, with small steps so
// that the seeds stay short, one with a tagged entry and one named by
// folder.
void ArchiveSeeds()
{
    const std::string tree = FuzzScratchPath("archive-tree");
    std::filesystem::create_directories(tree + "/Data/Sub Folder");
    auto write = [](const std::string& path, const std::string& bytes) {
        Check(FuzzWriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "archive file");
    };
    std::string text;
    // Repeats a sentence with a running number until there are at least 6,000 bytes: enough
    // repetition to compress well, but no two sentences alike.
    for (int i = 0; text.size() < 6000; ++i)
        text += "Customers, cities, orders and lines " + std::to_string(i) + ". ";
    write(tree + "/Data/empty.txt", "");
    write(tree + "/Data/Sub Folder/orders.txt", text);
    // The file name has a letter outside ASCII, written in UTF-8, so the archive has to carry such
    // a name through.
    write(tree + "/Data/caf\xC3\xA9.bin", std::string("\x01\x02\x03\xFF", 4));
    // One way of writing the archive: the compression rate and the steps of redundancy and
    // interlacing, where 0 leaves a layer out. The list has each layer alone and then all of them
    // together.
    struct Setting {
        const char* name;
        int32_t rate;
        uint32_t redundancy;
        uint32_t interlacing;
    };
    const Setting settings[] = {{"plain", 0, 0, 0}, {"compact", 2, 0, 0}, {"fast", 1, 0, 0},
        {"parity", 0, 2, 0}, {"interlaced", 0, 0, 2}, {"all-layers", 2, 2, 2}};
    for (const Setting& setting : settings) {
        const std::string path = FuzzScratchPath("seed.KBK");
        // The archives are all written to the same path, so the one before has to go first.
        std::filesystem::remove(path);
        VFileFolderStream writer;
        // The path and the settings come before the files, and WriteArchive comes last, because it
        // writes what has been set and added up to then.
        Check(writer.SetArchivePath(path) == 0, "archive path");
        writer.SetCompressionRate(setting.rate);
        writer.SetRedundancy(setting.redundancy);
        writer.SetInterlacing(setting.interlacing);
        writer.SetCreator(kBackupCreator);
        writer.SetFileType(kBackupFileType);
        Check(writer.AddFolder(tree + "/Data") == 0, "archive folder");
        // Only this archive gets the two extra entries, one with a tag and one filed under a
        // folder name. Both use the empty file, so they add little to the seed.
        if (std::string(setting.name) == "compact") {
            Check(writer.AddNamedFile(std::make_unique<VFile>((tree + "/Data/empty.txt").c_str(), kCharSetUTF8), nullptr,
                      "StructFile") == 0, "archive tagged file");
            Check(writer.AddFileAs(tree + "/Data/empty.txt", "Plugins") == 0, "archive file as");
        }
        Check(writer.WriteArchive() == 0, "archive");
        // Every archive gives two seeds: the file as it is, behind form byte 0, and its contents
        // without the layers. The second lets a fuzzer change the contents directly, without
        // having to get through compression and parity.
        Seed("archive", setting.name, std::string(1, '\0') + ReadWhole(path));
        Seed("archive", (std::string(setting.name) + "-content").c_str(), ArchiveContent(path));
    }
}

// The backup's path lists as a backup stores them: empty, one path, and
// a few with a long one and one outside the character set of the names.
void PathListSeeds()
{
    struct Case {
        const char* name;
        std::vector<std::string> paths;
    };
    const Case cases[] = {{"empty", {}}, {"one", {"/srv/db/Backups/Base[0001].KBK"}},
        {"three", {"/srv/db/Base[0001].KBK", std::string(300, 'p') + ".KBK", "/srv/caf\xC3\xA9/Base[0003].KBK"}}};
    for (const Case& c : cases) {
        std::string stored;
        // Gives the writer a stream that stores into the string instead of the preferences. It
        // holds the string by reference, so stored has to outlive the call that uses it.
        const PrefStreamMaker make = [&stored](uint32_t) -> std::unique_ptr<VStream> {
            return std::make_unique<StoredPrefStream>(&stored);
        };
        Check(WriteArchivePathList(make, kArchivePathsWritten, c.paths) == 0, "path list");
        Seed("backuppathlist", c.name, stored);
    }
}

void ImportDocumentSeeds()
{
    const auto seed = [](const char* name, uint8_t reader, uint8_t options, const std::string& bytes) {
        // Two bytes in front of the document: which reader takes it and which options it is read
        // with.
        Seed("importdocument", name, std::string(1, char(reader)) + std::string(1, char(options)) + bytes);
    };
    TextLayout layout;   // PC, tab, CR LF
    const std::vector<ExportColumnLayout> columns = {{"Number", kColumnLongint, 10}, {"Name", kColumnAlpha, 12}};
    // The reader's options have to fit how the text was written. The same layout object goes on to
    // serve the later formats, so a change made to it here also affects those.
    std::string delimited;
    layout.columnTitles = true;
    TEXT_IE::WriteHeader(layout, columns, &delimited);
    TEXT_IE::WriteRecord(layout, columns, {"20", "Rome"}, 1, &delimited);
    // A value of 300 characters in a column declared with 12, which a delimited text can hold
    // because its width is not fixed. The record after it has two empty values.
    TEXT_IE::WriteRecord(layout, columns, {"90", std::string(300, 'Q')}, 2, &delimited);
    TEXT_IE::WriteRecord(layout, columns, {"", ""}, 3, &delimited);
    seed("delimited-titles", 0, 0x01 | 0x02 | 0x40, delimited);
    seed("delimited-mac", 0, 0x00, "10\tOslo\r20\tRome\r\r3,5\t1:30\t12/05/2024");
    seed("delimited-comma", 0, 0x10 | 0x40, "a,b,c\r\nd,e\r\nf,g,h,i\r\n");
    std::string fixed;
    // Fixed widths need no delimiter between the fields, so it is cleared. It stays cleared for
    // the formats written further down.
    layout.fieldDelimiter.clear();
    std::string problem;
    Check(FxTEXT_IE::WriteHeader(layout, columns, &fixed, &problem), "fixed-width header");
    // 102 records, numbered from 1 in the call while the first column counts from 0. The names
    // repeat after ten.
    for (int32_t i = 0; i < 102; ++i)
        Check(FxTEXT_IE::WriteRecord(layout, columns, {std::to_string(i), "City " + std::to_string(i % 10)}, i + 1, &fixed,
                  &problem),
            "fixed-width record");
    seed("fixed-width", 1, 0x01 | 0x02 | 0x40, fixed);
    // The same document cut by widths the user set (fuzz_fixedwidths): the
    // layout, the count of widths, the widths, the document; one set as
    // the columns are, one that splits them, one with a width of none.
    Seed("fixedwidths", "as-written", std::string("\x43\x02\x0a\x0c", 4) + fixed);
    Seed("fixedwidths", "split", std::string("\x41\x04\x03\x07\x05\x07", 6) + fixed);
    Seed("fixedwidths", "none-wide", std::string("\x40\x03\x04\x00\x7f", 5) + "901Lakeside\r\n902Hillview\r\n903");
    const std::vector<ExportColumnLayout> cells = {{"Number", kColumnLongint, 0}, {"Name", kColumnAlpha, 0}};
    std::string dif;
    // The format states its columns and rows in the header, here two of each, so the two records
    // below have to be written, and the trailer after them.
    DIF_IE::WriteHeader(layout, 2, 2, &dif);
    DIF_IE::WriteRecord(layout, cells, {"20", "Rome"}, &dif);
    DIF_IE::WriteRecord(layout, cells, {"90", "Qu\x8Eto"}, &dif);
    DIF_IE::WriteTrailer(layout, &dif);
    seed("dif", 4, 0x01, dif);
    std::string sylk;
    SYLK_IE::WriteHeader(layout, &sylk);
    // The row number is passed with each record, since this format gives every cell its place. The
    // second value has a comma as its decimal sign.
    SYLK_IE::WriteRecord(layout, cells, {"20", "Rome"}, 1, &sylk);
    SYLK_IE::WriteRecord(layout, cells, {"1,5", "Bern"}, 2, &sylk);
    SYLK_IE::WriteTrailer(layout, &sylk);
    seed("sylk", 5, 0x01, sylk);
    // As spreadsheets write them: line feeds alone, DIF counts the other way
    // round, SYLK semicolons doubled; read on the Mac platform, so that the
    // target writes their records again.
    seed("dif-spreadsheet", 4, 0x00,
        "TABLE\n0,1\n\"t\"\nVECTORS\n0,2\n\"\"\nTUPLES\n0,3\n\"\"\nDATA\n0,0\n\"\"\n-1,0\nBOT\n1,0\n\"Name\"\n"
        "1,0\n\"Age\"\n-1,0\nBOT\n1,0\n\"A;b\"\"c\"\n0,3\nV\n-1,0\nBOT\n0,2\nV\n0,4.5\nV\n-1,0\nEOD\n");
    // The texts the ODBC commands send (fuzz_odbcstatement): statements
    // with references inside and outside literals, a connection string
    // value that tries to add an attribute.
    Seed("odbcstatement", "statement", std::string(1, '\0') + "SELECT a FROM t WHERE b = <<vB>> AND c = '<<vB>>'");
    Seed("odbcstatement", "literals", std::string(1, '\0') + "INSERT INTO t VALUES (<<$x>>, <<<>y>>, 'it''s <<z>>')");
    Seed("odbcstatement", "value", std::string(1, '\1') + "a;DRIVER=/tmp/evil.so}");
    Seed("odbcstatement", "time", std::string(1, '\2') + "2024-02-29 13:45:30.25");
    // The settings of a transfer through a data source (fuzz_odbcsettings):
    // an import with a bound and an unbound column, in both byte orders,
    // and an export without columns.
    {
        ODBC_IE_Settings settings;
        settings.table = 2;
        settings.allRecords = 1;
        settings.importMode = kImportReplace;
        settings.remoteTable = "people";
        // The first column is tied to field 1 of table 2 and has no name of its own; the second
        // has no field and only its remote name, so it is not bound to anything.
        settings.columns = {{2, 1, "", kColumnAlpha, 40}, {0, 0, "age", kColumnLongint, 0}};
        std::vector<uint8_t> bytes;
        std::string problem;
        // Settings that cannot be written in an order give no seed for it and are not counted as a
        // failure.
        for (uint8_t order : {kStreamLittleEndian, kStreamBigEndian})
            if (WriteODBCSettings(settings, &bytes, &problem, order))
                Seed("odbcsettings", order == kStreamBigEndian ? "import-big" : "import",
                    std::string(bytes.begin(), bytes.end()));
        // Starts again from the default settings, so that nothing of the import, such as its
        // columns, is carried into the export.
        settings = ODBC_IE_Settings();
        settings.table = 1;
        settings.remoteTable = "folks remote";
        if (WriteODBCSettings(settings, &bytes, &problem))
            Seed("odbcsettings", "export", std::string(bytes.begin(), bytes.end()));
    }
    seed("sylk-spreadsheet", 5, 0x00,
        "ID;PCALCOOO32\nC;X1;Y1;K\"Name\"\nC;X2;Y1;K\"Age\"\nC;X1;Y2;K\"A;;b\"c\"\nC;X2;Y2;K3\nC;X1;Y3;K2;E1+1\n"
        "C;X2;Y3;K4.5\nE\n");
    // The native format: a longint, a text and a real per record.
    std::string native;
    // The header gives the number of records, which has to match the two rounds of the loop, and
    // the columns in the order in which their values are written.
    _KQ_IE::WriteHeader(2, {{"Number", kColumnLongint}, {"Name", kColumnText}, {"Rate", kColumnReal}}, &native);
    for (int32_t i = 0; i < 2; ++i) {
        ByteBuffer buffer{};
        // Each record is built in a buffer of its own, one typed value after another, and is then
        // added to the document as a block of bytes.
        BufferInit(&buffer, false, false);
        ValueCell number{};
        SetCellType(&number, kCellLongint);
        SetCellLong(&number, kCellValueOffset, 20 + i);
        Check(BufferPutTypedValue(&buffer, &number) == 0, "native longint");
        ValueCell name{};
        PStringToTextValue(reinterpret_cast<const unsigned char*>("\x04Rome"), &name);
        Check(BufferPutTypedValue(&buffer, &name) == 0, "native text");
        // The text is the one value here that keeps its data outside the cell, so it is the one
        // that is cleared. The buffer has its own copy by then.
        ClearValue(&name);
        ValueCell rate{};
        SetCellType(&rate, kCellReal);
        SetCellReal(&rate, kCellValueOffset, 2.5 * i);
        Check(BufferPutTypedValue(&buffer, &rate) == 0, "native real");
        // The buffer's bytes can be used only while it is locked, and their number is what was
        // used, not the size of the buffer.
        _KQ_IE::WriteRecord(static_cast<const uint8_t*>(BufferLock(&buffer)), buffer.used, &native);
        BufferDispose(&buffer);
    }
    seed("native", 6, 0, native);
    std::string dbf;
    // Year, month and day, the same order as in the dates of the records, where 16 December 2026
    // is written 20261216.
    const int32_t today[3] = {2026, 12, 16};
    const std::vector<ExportColumnLayout> dbfColumns = {{"Number", kColumnLongint, 0}, {"Name", kColumnAlpha, 0},
        {"Since", kColumnDate, 0}, {"Paid", kColumnBoolean, 0}, {"Total", kColumnReal, 0}};
    // One width for each column, in step with dbfColumns. Only the name has a declared width, 12;
    // the 0s leave the width to the writer.
    const std::vector<int16_t> declared = {0, 12, 0, 0, 0};
    Check(DBF_IE::WriteHeader(dbfColumns, declared, 2, today, &dbf, &problem), "DBF header");
    Check(DBF_IE::WriteRecord(layout, dbfColumns, declared, {"20", "Rome", "20261216", "True", "3,5"}, &dbf, &problem),
        "DBF record");
    // The second record has an empty date, a false value and a negative number, where the first
    // has each of them filled, true and positive.
    Check(DBF_IE::WriteRecord(layout, dbfColumns, declared, {"90", "Quito", "", "False", "-1"}, &dbf, &problem),
        "DBF record");
    DBF_IE::WriteTrailer(&dbf);
    seed("dbf", 7, 0, dbf);
    IE_Settings settings;
    settings.table = 2;
    settings.format = kFormatFixedText;
    settings.titleText = "Cities";
    settings.documentPath = "/tmp/cities.txt";
    // A column can be a field, given by table and field number, or a variable, given by its name.
    // The settings get one of each, in the same order for import and for export.
    IE_Field number;
    number.table = 2;
    number.field = 1;
    number.type = kColumnLongint;
    number.width = 10;
    IE_Field variable;
    variable.variable = "vCity";
    variable.type = kColumnAlpha;
    variable.width = 20;
    settings.importColumns = {number, variable};
    settings.exportColumns = {number, variable};
    std::vector<uint8_t> stream;
    WriteSettings(settings, /*forImport=*/true, &stream);
    seed("settings-import", 2, 0, std::string(stream.begin(), stream.end()));
    // The same settings are written again as an export, with another format. WriteSettings gets
    // the direction as a parameter, and the reader byte in front, 2 or 3, has to agree with it.
    settings.format = kFormatXML;
    WriteSettings(settings, /*forImport=*/false, &stream);
    seed("settings-export-xml", 3, 0, std::string(stream.begin(), stream.end()));
}

// Quick report documents: the current layout in both byte orders (with
// sorted columns, break lines, a header picture and a text file output),
// an empty one, and the two old layouts cut to their header and one column.
void ReportDocumentSeeds()
{
    // Set up before the document and kept until the end of the function, because the report looks
    // up its tables and fields there.
    ReportTestStructure structure;
    CQR_Document doc(nullptr, 1);
    // The function is called on the spot, so the empty document is written before the columns are
    // added below.
    Seed("reportdoc", "empty", [&doc] {
        std::vector<uint8_t> bytes;
        Check(doc.WriteToBytes(&bytes) == 0, "an empty report document");
        return std::string(bytes.begin(), bytes.end());
    }());
    // The column goes into the document at the given place, and the document takes over the object
    // made with new. The second column shows a variable instead of a field.
    Check(doc.InsertColumn(0, new CQR_Data_Field_Ref(1, 1, 0)), "a report column");
    Check(doc.InsertColumn(1, new CQR_Data_Var_Ref("vTotal")), "a report column");
    // Sorting comes before the break settings, because a break level belongs to a sorted column.
    // The operators and the text below are for that level and for the totals.
    doc.SetSortOrder({1});
    doc.SetBreakOperators(1, 0, 3);
    doc.SetBreakText(0, 1, "Total of #: ##S");
    doc.HeaderFooter(true).texts[0] = "Orders";
    doc.HeaderFooter(true).picture.assign(32, 7);
    doc.SetOutput(new CQR_FileOutput(&doc, "/tmp/report.txt"));
    // The document stays the same, so the two seeds differ in the byte order alone.
    for (bool big : {false, true}) {
        std::vector<uint8_t> bytes;
        Check(doc.WriteToBytes(&bytes, big) == 0, "a report document");
        Seed("reportdoc", big ? "list-big-endian" : "list", std::string(bytes.begin(), bytes.end()));
    }
    for (int version : {0, 1}) {
        // The newer of the two old layouts starts with four bytes that give its version; the
        // oldest has none and begins with the header itself.
        std::string bytes = version == 1 ? std::string("\x80\x1A\x00\x01", 4) : std::string();
        // The header has 834 bytes in both layouts. Only three counts and numbers in it are set;
        // the rest stays zero.
        std::string header(834, '\0');
        header[0x1D] = 1;      // one column
        header[0x2C1] = 1;     // one break level
        header[0x2C3] = 1;     // table 1
        bytes += header;
        // A column takes 194 bytes in one layout and 174 in the other, 20 fewer. The two bytes set
        // below are at the same offsets in both.
        std::string column(version == 1 ? 194 : 174, '\0');
        column[0x72] = 1;      // a field
        column[0x9B] = 2;      // field 2
        bytes += column + std::string(112, '\0');
        Seed("reportdoc", version == 1 ? "old-version-1" : "old-version-0", bytes);
    }
}

// Chart documents and clipboard blocks of a page of every object kind, in
// both byte orders, and one of a selection without the page's settings.
void ChartDocumentSeeds()
{
    using namespace plotwell;
    auto area = std::make_unique<ChartArea>();
    Check(MakeSamplePage(*area), "a chart page");
    // Copies the handle's bytes and disposes of it, so a handle passed in here must not be used
    // again.
    auto bytesOf = [](Handle h) {
        std::string bytes(reinterpret_cast<const char*>(*h), size_t(TbGetHandleSize(h)));
        ChartDisposeHandle(h);
        return bytes;
    };
    for (const bool other : { false, true }) {
        Handle doc = ChartNewHandle(0);
        Check(WriteChartDocument(*area, doc, 0, other) == 0, "a chart document");
        Seed("chartdocument", other ? "page-other-order" : "page", bytesOf(doc));
        // The block starts with five bytes of something else, and the chart data is appended after
        // them, as on a clipboard that already holds another kind of data.
        Handle scrap = ChartNewHandle(5);
        std::memcpy(*scrap, "TEXT ", 5);
        Check(AppendChartData(*area, area->objects, scrap, other) == 0, "a chart clipboard block");
        Seed("chartdata", other ? "page-other-order" : "page", bytesOf(scrap));
    }
    // A page of picture objects with a picture of their own: one turned by
    // 30 degrees, one centred at its natural size, one at the top-left.
    {
        auto pictures = std::make_unique<ChartArea>();
        // Sets the whole page to zero, and the viewport and the object list are then set up by
        // hand. The sample pages are prepared by a function of their own instead.
        std::memset(pictures.get(), 0, sizeof(ChartArea));
        ResetViewport(*pictures);
        Check(NewObjectList(0, &pictures->objects) == 0, "a page of pictures");
        // Twelve by eight pixels, the left half red and the right half blue, so that a turned or
        // moved picture can be told from the original.
        uint32_t pixels[12 * 8];
        for (uint32_t i = 0; i < 12 * 8; ++i)
            pixels[i] = i % 12 < 6 ? 0xFFFF0000u : 0xFF0000FFu;
        for (const uint8_t placement : { 0, 1, 2 }) {
            PictWriter w(0, 0, 12, 8);
            Check(w.DirectPixMap(pixels, 12, 8, 32, 0, 0, 12, 8, 0) == 0, "a picture of pixels");
            const std::vector<uint8_t> bytes = w.Finish();
            Handle picture = ChartNewHandle(int32_t(bytes.size()));
            std::memcpy(*picture, bytes.data(), bytes.size());
            // The writer gives the header with its high bytes first, while a picture in memory has
            // it in this machine's order, so it is swapped in place before the object is made.
            SwapPictHeader(*picture, uint32_t(bytes.size()));
            // The pictures stand side by side: each starts 40 points after the one before and is
            // 36 wide, which leaves a gap of 4.
            const int32_t left = placement * 40 * kDocUnitsPerPoint;
            Handle object = nullptr;
            Check(NewPictureObject(*pictures, picture, { 0, left, -30 * kDocUnitsPerPoint, left + 36 * kDocUnitsPerPoint },
                      &object) == 0,
                "a picture object");
            reinterpret_cast<ChartPictureObject*>(*object)->placement = placement;
            // Only the first picture is turned. The ids 50, 51 and 52 follow the placement and are
            // set before the object joins the page.
            ObjectOf(object)->angle = placement == 0 ? 30 : 0;
            ObjectOf(object)->id = 50 + placement;
            Check(AppendObject(*pictures, object, pictures->objects) == 0, "a picture on the page");
        }
        Handle doc = ChartNewHandle(0);
        Check(WriteChartDocument(*pictures, doc, 0, false) == 0, "a document of pictures");
        Seed("chartdocument", "pictures", bytesOf(doc));
        DisposeObjectList(*pictures, &pictures->objects);
    }
    Handle selection = nullptr;
    Check(NewObjectList(0, &selection) == 0, "a selection");
    // Takes copies of the second and third object for the selection. The page keeps its own, so
    // the two lists can be disposed of separately at the end.
    for (int16_t n : { 2, 3 }) {
        Handle copy = nullptr;
        Check(DuplicateObject(*area, HandleListAt(area->objects, n), &copy) == 0
                && AppendObject(*area, copy, selection) == 0,
            "a selected object");
    }
    Handle scrap = ChartNewHandle(0);
    Check(AppendChartData(*area, selection, scrap) == 0, "a selection's clipboard block");
    Seed("chartdata", "selection", bytesOf(scrap));
    // Pictures with their chart data, as a field or the clipboard holds
    // them: the whole document, its objects alone, and a picture alone.
    for (const bool settings : { true, false }) {
        Handle picture = nullptr;
        Check(PictureOfObjects(*area, area->objects, &picture, false) == 0
                && AppendChartDataBlock(*area, settings, area->objects, picture) == 0,
            "a chart picture");
        // Makes the handle longer by the trailer that a stored picture has at its end, since the
        // reader counts those bytes as not being part of the data.
        ChartSetHandleSize(picture, TbGetHandleSize(picture) + kStoredPictureTrailer);
        Seed("chartpicture", settings ? "document" : "objects", bytesOf(picture));
    }
    Handle plain = nullptr;
    Check(PictureOfObjects(*area, area->objects, &plain, true) == 0, "a plain chart picture");
    ChartSetHandleSize(plain, TbGetHandleSize(plain) + kStoredPictureTrailer);
    Seed("chartpicture", "picture", bytesOf(plain));
    // The selection has its own copies and goes first, then the page's objects and the print
    // record, which the page does not release by itself.
    DisposeObjectList(*area, &selection);
    DisposeObjectList(*area, &area->objects);
    ChartDisposeHandle(area->printRecord);
}

// Chart documents of a chart of each two-dimensional type that keeps
// options of its own (exploded wedges, an XY chart's regression lines and
// arrowheads, stacked lines, the series' pictures...), in both byte orders.
void ChartTypeSeeds()
{
    using namespace plotwell;
    // A chart type and the name its two seeds get.
    struct Kind {
        uint8_t type;
        const char* name;
    };
    for (const Kind kind : { Kind { kChartPie, "pie" }, Kind { kChartXY, "xy" }, Kind { kChartLine, "line" },
             Kind { kChartMarkers, "markers" }, Kind { kChartArea, "area" }, Kind { kChartPolar, "polar" },
             Kind { kChartPicture, "picture" } }) {
        // Every type gets a page of its own, so each seed holds one chart, and one type's options
        // cannot show up in another.
        auto area = std::make_unique<ChartArea>();
        PrepareSampleArea(*area);
        Handle table = nullptr;
        Check(NewSeriesTable(4, &table) == 0, "a series table");
        for (int16_t s = 1; s <= 4; ++s) {
            Handle values = nullptr;
            Check(NewValueArray(0, plotwell::kValueReal, 6, &values) == 0, "a value array");
            for (int32_t k = 1; k <= 6; ++k) {
                // The remainder is taken of k x 11 before the sum is made: for the first series
                // the values start 7 + 11 = 18 and 7 + 22 % 17 = 12. The series go up and down in
                // this way and lie 7 apart.
                const double value = s * 7 + k * 11 % 17;
                SetValueCell(values, k, &value);
            }
            // The series table takes the handle as it is, without a copy, so the array is not
            // disposed of here.
            SeriesAt(table, s)->values = values;
        }
        Handle categories = nullptr;
        Check(NewValueArray(0, plotwell::kValueReal, 6, &categories) == 0, "the categories");
        for (int32_t k = 1; k <= 6; ++k) {
            const double month = k;
            SetValueCell(categories, k, &month);
        }
        Handle chart = nullptr;
        // The chart is built from the categories, the names and the series table. They are not
        // disposed of afterwards; they go with the chart, which the page's object list releases.
        Check(NewChartFromData(*area, kind.type, kPlacementVisible, false, false, ChartSource(), categories,
                  SampleNames({ "One", "Two", "Three", "Four" }), table, &chart)
                == 0,
            "a chart of the type");
        Handle object = nullptr;
        // The chart has to be wrapped in an object and put on the page before the document is
        // written, since the document holds the page's objects.
        Check(MakeChartObject(*area, chart, &object) == 0 && InsertNewChart(*area, object, kPlacementVisible) == 0,
            "the chart's object");
        // Four of the types get options that no other type has. They are set after the chart
        // exists, because they change its own record; the other types keep their defaults.
        if (kind.type == kChartPie)
            Check(ExplodeWedges(chart, 2, 25) == 0 && SetPieStartAngle(chart, 30) == 0, "an exploded pie");
        if (kind.type == kChartXY)
            Check(SetXYOptions(chart, kXYMarkerSquare, kXYLineArrow, 1) == 0, "XY options");
        if (kind.type == kChartLine)
            Check(SetLineOptions(chart, 1, true, false) == 0, "stacked lines");
        if (kind.type == kChartPicture)
            Check(SetPictureOptions(chart, 1, 2, 2, 2) == 0, "tiled pictures");
        for (const bool other : { false, true }) {
            Handle doc = ChartNewHandle(0);
            Check(WriteChartDocument(*area, doc, 0, other) == 0, "a chart document");
            std::string bytes(reinterpret_cast<const char*>(*doc), size_t(TbGetHandleSize(doc)));
            ChartDisposeHandle(doc);
            Seed("chartdocument", (std::string(kind.name) + (other ? "-other-order" : "")).c_str(), bytes);
        }
        DisposeObjectList(*area, &area->objects);
        ChartDisposeHandle(area->printRecord);
    }
}

// Chart documents of a page with a chart of each three-dimensional type,
// in both byte orders.
void ChartDocument3DSeeds()
{
    using namespace plotwell;
    // Unlike the flat charts above, the three-dimensional types share one page, so the two seeds
    // hold all of them.
    auto area = std::make_unique<ChartArea>();
    PrepareSampleArea(*area);
    for (uint8_t type = kChart3DFirst; type <= kChart3DLast; ++type) {
        Handle table = nullptr;
        Check(NewSeriesTable(3, &table) == 0, "a 3D chart's series");
        for (int16_t s = 1; s <= 3; ++s) {
            Handle values = nullptr;
            Check(NewValueArray(0, plotwell::kValueReal, 4, &values) == 0, "a 3D chart's values");
            for (int32_t k = 1; k <= 4; ++k) {
                // Grows along both directions, by 7 for each category and by 3 for each series:
                // the first is 10 and the last 4 x 7 + 3 x 3 = 37.
                const double v = double(k * 7 + s * 3);
                SetValueCell(values, k, &v);
            }
            SeriesAt(table, s)->values = values;
        }
        Handle chart = nullptr;
        Handle object = nullptr;
        Check(NewChartFromData(*area, type, kPlacementVisible, false, false, ChartSource(),
                  SampleNames({ "Q1", "Q2", "Q3", "Q4" }), SampleNames({ "North", "South", "East" }), table, &chart)
                    == 0
                && MakeChartObject(*area, chart, &object) == 0 && InsertNewChart(*area, object, kPlacementVisible) == 0,
            "a 3D chart");
        // The first chart's category and series axes have titles, the
        // series title without a place.
        if (type == kChart3DFirst) {
            // One entry for each of the three axes; the null in the middle leaves that axis
            // without a title.
            const char* const titles[3] = { "Quarters", nullptr, "Regions" };
            for (int axis = 0; axis < 3; ++axis) {
                if (titles[axis] == nullptr)
                    continue;
                // A reference into the chart's own record, so filling it changes the chart. The
                // text has its length from the handle's size and no closing zero.
                AxisTitleRecord& title = Chart3DOf(chart).titles[axis];
                title.text = ChartNewHandle(int32_t(std::strlen(titles[axis])));
                Check(title.text != nullptr, "a 3D chart's title");
                std::memcpy(*title.text, titles[axis], std::strlen(titles[axis]));
            }
            // The title keeps its text but gets position 0, so a reader meets a text that is there
            // and not shown.
            Chart3DOf(chart).titles[2].position = 0;
        }
    }
    for (const bool other : { false, true }) {
        Handle doc = ChartNewHandle(0);
        Check(WriteChartDocument(*area, doc, 0, other) == 0, "a 3D chart document");
        Seed("chartdocument", other ? "page-3d-other-order" : "page-3d",
            std::string(reinterpret_cast<const char*>(*doc), size_t(TbGetHandleSize(doc))));
        ChartDisposeHandle(doc);
    }
    DisposeObjectList(*area, &area->objects);
}

// Runs the generators one after another. The exit status is 2 for a wrong call, 1 if a check or a
// write failed, and 0 if every seed was made.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // The folder and the framework have to be ready before the first generator: Seed needs the
    // one, and the handles need the memory manager from the other.
    gCorpus = argv[1];
    FuzzInitFramework();
    // Each generator sets up and takes down what it needs, such as the resource manager or the
    // byte-order descriptions, so a new one can be added anywhere in this list as long as it
    // leaves no global state behind.
    ResourceFileSeeds();
    SoundSeeds();
    PseudoFileSeeds();
    PseudoJournalSeeds();
    ConverterSeeds();
    ByteSwapSeeds();
    ChunkFileSeeds();
    PreferenceSeeds();
    ValueStreamSeeds();
    TextSeeds();
    ServerSessionSeeds();
    MemoryResourceFileSeeds();
    PictureSeeds();
    ConnectionSeeds();
    BitTransferSeeds();
    InstanceRequestSeeds();
    PictPlaySeeds();
    ImageFileSeeds();
    ServerFilesSeeds();
    ConnectionRecordSeeds();
    StructureAndRecordSeeds();
    CodeBlockSeeds();
    ValueCellSeeds();
    DiscoverySeeds();
    MethodCodeSeeds();
    ModuleSeeds();
    EntryFilterSeeds();
    FilteredTextSeeds();
    TableReplySeeds();
    SetReplySeeds();
    LanguageTextSeeds();
    UserSeeds();
    PluginSeeds();
    HostCallSeeds();
    EngineObjectSeeds();
    PrefetchReplySeeds();
    FormSeeds();
    SubformSeeds();
    DatabaseResourceSeeds();
    RelationSeeds();
    RelatedEntrySeeds();
    EntryTextSeeds();
    PrintDialogSeeds();
    StructureTextSeeds();
    GridSeeds();
    NamedFormatSeeds();
    ImportDocumentSeeds();
    ArchiveSeeds();
    PathListSeeds();
    ReportDocumentSeeds();
    ChartDocumentSeeds();
    ChartTypeSeeds();
    ChartDocument3DSeeds();
    // Reached even after failures, so the seeds that did work are in the folder. The number counts
    // failed checks and failed writes, and one bad step can add several.
    if (gFailures != 0)
        std::fprintf(stderr, "%d seeds failed\n", gFailures);
    return gFailures == 0 ? 0 : 1;
}
