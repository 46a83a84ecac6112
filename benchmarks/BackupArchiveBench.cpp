// Backing up and restoring a folder of mixed files (texts, records-like
// pages, noise that does not compress), by default 1 GB (KQ_BENCH_BACKUP_MB
// sets the size): our archive writer with compact compression and our
// reader's restore, against tar piped through gzip -6 and back, on the same
// tree. Each side's result is checked: the restored tree must equal the
// source byte for byte; the archive sizes are reported as counters.
#include "backup/VFileFolderStream.h"
#include "backup/VFileFolderUnStream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Made once per process. mkdtemp replaces the X characters inside pattern, so that has to be a
// writable array; a fixed name serves when it fails. The closing slash lets callers append a file
// name directly.
const std::string& BenchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/kq-bench-backup-XXXXXX";
        std::string made = mkdtemp(pattern) != nullptr ? pattern : "/tmp/kq-bench-backup";
        return made + "/";
    }();
    return folder;
}

uint64_t TreeBytes()
{
    const char* size = std::getenv("KQ_BENCH_BACKUP_MB");
    // atoi gives 0 for text that is no number, so an unset, zero, negative or unreadable setting
    // falls back to 1024. The shift below turns megabytes into bytes: 64 becomes 67108864.
    const uint64_t megabytes = size != nullptr && std::atoi(size) > 0 ? uint64_t(std::atoi(size)) : 1024;
    return megabytes << 20;
}

// The source tree, made once: a third text, a third pages of repeated
// records, a third noise, in files of 64 KB to 8 MB in nested folders.
const std::string& SourceTree()
{
    static const std::string root = [] {
        const std::string tree = BenchFolder() + "tree/";
        // The fixed seed feeds file sizes and contents alike, so the same size setting gives the
        // same tree in every run.
        std::mt19937 random(26);
        uint64_t written = 0;
        // The total is tested only before a file is begun, so the tree can pass the target by just
        // under one file of up to 8 MB; FolderBytes gives the size really reached.
        for (int32_t n = 0; written < TreeBytes(); ++n) {
            // n % 3 also chooses the content below, so each sub folder holds one kind: sub0 text,
            // sub1 pages, sub2 noise. File 8 is noise in folder1/sub2.
            const std::string folder = tree + "folder" + std::to_string(n % 7) + "/sub" + std::to_string(n % 3) + "/";
            fs::create_directories(folder);
            const size_t size = size_t(65536) << (random() % 8);
            std::string bytes(size, '\0');
            switch (n % 3) {
            case 0:
                // The sentence is 51 characters with its closing space, so the index never reaches
                // the terminating null. Adding n shifts the start from file to file.
                for (size_t i = 0; i < size; ++i)
                    bytes[i] = "the order book keeps customers, cities and orders. "[(i + size_t(n)) % 51];
                break;
            case 1:
                // Each 4096-byte page opens with 200 random bytes and is filled up with the low
                // byte of its page number: byte 4296 is offset 200 of page 1 and holds 1.
                for (size_t i = 0; i < size; ++i)
                    bytes[i] = char((i % 4096) < 200 ? random() : i / 4096);
                break;
            default:
                for (char& c : bytes)
                    c = char(random());
                break;
            }
            std::ofstream(folder + "file" + std::to_string(n) + ".bin", std::ios::binary)
                .write(bytes.data(), std::streamsize(size));
            written += size;
        }
        return tree;
    }();
    return root;
}

bool SameTree(const std::string& a, const std::string& b)
{
    // diff exits with 0 only when both trees hold the same names and contents; a difference or a
    // missing folder gives another status and so false.
    const std::string diff = "diff -r -q '" + a + "' '" + b + "' > /dev/null 2>&1";
    return std::system(diff.c_str()) == 0;
}

uint64_t FolderBytes(const std::string& folder)
{
    uint64_t bytes = 0;
    // With the error code, a folder that can't be opened gives an empty walk and a result of 0
    // instead of an exception.
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return bytes;
}

int16_t WriteOurs(const std::string& archive)
{
    VFileFolderStream writer;
    int16_t err = writer.SetArchivePath(archive);
    writer.SetCompressionRate(2);
    if (err == 0)
        err = writer.AddFolder(SourceTree());
    return err == 0 ? writer.WriteArchive() : err;
}

