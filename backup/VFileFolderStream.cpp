/*
 * Gathers files through the Add calls and writes them, in one fixed order, as the catalogue and
 * data of one archive. The Add calls only record paths or file objects. WriteArchive has
 * CollectEntries turn these into a list of entries with names and sizes, and that one list drives
 * both the catalogue and the data, so the two agree on order. WriteFork copies one fork and
 * advances fDone, which Report sets against the fTotal that CollectEntries summed. Settings, the
 * archive path and the Add calls must come before WriteArchive; errors met on the way are copied
 * to fErrors.
 */
#include "backup/VFileFolderStream.h"

#include "backup/ArchiveNames.h"
#include "backup/VCompressStream.h"
#include "backup/VFileStreamCutter.h"
#include "backup/VInterlacingStream.h"
#include "backup/VRedundancyStream.h"

#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VFileError.h"
#include "framework/core/VFileErrorStack.h"
#include "framework/core/VText.h"

#include <new>

// WriteArchive: the kind-0 progress call; every entry's file found and
// sized (nothing is written while one is missing or too large); the
// catalogue through its own compression layer, closed; the data part
// through its layers on the same segmented stream, reopened behind the
// catalogue; the kind-2 call. The first error ends the write.

namespace {

// One read and one PutData move at most this many bytes, and a cancel is noticed once per chunk,
// so the value also sets how soon a write stops.
constexpr uint32_t kWriterChunkSize = 65536;

// An empty result means that the path could not be converted; AddFolder skips such a file.
std::string WriterNativePath(const VPath& path)
{
    char text[kNativePathSize];
    return path.GetNativePath(text, sizeof text, kCharSetUTF8) ? std::string(text) : std::string();
}

// "/db/Sub/a.txt" gives "a.txt"; a path without a slash comes back whole.
std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A plain comparison of bytes, so a folder passed as prefix must end with "/": "/a/b" would also
// match "/a/bc".
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

int16_t PutU32(VStream& stream, uint32_t value)
{
    uint8_t bytes[4];
    StoreU32(bytes, value);
    return stream.PutData(bytes, 4);
}

// The name record of the framework's strings: L, and when L > 0 the
// character set 2 and L + 1 UTF-16 units, the last one 0.
int16_t PutName(VStream& stream, const std::string& name)
{
    // L counts UTF-16 units, not bytes or characters: an accented letter of two UTF-8 bytes is one
    // unit, a character beyond U+FFFF is two.
    const std::u16string units = Utf16FromUtf8(name);
    int16_t err = PutU32(stream, uint32_t(units.size()));
    // An empty name is the length 0 alone, with neither character set nor terminator behind it.
    if (err != kStreamNoErr || units.empty())
        return err;
    err = PutU32(stream, 2);
    std::string bytes;
    // Room for the units and the terminator: "ab" becomes the six bytes 61 00 62 00 00 00.
    bytes.reserve((units.size() + 1) * 2);
    for (char16_t unit : units) {
        // The low byte goes first by hand, so the record does not depend on the byte order of the
        // machine.
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    if (err == kStreamNoErr)
        err = stream.PutData(bytes.data(), uint32_t(bytes.size()));
    return err;
}

} // namespace

VFileFolderStream::VFileFolderStream()
    : fErrors(new VFileErrorStack())
{
}

// Defined here and not in the header, because destroying the unique_ptr members needs the full
// types VFile and VFileErrorStack, which the header only declares.
VFileFolderStream::~VFileFolderStream() = default;

int16_t VFileFolderStream::SetArchivePath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A bare file name, or a file directly in the root (slash at 0), has no folder to make.
    if (slash != std::string::npos && slash > 0) {
        VText folderText;
        const std::string folder = path.substr(0, slash + 1);
        folderText.FromChars(folder.data(), 0, int32_t(folder.size()), kCharSetUTF8);
        std::unique_ptr<VFolder> made(VFolder::CreatePath(folderText));
        if (!made)
            return kStreamErrMemory;
    }
    fArchiveFile.reset(new (std::nothrow) VFile(path.c_str(), kCharSetUTF8));
    return fArchiveFile ? kStreamNoErr : kStreamErrMemory;
}

// --- entries ---

