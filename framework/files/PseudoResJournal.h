// The journal that makes a pseudo resource file's updates atomic: while a
// file has one (CPseudoResFile::UseJournal), its writes wait in memory and
// go out together at the end of each update, first whole into the journal
// file beside it (and to the disk), then into the file itself (and to the
// disk); the journal is then emptied. A writer stopped at any moment leaves
// either the file as it was, with an empty, cut or partial journal (its
// check fails: it is ignored), or a whole journal, which the next opening
// applies again before it reads anything. So the file opens with its old
// contents or its new ones, never a mixture, and its bytes are exactly
// those the writes without a journal would have left.
//
// The journal file: "KQPJ", u32 version 1, u32 the data file's length
// after the writes, u32 count of writes, then each {u32 offset, u32
// length, the bytes}, then u32 the FNV-1a sum of everything before it; all
// numbers big-endian. Reads of the file while writes wait see them
// (Overlay). The journal's own file is kept open while the file is, and
// removed when the file is closed with nothing waiting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PseudoResJournal {
public:
    // The journal of the data file at dataPath: the file dataPath + "-journal".
    explicit PseudoResJournal(const std::string& dataPath);
    ~PseudoResJournal();
    PseudoResJournal(const PseudoResJournal&) = delete;
    PseudoResJournal& operator=(const PseudoResJournal&) = delete;

    const std::string& Path() const { return fPath; }

    // Applies a whole journal left by an update that did not end to the
    // open data file (refNum), brings it to the disk and empties the
    // journal; nothing when there is no whole journal. 0 or the file
    // layer's error.
    [[nodiscard]] int16_t Recover(int16_t refNum);

    // --- writes waiting ---
    bool HasPending() const { return !fWrites.empty(); }
    // The data file's length before the first write waiting.
    int32_t BaseLength() const { return fBaseLength; }
    // Keeps a write; baseLength is the data file's length, noted with the first.
    void Add(int32_t offset, const void* data, int32_t count, int32_t baseLength);
    // Lays the writes waiting over bytes read at offset.
    void Overlay(int32_t offset, void* buffer, int32_t count) const;
    // The writes as the data file is to take them, in their order.
    struct Write {
        int32_t offset;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Write>& Writes() const { return fWrites; }

    // The writes into the journal file, whole, and to the disk: from here on
    // an opening applies them. 0 or the file layer's error.
    [[nodiscard]] int16_t Save(int32_t finalLength);
    // Once the data file holds the writes (on the disk): the journal is
    // emptied and the writes are forgotten.
    void Finish();
    // Removes the journal file (the data file is closed, nothing waits).
    void Remove();

private:
    // Opens (making it when missing) the journal file; 0 or the error.
    int32_t OpenFile();

    std::string fPath;
    int32_t fFile = -1;
    std::vector<Write> fWrites;
    int32_t fBaseLength = 0;
};