int16_t RestoreOurs(const std::string& archive, const std::string& folder)
{
    // Clearing the target first keeps leftovers of an earlier restore out of the tree comparison.
    fs::remove_all(folder);
    VFileFolderUnStream reader;
    int16_t err = reader.SetArchivePath(archive);
    if (err == 0)
        err = reader.SetDestinationFolder(folder);
    return err == 0 ? reader.RestoreAll() : err;
}

int WritePeer(const std::string& archive)
{
    // Names are stored relative to the tree, with no tree/ prefix. The status is that of gzip, the
    // last command of the pipe; a tar that stopped early shows only in the tree comparison.
    const std::string command = "tar -cf - -C '" + SourceTree() + "' . | gzip -6 > '" + archive + "'";
    return std::system(command.c_str());
}

int RestorePeer(const std::string& archive, const std::string& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string command = "gzip -dc '" + archive + "' | tar -xf - -C '" + folder + "'";
    return std::system(command.c_str());
}

void BM_BackupFolder_Ours(benchmark::State& state)
{
    const std::string archive = BenchFolder() + "ours.KBK";
    (void)SourceTree();
    int16_t err = 0;
    for (auto _ : state)
        err = WriteOurs(archive);
    if (err != 0) {
        state.SkipWithError("the archive was not written");
        return;
    }
    // The restore of what was written is the tree.
    const std::string check = BenchFolder() + "ours-check/";
    // Our archive keeps the name of the added folder, so the restored files lie under tree/,
    // unlike the peer's.
    if (RestoreOurs(archive, check) != 0 || !SameTree(SourceTree(), check + "tree/"))
        state.SkipWithError("the archive does not restore the tree");
    state.counters["archive_MB"] = double(fs::file_size(archive)) / 1048576.0;
    // Throughput counts source bytes, not archive bytes, so a better compression ratio doesn't
    // distort the comparison.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FolderBytes(SourceTree())));
}

void BM_BackupFolder_Peer(benchmark::State& state)
{
    const std::string archive = BenchFolder() + "peer.tgz";
    (void)SourceTree();
    int status = 0;
    for (auto _ : state)
        status = WritePeer(archive);
    const std::string check = BenchFolder() + "peer-check/";
    if (status != 0 || RestorePeer(archive, check) != 0 || !SameTree(SourceTree(), check)) {
        state.SkipWithError("tar | gzip did not give the tree back");
        return;
    }
    state.counters["archive_MB"] = double(fs::file_size(archive)) / 1048576.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FolderBytes(SourceTree())));
}

void BM_RestoreFolder_Ours(benchmark::State& state)
{
    const std::string archive = BenchFolder() + "ours-restore.KBK";
    const std::string folder = BenchFolder() + "ours-restored/";
    if (WriteOurs(archive) != 0) {
        state.SkipWithError("the archive was not written");
        return;
    }
    int16_t err = 0;
    for (auto _ : state) {
        // Removing the previous result is kept out of the time; the restore's own remove_all then
        // finds nothing left to delete.
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
        err = RestoreOurs(archive, folder);
    }
    if (err != 0 || !SameTree(SourceTree(), folder + "tree/"))
        state.SkipWithError("the restore is not the tree");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FolderBytes(SourceTree())));
}

void BM_RestoreFolder_Peer(benchmark::State& state)
{
    const std::string archive = BenchFolder() + "peer-restore.tgz";
    const std::string folder = BenchFolder() + "peer-restored/";
    if (WritePeer(archive) != 0) {
        state.SkipWithError("tar | gzip failed");
        return;
    }
    int status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
        status = RestorePeer(archive, folder);
    }
    if (status != 0 || !SameTree(SourceTree(), folder))
        state.SkipWithError("gzip | tar did not give the tree back");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FolderBytes(SourceTree())));
}

}  // namespace

// The peer runs in child processes: both sides are timed by the wall clock.
BENCHMARK(BM_BackupFolder_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// One iteration is fixed because a single pass already covers the whole tree; otherwise the
// library would choose the count itself.
BENCHMARK(BM_BackupFolder_Peer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RestoreFolder_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RestoreFolder_Peer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