int16_t VFileFolderStream::AddNamedFile(std::unique_ptr<VFile> file, std::unique_ptr<VFile> resourceFile,
    const std::string& tag)
{
    if (!file)
        return kStreamErrNothing;
    // The raw pointers are taken before ownership moves to fOwned. Moving a unique_ptr leaves the
    // object where it is, so they stay valid as long as this stream lives.
    fNamedFiles.emplace_back(file.get(), resourceFile.get());
    // fTags runs parallel to fNamedFiles: CollectEntries finds the tag of a file by the same
    // index, so both must grow together, even for an empty tag.
    fTags.push_back(tag);
    fOwned.push_back(std::move(file));
    if (resourceFile)
        fOwned.push_back(std::move(resourceFile));
    return kStreamNoErr;
}

int16_t VFileFolderStream::AddFile(const std::string& path)
{
    VFile file(path.c_str(), kCharSetUTF8);
    // Checked here so that the caller hears of it at once, and again in CollectEntries because the
    // file may be gone by the time of writing.
    if (!file.Exists())
        return kStreamErrNothing;
    fPlainFiles.push_back(path);
    return kStreamNoErr;
}

int16_t VFileFolderStream::AddFileAs(const std::string& path, const std::string& archiveFolder)
{
    VFile file(path.c_str(), kCharSetUTF8);
    if (!file.Exists())
        return kStreamErrNothing;
    fPairs.emplace_back(path, archiveFolder);
    return kStreamNoErr;
}

int16_t VFileFolderStream::AddFileNamed(const std::string& path, const std::string& name, const std::string& tag)
{
    VFile file(path.c_str(), kCharSetUTF8);
    if (!file.Exists())
        return kStreamErrNothing;
    // "./Data.x" with the tag "T" is stored as "./Data.x::T::". The name is final here;
    // CollectEntries does not pass it through NameForPath.
    fRenamed.emplace_back(path, tag.empty() ? name : name + "::" + tag + "::");
    return kStreamNoErr;
}

int16_t VFileFolderStream::AddFolder(const std::string& folder)
{
    // The closing slash is needed by NameForPath, which matches this text as a prefix and cuts the
    // last component out of it.
    std::string root = folder;
    if (root.empty() || root.back() != '/')
        root.push_back('/');
    VText rootText;
    rootText.FromChars(root.data(), 0, int32_t(root.size()), kCharSetUTF8);
    VFolder listed(rootText);
    std::unique_ptr<VArrayString> paths(listed.ListFilePaths(/*recursive=*/true, nullptr));
    if (!paths)
        return kStreamErrMemory;
    // Remembered so that NameForPath can later name the files below from this folder.
    fFolders.push_back(root);
    int32_t added = 0;
    bool anyFile = false;
    // The list counts from 1.
    for (int32_t i = 1; i <= paths->GetCount(); ++i) {
        VText text;
        paths->GetText(text, nullptr, i);
        const std::string path = WriterNativePath(VFile(text));
        if (path.empty())
            continue;
        // Set before the filter below, so a folder that holds nothing but left-out files is
        // accepted and simply adds no entry.
        anyFile = true;
        // The last pattern has the UTF-8 bytes of U+F00D, a private-use code point, where the
        // second has the carriage return.
        if (path.find(".DS_Store") != std::string::npos || path.find("Icon\r") != std::string::npos
            || path.find("Icon\xEF\x80\x8D") != std::string::npos)
            continue;
        fPlainFiles.push_back(path);
        ++added;
    }
    return anyFile ? kStreamNoErr : kStreamErrNothing;
}

// Tries the base folder first, then the added folders, and falls back to the bare file name. The
// first match decides.
std::string VFileFolderStream::NameForPath(const std::string& path) const
{
    if (!fBaseFolder.empty() && StartsWith(path, fBaseFolder))
        return "./" + path.substr(fBaseFolder.size());
    // Goes from the folder added last to the first, so with "/a/" and then "/a/b/" added, "/a/b/c"
    // is named "./b/c" and not "./a/b/c".
    for (size_t i = fFolders.size(); i-- > 0;) {
        const std::string& folder = fFolders[i];
        if (!StartsWith(path, folder))
            continue;
        // The root of the file system has no last component to name from.
        if (folder.find('/', 1) == std::string::npos)
            return path;
        // Starting at size - 2 steps over the closing slash: in "/home/db/" the search finds the
        // slash at 5, and "/home/db/x/y" becomes "./db/x/y".
        const size_t last = folder.rfind('/', folder.size() - 2);
        return "./" + path.substr(last + 1);
    }
    return "./" + FileNameOf(path);
}

