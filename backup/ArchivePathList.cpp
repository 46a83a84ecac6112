/*
 * Loads and stores lists of UTF-8 paths in preference streams, through a compression layer and a
 * string array. Appending and removing are read-change-write cycles: each asks the maker for one
 * stream to read and a second one to write, and a failed read ends the call before anything is
 * written. Nothing is cached between calls, so the stored list is the only state.
 */
#include "backup/ArchivePathList.h"

#include "backup/VCompressStream.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStream.h"
#include "framework/core/VText.h"

#include <algorithm>
#include <cctype>

namespace {

// The lists' layer: the block compressor of method 0.
constexpr int32_t kPathListMethod = 0;

std::string Utf8Of(const VString& text)
{
    // Four bytes per unit hold any UTF-8 form, plus one for the terminator; the string is then cut
    // at that terminator.
    std::string bytes(size_t(text.GetLength()) * 4 + 1, '\0');
    text.ToCString(bytes.data(), int32_t(bytes.size()), kCharSetUTF8);
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return bytes;
}

// Folds byte by byte, so the result serves for comparing only and is never stored.
std::string Folded(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

uint32_t ArchivePathListType(int32_t kind)
{
    switch (kind) {
    case kArchivePathsWritten: return ArchiveTag("BKBP");
    case kArchiveDataPaths: return ArchiveTag("BKDP");
    case kArchiveStructurePaths: return ArchiveTag("BKSP");
    default: return 0;
    }
}

int16_t ReadArchivePathList(const PrefStreamMaker& make, int32_t kind, std::vector<std::string>* list)
{
    list->clear();
    std::unique_ptr<VStream> stored = make(ArchivePathListType(kind));
    if (stored == nullptr)
        return -1;
    // The layer borrows the stream; stored is declared first and so outlives it.
    VCompressStream layer(stored.get(), kPathListMethod);
    int16_t err = layer.OpenReading();
    if (err != 0)
        return err;
    // Nothing stored: an empty list (the layer has no last block to find).
    if (stored->GetSize() != 0) {
        // The array measures what is left against the stream's size, which
        // only a stream in memory knows: the list's bytes are read there.
        VHandleStream plain(nullptr);
        err = plain.OpenWriting();
        char piece[4096];
        while (err == 0) {
            uint32_t count = sizeof piece;
            const int16_t read = layer.GetData(piece, &count);
            // Bytes can arrive together with the end code or an error, so they are kept before the
            // code is looked at.
            if (count != 0)
                err = plain.PutData(piece, count);
            if (read == kStreamErrEnd)
                break;
            if (read != 0 && err == 0)
                err = read;
        }
        // Closed even after a failed copy; the earlier error is the one that counts.
        const int16_t written = plain.CloseWriting(true);
        if (err == 0)
            err = written;
        if (err == 0)
            err = plain.OpenReading();
        if (err == 0) {
            VArrayString array(0);
            err = array.ReadFromStream(plain, 0);
            // The array counts its items from 1.
            for (int32_t i = 1; err == 0 && i <= array.GetCount(); ++i) {
                VText text;
                array.GetText(text, nullptr, i);
                list->push_back(Utf8Of(text));
            }
            (void)plain.CloseReading();   // read whole or not, the bytes are no longer needed
        }
        // The stream does not own the memory it made.
        if (plain.GetHandle() != nullptr)
            gMemoryMgr->DisposeHandle(plain.GetHandle());
    }
    // Read to its end on purpose: the end it reports is no fault.
    const int16_t closed = layer.CloseReading();
    if (err == 0 && closed != kStreamErrEnd)
        err = closed;
    // A list that failed halfway is not handed out in part.
    if (err != 0)
        list->clear();
    return err;
}

int16_t WriteArchivePathList(const PrefStreamMaker& make, int32_t kind, const std::vector<std::string>& list)
{
    std::unique_ptr<VStream> stored = make(ArchivePathListType(kind));
    if (stored == nullptr)
        return -1;
    VCompressStream layer(stored.get(), kPathListMethod);
    int16_t err = layer.OpenWriting();
    if (err != 0)
        return err;
    VArrayString array(0);
    for (const std::string& path : list) {
        VText text;
        text.FromChars(path.data(), 0, int32_t(path.size()), kCharSetUTF8);
        array.AppendString(text, true);
    }
    const int16_t written = array.WriteToStream(layer, 0);
    // The layer is closed even when the array did not write, and an error of closing goes before
    // the array's.
    err = layer.CloseWriting(true);
    return err != 0 ? err : written;
}

int16_t AppendArchivePath(const PrefStreamMaker& make, const std::string& path, int32_t kind)
{
    std::vector<std::string> list;
    const int16_t err = ReadArchivePathList(make, kind, &list);
    if (err != 0)
        return err;
    // No check for duplicates: a path appended twice is listed twice, and RemoveArchivePath then
    // takes out one of them per call.
    list.push_back(path);
    return WriteArchivePathList(make, kind, list);
}

int16_t RemoveArchivePath(const PrefStreamMaker& make, const std::string& path, int32_t kind)
{
    std::vector<std::string> list;
    const int16_t err = ReadArchivePathList(make, kind, &list);
    if (err != 0)
        return err;
    const std::string wanted = Folded(path);
    const auto found
        = std::find_if(list.begin(), list.end(), [&](const std::string& item) { return Folded(item) == wanted; });
    // A path that is not listed counts as success.
    if (found == list.end())
        return 0;
    list.erase(found);
    return WriteArchivePathList(make, kind, list);
}