// Fills entries in the order named, renamed, paired and plain files, and adds up fTotal. It stops
// at the first missing or too large file, which is before WriteArchive has touched a segment.
int16_t VFileFolderStream::CollectEntries(std::vector<Entry>& entries)
{
    auto add = [&](VFile* file, VFile* resourceFile, const std::string& name) -> int16_t {
        const int32_t size = file->GetSize(0);
        // A negative size is taken as one beyond the 32-bit limit; the message goes to fErrors
        // with the path of the file.
        if (size < 0) {
            PushError(*file, "The file size exceeds the limit allowed and cannot be saved.", kArchiveErrTooLarge);
            return kArchiveErrTooLarge;
        }
        // A resource fork whose size comes back negative counts as empty, and WriteArchive then
        // writes no record for it.
        const int32_t resourceSize = resourceFile != nullptr ? resourceFile->GetSize(1) : 0;
        entries.push_back({file, resourceFile, name, size, resourceSize < 0 ? 0 : resourceSize});
        fTotal += uint64_t(size) + uint64_t(resourceSize < 0 ? 0 : resourceSize);
        return kStreamNoErr;
    };
    // Entries hold plain pointers, so each file opened here is given to fOwned, which keeps it
    // alive through the data part. Null means out of memory.
    auto open = [&](const std::string& path) -> VFile* {
        auto* file = new (std::nothrow) VFile(path.c_str(), kCharSetUTF8);
        if (file != nullptr)
            fOwned.emplace_back(file);
        return file;
    };
    for (size_t i = 0; i < fNamedFiles.size(); ++i) {
        VFile* file = fNamedFiles[i].first;
        std::string name = NameForPath(WriterNativePath(*file));
        if (!fTags[i].empty())
            name += "::" + fTags[i] + "::";
        int16_t err = add(file, fNamedFiles[i].second, name);
        if (err != kStreamNoErr)
            return err;
    }
    for (const auto& [path, name] : fRenamed) {
        VFile* file = open(path);
        if (file == nullptr)
            return kStreamErrMemory;
        if (!file->Exists())
            return kStreamErrNothing;
        int16_t err = add(file, nullptr, name);
        if (err != kStreamNoErr)
            return err;
    }
    for (const auto& [path, archiveFolder] : fPairs) {
        VFile* file = open(path);
        if (file == nullptr)
            return kStreamErrMemory;
        if (!file->Exists())
            return kStreamErrNothing;
        // Backslashes become slashes and a closing slash is added: "Logs\Old" and "/db/a.txt" give
        // "Logs/Old/a.txt". An empty folder leaves the bare file name.
        std::string folder = archiveFolder;
        for (char& c : folder)
            c = c == '\\' ? '/' : c;
        if (!folder.empty() && folder.back() != '/')
            folder.push_back('/');
        int16_t err = add(file, nullptr, folder + FileNameOf(WriterNativePath(*file)));
        if (err != kStreamNoErr)
            return err;
    }
    for (const std::string& path : fPlainFiles) {
        VFile* file = open(path);
        if (file == nullptr)
            return kStreamErrMemory;
        if (!file->Exists())
            return kStreamErrNothing;
        int16_t err = add(file, nullptr, NameForPath(WriterNativePath(*file)));
        if (err != kStreamNoErr)
            return err;
    }
    return kStreamNoErr;
}

// --- writing ---

void VFileFolderStream::Report(int32_t kind, bool* cancel)
{
    if (!fProgress)
        return;
    uint8_t stop = 0;
    // Only kind 1 carries figures. They are split into low and high halves: 5368709120 bytes go
    // out as low 1073741824 and high 1.
    const uint64_t done = kind == 1 ? fDone : 0;
    const uint64_t total = kind == 1 ? fTotal : 0;
    fProgress(kind, uint32_t(done), uint32_t(done >> 32), uint32_t(total), uint32_t(total >> 32), &stop);
    // The flag is only ever set here, so a later report that does not ask to stop cannot undo an
    // earlier cancel.
    if (stop != 0)
        *cancel = true;
}

void VFileFolderStream::PushError(VFile& file, const char* message, int16_t code)
{
    // Without memory the message is lost, but the caller still returns the error code itself.
    auto* error = new (std::nothrow) VFileError();
    if (error == nullptr)
        return;
    VText text;
    text.FromChars(message, 0, int32_t(std::char_traits<char>::length(message)), kCharSetUTF8);
    error->SetMessage(text);
    const std::string path = WriterNativePath(file);
    text.FromChars(path.data(), 0, int32_t(path.size()), kCharSetUTF8);
    error->SetPath(text);
    error->SetError(code);
    fErrors->Push(error);
}

// Each write runs only while err is clear, so the first failure falls through to the end. The
// order of the fields is the order in which VFileFolderUnStream::ReadEntries takes them.
int16_t VFileFolderStream::WriteCatalogue(VStream& catalogue, const std::vector<Entry>& entries)
{
    int16_t err = PutU32(catalogue, kCatalogueTag);
    if (err == kStreamNoErr)
        err = PutU32(catalogue, kCatalogueVersion);
    // Says only that there is a compression layer: rates 1 and 2 both give 1. The method stands in
    // the header of every block.
    const uint8_t compressed = fRate != 0 ? 1 : 0;
    if (err == kStreamNoErr)
        err = catalogue.PutData(&compressed, 1);
    if (err == kStreamNoErr)
        err = PutU32(catalogue, fRedundancy);
    if (err == kStreamNoErr)
        err = PutU32(catalogue, fInterlacing);
    if (err == kStreamNoErr)
        err = PutU32(catalogue, uint32_t(entries.size()));
    for (const Entry& entry : entries) {
        if (err == kStreamNoErr)
            err = PutName(catalogue, entry.name);
        if (err == kStreamNoErr)
            err = PutU32(catalogue, entry.file->GetCreator());
        if (err == kStreamNoErr)
            err = PutU32(catalogue, entry.file->GetType());
        // CollectEntries refused negative sizes and took them from 32-bit values, so the cast
        // loses nothing.
        if (err == kStreamNoErr)
            err = PutU32(catalogue, uint32_t(entry.dataSize));
        if (err == kStreamNoErr)
            err = PutU32(catalogue, uint32_t(entry.resourceSize));
    }
    return err;
}

// Writes the tag and then the bytes of one fork, 0 for data and 1 for resource. buffer must hold
// kWriterChunkSize bytes.
int16_t VFileFolderStream::WriteFork(VFile& file, int16_t fork, VStream& stream, uint8_t* buffer, bool* cancel)
{
    const int32_t size = file.GetSize(fork);
    int16_t err = PutU32(stream, kFileDataTag);
    if (err != kStreamNoErr)
        return err;
    if (size < 0) {
        PushError(file, "The file size exceeds the limit allowed and cannot be saved.", kArchiveErrTooLarge);
        return kArchiveErrTooLarge;
    }
    // A file the database holds open is read where this routine wants,
    // whatever another process did to its position meanwhile.
    const bool opened = file.GetOpenState() <= kPathClosed;
    // Kept only for a file that was already open, to be put back at the end.
    const int32_t savedPosition = opened ? 0 : file.GetPos();
    if (opened) {
        err = file.Open(kFileOpenRead);
        if (err != kFileNoErr)
            return err;
    }
    int32_t position = 0;
    // Counts down from the size read at the start, so bytes appended to the file during the copy
    // are not taken.
    int32_t remaining = size;
    while (remaining > 0 && err == kStreamNoErr) {
        // 150000 bytes go out in chunks of 65536, 65536 and 18928.
        int32_t count = remaining < int32_t(kWriterChunkSize) ? remaining : int32_t(kWriterChunkSize);
        err = file.ReadDataAt(buffer, &count, position);
        // Reaching the end is no failure in itself: whatever was read is still written, and the
        // check of count below catches a read that gave nothing.
        if (err == kFileErrEnd)
            err = kFileNoErr;
        if (err != kFileNoErr)
            break;
        // Without this a file that became shorter would leave remaining above 0 and the loop would
        // never end.
        if (count <= 0) {
            err = kArchiveErrNothingRead;
            break;
        }
        err = stream.PutData(buffer, uint32_t(count));
        position += count;
        remaining -= count;
        fDone += uint64_t(count);
        Report(1, cancel);
        // An error of the write just made is kept in preference to the cancel.
        if (*cancel && err == kStreamNoErr)
            err = kArchiveErrCancelled;
    }
    if (opened) {
        (void)file.Close(false);   // read only: a failed close loses nothing
    } else if (savedPosition >= 0) {
        // A failure to restore the position is reported only when the copy itself went well.
        const int16_t back = file.SetPos(savedPosition);
        if (err == kStreamNoErr)
            err = back;
    }
    // The stack counts from 1, so the index GetCount() is the newest error.
    if (err != kStreamNoErr && file.ErrorStack().GetCount() > 0)
        fErrors->PushCopy(*file.ErrorStack().GetAt(file.ErrorStack().GetCount()));
    return err;
}

int16_t VFileFolderStream::WriteArchive()
{
    bool cancel = false;
    fDone = 0;
    fTotal = 0;
    Report(0, &cancel);
    if (cancel) {
        // The closing call is made even here, so a progress display that was started is also
        // ended.
        Report(2, &cancel);
        return kArchiveErrCancelled;
    }
    if (!fArchiveFile)
        return kStreamErrNothing;
    std::vector<Entry> entries;
    int16_t err = CollectEntries(entries);
    if (err != kStreamNoErr) {
        Report(2, &cancel);
        return err;
    }
    // One cutter serves both the catalogue and the data, which is why it lives outside the block
    // below.
    VFileStreamCutter segments(fArchiveFile.get(), fSegmentSize);
    segments.SetCreator(fCreator);
    segments.SetFileType(fFileType);
    segments.SetSegmentNameCallback(fSegmentNames);
    {
        // Method 0 whatever fRate says. This layer is also always present, because the reader must
        // get through it before it can learn which layers the data has.
        VCompressStream catalogue(&segments, 0);
        err = catalogue.OpenWriting();
        if (err == kStreamNoErr) {
            err = WriteCatalogue(catalogue, entries);
            // Closed even after a failed catalogue, with the first error kept. Closing writes the
            // short block that marks the end of the catalogue.
            const int16_t closed = catalogue.CloseWriting(/*setSize=*/true);
            if (err == kStreamNoErr)
                err = closed;
        }
    }
    if (err == kStreamNoErr) {
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kWriterChunkSize]());
        // Declared from the bottom layer up: locals are destroyed in reverse, so each layer goes
        // while the one it writes to still exists.
        std::unique_ptr<VInterlacingStream> interlacing;
        std::unique_ptr<VRedundancyStream> redundancy;
        std::unique_ptr<VCompressStream> compression;
        // Always the top of the chain so far. With all three layers on, file bytes pass
        // compression, then redundancy, then interlacing, and reach the segments last.
        VStream* outer = &segments;
        if (fInterlacing > 0) {
            interlacing.reset(new (std::nothrow) VInterlacingStream(outer, fInterlacing));
            outer = interlacing.get();
        }
        // A null outer means that the layer before could not be allocated; the rest are skipped
        // and the check below reports it.
        if (fRedundancy > 0 && outer != nullptr) {
            redundancy.reset(new (std::nothrow) VRedundancyStream(outer, fRedundancy));
            outer = redundancy.get();
        }
        if (fRate != 0 && outer != nullptr) {
            // Rate 1 selects method 1, any other rate but 0 selects method 0.
            compression.reset(new (std::nothrow) VCompressStream(outer, fRate == 1 ? 1 : 0));
            outer = compression.get();
        }
        if (!buffer || outer == nullptr)
            err = kStreamErrMemory;
        if (err == kStreamNoErr)
            err = outer->OpenWriting();
        if (err == kStreamNoErr) {
            for (const Entry& entry : entries) {
                err = WriteFork(*entry.file, 0, *outer, buffer.get(), &cancel);
                // The same condition as on reading, where a resource size other than 0 announces a
                // second tag and its bytes.
                if (err == kStreamNoErr && entry.resourceFile != nullptr && entry.resourceSize > 0)
                    err = WriteFork(*entry.resourceFile, 1, *outer, buffer.get(), &cancel);
                if (err != kStreamNoErr)
                    break;
            }
            // Closed after a failed entry too, and its error counts only when there was none
            // before.
            const int16_t closed = outer->CloseWriting(/*setSize=*/true);
            if (err == kStreamNoErr)
                err = closed;
        }
    }
    if (err != kStreamNoErr && segments.ErrorStack().GetCount() > 0)
        fErrors->PushCopy(*segments.ErrorStack().GetAt(segments.ErrorStack().GetCount()));
    fArchiveBasePath = segments.GetBasePath();
    Report(2, &cancel);
    // A cancel outranks any other error met.
    return cancel ? kArchiveErrCancelled : err;
}
