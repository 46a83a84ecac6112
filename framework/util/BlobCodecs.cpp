/*
 * Packs a byte vector in place into a tagged container of separately coded chunks, and unpacks it
 * again. CompressBlobBytes writes three big-endian words (magic, method tag, expanded size), then
 * for each chunk four words and its data, coded by one of two codecs or raw when coding does not
 * pay. ExpandBlobBytes walks the same layout and checks each chunk's checksums. Both build the
 * result in a separate vector and swap it in at the end, so a failure leaves the caller's bytes as
 * they were. Each codec's expander must repeat its compressor's steps in the same order, since
 * neither the position table nor the code tables' codes are stored.
 */
#include "framework/util/BlobCodecs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <queue>

namespace {

constexpr uint32_t kMagic = 0x52615661;      // 'RaVa'
constexpr uint32_t kTagLzss = 0x4C5A5353;    // 'LZSS'
constexpr uint32_t kTagLz3a = 0x4C5A3361;    // 'LZ3a'
// The shortest container the expander takes; the describing reader wants
// one byte more.
constexpr int64_t kMinimumContainer = 28;
constexpr int64_t kMinimumDescribed = 29;

uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void AppendU32(BlobBytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// The top bit comes back as the lowest, so no bit of the running checksum is shifted away.
uint32_t RotateLeft(uint32_t value)
{
    return (value << 1) | (value >> 31);
}

// --- LZRW3-A ---

// A table of 512 sets of 8 positions. Every entry starts at this string;
// -1 stands for it in the table.
constexpr int32_t kLz3aSets = 512;
// Must stay a power of two, because Enter wraps its cursor with a mask. 512 sets of 8 give 4,096
// entries, which is what the 12-bit index of a copy item can name.
constexpr int32_t kLz3aDepth = 8;
constexpr int32_t kLz3aMinMatch = 3;
// The lengths 3 to 18 are 16 values, so a length less 3 fills exactly the 4 bits a copy item has
// for it.
constexpr int32_t kLz3aMaxMatch = 18;
constexpr int32_t kLz3aFlagSize = 4;
constexpr uint8_t kLz3aCompressedFlag = 0;
constexpr uint8_t kLz3aCopiedFlag = 1;
constexpr int32_t kStartEntry = -1;
// As long as the longest match, so a comparison or copy from an unused entry stays inside it. Both
// sides must hold the same characters, since a copy item may refer to them before any text has
// been entered.
const uint8_t kLz3aStartString[kLz3aMaxMatch] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3',
    '4', '5', '6', '7', '8'};

// Reads three bytes from p, which must exist. The bytes 0, 0, 1 give 40543 >> 4 = 2533, and the
// low 9 bits of that are set 485.
uint32_t Lz3aSet(const uint8_t* p)
{
    return ((40543u * ((uint32_t(p[0]) << 8) ^ (uint32_t(p[1]) << 4) ^ uint32_t(p[2]))) >> 4) & (kLz3aSets - 1);
}

// The table both sides keep alike. A literal's position waits until the
// second item after it is coded (its hash needs the two bytes behind it),
// or enters before a copy's position, older first.
class Lz3aTable {
public:
    Lz3aTable() { fEntries.fill(kStartEntry); }

    int32_t Entry(int32_t index) const { return fEntries[size_t(index)]; }

    void Enter(const uint8_t* data, int32_t position)
    {
        const uint32_t set = Lz3aSet(data + position);
        // One cursor serves all the sets, so the slot overwritten depends on how many entries were
        // made in total, not on the age of those in this set. Set 485 with the cursor at 3 writes
        // entry 3883.
        fEntries[set * kLz3aDepth + fCycle] = position;
        fCycle = (fCycle + 1) & (kLz3aDepth - 1);
    }

    void Literal(const uint8_t* data, int32_t position)
    {
        // With literals at 10, 11 and 12, the third call enters 10 and keeps 11 and 12 waiting. By
        // then the expander has written bytes 10 to 12, which the hash of 10 reads.
        if (fPendingCount == 2) {
            Enter(data, fPending[0]);
            fPending[0] = fPending[1];
            fPendingCount = 1;
        }
        fPending[fPendingCount++] = position;
    }

    void Copy(const uint8_t* data, int32_t position)
    {
        // The waiting literals can be entered now because the copy supplies the bytes behind them.
        // Of the copied bytes only the first position is entered; the expander goes through this
        // same routine and so stays in step.
        for (int32_t i = 0; i < fPendingCount; ++i)
            Enter(data, fPending[i]);
        fPendingCount = 0;
        Enter(data, position);
    }

private:
    std::array<int32_t, kLz3aSets * kLz3aDepth> fEntries;
    uint32_t fCycle = 0;
    int32_t fPending[2] = {};
    int32_t fPendingCount = 0;
};

const uint8_t* Lz3aEntryBytes(const uint8_t* data, int32_t entry)
{
    return entry == kStartEntry ? kLz3aStartString : data + entry;
}

// Throws away whatever was coded so far and stores the source behind its flag. The result is 4
// bytes longer than the source, so CompressBlobBytes then stores the chunk raw.
int32_t Lz3aCopied(const uint8_t* source, int32_t length, BlobBytes& out)
{
    out.assign(size_t(kLz3aFlagSize), 0);
    out[0] = kLz3aCopiedFlag;
    out.insert(out.end(), source, source + length);
    return int32_t(out.size());
}

// --- LHA -lh5- ---

constexpr int32_t kLhWindow = 8192;
constexpr int32_t kLhMaxMatch = 256;
constexpr int32_t kLhMinMatch = 3;
// A length takes the code length + 253, so 3 becomes 256 and 256 becomes 509.
constexpr int32_t kLhLiteralCodes = 510;    // 256 literals, lengths 3..256
// Classes 0 to 13: a distance less 1 is at most 8191, which has 13 bits.
constexpr int32_t kLhPositionCodes = 14;
// Three codes for runs of zeros, then lengths 1 to 16 moved up by 2 to 3..18.
constexpr int32_t kLhLengthCodes = 19;
constexpr int32_t kLhLiteralCountBits = 9;
constexpr int32_t kLhPositionCountBits = 4;
constexpr int32_t kLhLengthCountBits = 5;
constexpr int32_t kLhMaxCodeLength = 16;
// The item count of a block is written in 16 bits, so no block may hold more.
constexpr int32_t kLhBlockLimit = 0xFFFF;
// How many earlier positions of one hash the match search looks at.
constexpr int32_t kLhChainLimit = 256;

class BitWriter {
public:
    explicit BitWriter(BlobBytes& out) : fOut(out) {}

    // Bits go out highest first: count 3 with value 5 writes 1, 0, 1. A count of 0 writes nothing,
    // which is how the symbol of a one-symbol tree costs no bits.
    void Put(int32_t count, uint32_t value)
    {
        for (int32_t i = count - 1; i >= 0; --i) {
            fByte = uint8_t((fByte << 1) | ((value >> i) & 1));
            if (++fBits == 8) {
                fOut.push_back(fByte);
                fByte = 0;
                fBits = 0;
            }
        }
    }

    // Seven zeros complete a byte that holds at least one bit. When no bit is waiting they do not
    // fill a byte, so nothing is added.
    void Flush() { Put(7, 0); }

private:
    BlobBytes& fOut;
    uint8_t fByte = 0;
    int32_t fBits = 0;
};

class BitReader {
public:
    BitReader(const uint8_t* data, int32_t length) : fData(data), fLength(length) {}

    uint32_t Bit()
    {
        const int64_t byte = fPosition >> 3;
        const uint32_t bit = byte < fLength ? (fData[byte] >> (7 - (fPosition & 7))) & 1 : 0;
        // The position moves on even past the end, since Overrun measures how far the reading has
        // gone.
        ++fPosition;
        return bit;
    }

    uint32_t Get(int32_t count)
    {
        uint32_t value = 0;
        for (int32_t i = 0; i < count; ++i)
            value = (value << 1) | Bit();
        return value;
    }

    // Past the end the stream reads zeros; a decoder that keeps reading far
    // past it is reading damage.
    bool Overrun() const { return fPosition > int64_t(fLength) * 8 + 64; }

private:
    const uint8_t* fData;
    int64_t fLength;
    int64_t fPosition = 0;
};

// Code lengths for the counted symbols, at most 16 bits (the leaves below
// 16 move up until the sum of the code space is exact). Answers the one
// symbol when only one is counted (its length stays 0), else -1.
int32_t MakeCodeLengths(const uint32_t* frequency, int32_t count, uint8_t* lengths)
{
    std::fill(lengths, lengths + count, uint8_t(0));
    std::vector<int32_t> used;
    for (int32_t i = 0; i < count; ++i)
        if (frequency[i] != 0)
            used.push_back(i);
    // With nothing counted, symbol 0 is answered as the only one. This happens for the position
    // tree of a block without copies, which must still be written.
    if (used.empty())
        return 0;
    if (used.size() == 1)
        return used[0];
    // Huffman's tree over the used symbols; nodes past them are inner.
    const size_t leaves = used.size();
    // A tree over n leaves has 2n - 1 nodes, so twice the leaves is enough room. A parent of -1
    // marks the root once the merging is done.
    std::vector<uint64_t> weight(leaves * 2);
    std::vector<int32_t> parent(leaves * 2, -1);
    using Item = std::pair<uint64_t, int32_t>;
    // Items compare by weight and then by node number, so equal weights are merged in a fixed
    // order and the same input gives the same lengths.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (size_t i = 0; i < leaves; ++i) {
        weight[i] = frequency[used[i]];
        heap.push({weight[i], int32_t(i)});
    }
    int32_t next = int32_t(leaves);
    while (heap.size() > 1) {
        const Item a = heap.top();
        heap.pop();
        const Item b = heap.top();
        heap.pop();
        weight[size_t(next)] = a.first + b.first;
        parent[size_t(a.second)] = next;
        parent[size_t(b.second)] = next;
        heap.push({weight[size_t(next)], next});
        ++next;
    }
    std::vector<int32_t> depth(leaves);
    int32_t lengthCount[kLhMaxCodeLength + 2] = {};
    for (size_t i = 0; i < leaves; ++i) {
        int32_t d = 0;
        for (int32_t node = int32_t(i); parent[size_t(node)] >= 0; node = parent[size_t(node)])
            ++d;
        depth[i] = d;
        // Leaves deeper than 16 are counted as 16. That claims more code space than there is,
        // which the loop below puts right.
        ++lengthCount[std::min(d, kLhMaxCodeLength)];
    }
    uint32_t sum = 0;
    // Code space is counted in units of one 16-bit code: a code of length i takes 2^(16 - i)
    // units, and a complete tree adds up to exactly 65536.
    for (int32_t i = 1; i <= kLhMaxCodeLength; ++i)
        sum += uint32_t(lengthCount[i]) << (kLhMaxCodeLength - i);
    while (sum != (1u << kLhMaxCodeLength)) {
        // Each pass takes one code of length 16 away and splits the longest shorter code into two
        // of one bit more, the second of which serves the leaf that lost its code. The split keeps
        // the sum and the removal lowers it by 1, so the number of leaves stays the same and the
        // sum falls to 65536.
        --lengthCount[kLhMaxCodeLength];
        for (int32_t i = kLhMaxCodeLength - 1; i > 0; --i) {
            if (lengthCount[i] != 0) {
                --lengthCount[i];
                lengthCount[i + 1] += 2;
                break;
            }
        }
        --sum;
    }
    // The rarest symbols take the longest codes.
    std::vector<size_t> order(leaves);
    for (size_t i = 0; i < leaves; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return depth[a] != depth[b] ? depth[a] > depth[b] : weight[a] < weight[b];
    });
    size_t k = 0;
    // The counts add up to the number of leaves, so k ends exactly at the end of order.
    for (int32_t length = kLhMaxCodeLength; length > 0; --length)
        for (int32_t n = 0; n < lengthCount[length]; ++n)
            lengths[used[order[k++]]] = uint8_t(length);
    return -1;
}

// Canonical codes: shorter codes first, then by symbol.
void MakeCodes(const uint8_t* lengths, int32_t count, uint16_t* codes)
{
    uint32_t lengthCount[kLhMaxCodeLength + 1] = {};
    for (int32_t i = 0; i < count; ++i)
        ++lengthCount[lengths[i]];
    // start[i] is the first code of length i. Lengths 1, 2, 2 give start[1] = 0 and start[2] = (0
    // + 1) << 1 = 2, so the codes are 0, 10 and 11. LhDecoder rebuilds the same numbering from the
    // lengths alone, so the two must change together.
    uint32_t start[kLhMaxCodeLength + 2] = {};
    for (int32_t i = 1; i <= kLhMaxCodeLength; ++i)
        start[i + 1] = (start[i] + lengthCount[i]) << 1;
    for (int32_t i = 0; i < count; ++i)
        codes[i] = lengths[i] != 0 ? uint16_t(start[lengths[i]]++) : uint16_t(0);
}

// One tree as the block writes it: its lengths and codes, or one symbol.
struct LhTree {
    std::vector<uint8_t> lengths;
    std::vector<uint16_t> codes;
    // At 0 or above, this is the only symbol and every length is 0, so Put writes no bits for it;
    // -1 means that lengths and codes are in use.
    int32_t single = -1;

    void Build(const uint32_t* frequency, int32_t count)
    {
        lengths.assign(size_t(count), 0);
        codes.assign(size_t(count), 0);
        single = MakeCodeLengths(frequency, count, lengths.data());
        MakeCodes(lengths.data(), count, codes.data());
    }

    void Put(BitWriter& writer, int32_t symbol) const
    {
        writer.Put(lengths[size_t(symbol)], codes[size_t(symbol)]);
    }
};

// The length and position trees' lengths: under 7 in 3 bits, longer as ones
// closed by a zero; after the `special`th length, 2 bits of zeros skipped.
void WriteLengths(BitWriter& writer, const LhTree& tree, int32_t countBits, int32_t special)
{
    // Trailing zero lengths are left out; the reader starts from an array of zeros, so they come
    // back by themselves.
    int32_t count = int32_t(tree.lengths.size());
    while (count > 0 && tree.lengths[size_t(count - 1)] == 0)
        --count;
    writer.Put(countBits, uint32_t(count));
    int32_t i = 0;
    while (i < count) {
        const int32_t length = tree.lengths[size_t(i++)];
        // Length 7 is written as the 4 bits 1110 and length 9 as the 6 bits 111110. The reader
        // takes three ones as 7 and adds one for each further 1 up to the closing 0.
        if (length <= 6)
            writer.Put(3, uint32_t(length));
        else
            writer.Put(length - 3, (1u << (length - 3)) - 2);
        // Up to three zero lengths at places 3 to 5 are passed over and their number is sent in 2
        // bits, even when it is 0, because the reader expects the field here. Callers with no such
        // place pass -1, which i does not reach.
        if (i == special) {
            while (i < 6 && i < count && tree.lengths[size_t(i)] == 0)
                ++i;
            writer.Put(2, uint32_t((i - 3) & 3));
        }
    }
}

void WriteSingle(BitWriter& writer, int32_t countBits, int32_t symbol)
{
    // A count of 0 tells the reader that one symbol follows in place of a list of lengths.
    writer.Put(countBits, 0);
    writer.Put(countBits, uint32_t(symbol));
}

struct LhItem {
    uint16_t code;        // a literal, or a length + 253
    uint16_t distance;    // the back distance - 1
};

// The number of significant bits: 0 gives 0, 1 gives 1, 5 gives 3 and 8191 gives 13.
int32_t PositionClass(uint32_t distance)
{
    int32_t bits = 0;
    while (distance != 0) {
        distance >>= 1;
        ++bits;
    }
    return bits;
}

// Writes one block: the item count, the tree that codes the literal lengths, the literal lengths,
// the position tree, then the items. The trees stand before the items, so all items are counted
// first and have to be held in memory. The caller passes 1 to 65535 items; the expander takes a
// count of 0 as damage.
void SendBlock(BitWriter& writer, const std::vector<LhItem>& items)
{
    uint32_t literalFrequency[kLhLiteralCodes] = {};
    uint32_t positionFrequency[kLhPositionCodes] = {};
    for (const LhItem& item : items) {
        ++literalFrequency[item.code];
        if (item.code >= 256)
            ++positionFrequency[PositionClass(item.distance)];
    }
    LhTree literals;
    literals.Build(literalFrequency, kLhLiteralCodes);
    writer.Put(16, uint32_t(items.size()));
    if (literals.single < 0) {
        int32_t count = kLhLiteralCodes;
        while (count > 0 && literals.lengths[size_t(count - 1)] == 0)
            --count;
        // The zero runs of the literal lengths, as the length tree codes them.
        uint32_t lengthFrequency[kLhLengthCodes] = {};
        // This pass only counts symbols. It must split the runs exactly as the writing pass below
        // does, or that pass would ask for a symbol that was given no code.
        for (int32_t i = 0; i < count;) {
            const int32_t length = literals.lengths[size_t(i++)];
            if (length != 0) {
                ++lengthFrequency[length + 2];
                continue;
            }
            int32_t run = 1;
            while (i < count && literals.lengths[size_t(i)] == 0) {
                ++i;
                ++run;
            }
            if (run <= 2)
                lengthFrequency[0] += uint32_t(run);
            else if (run <= 18)
                ++lengthFrequency[1];
            else if (run == 19) {
                // A run of 19 falls between the two run codes: code 1 reaches 18 and code 2 starts
                // at 20. It goes out as a single zero and a run of 18.
                ++lengthFrequency[0];
                ++lengthFrequency[1];
            } else
                ++lengthFrequency[2];
        }
        LhTree lengthTree;
        lengthTree.Build(lengthFrequency, kLhLengthCodes);
        if (lengthTree.single < 0)
            WriteLengths(writer, lengthTree, kLhLengthCountBits, 3);
        else
            WriteSingle(writer, kLhLengthCountBits, lengthTree.single);
        // The count is at most 510, so it fits the 9 bits.
        writer.Put(kLhLiteralCountBits, uint32_t(count));
        for (int32_t i = 0; i < count;) {
            const int32_t length = literals.lengths[size_t(i++)];
            if (length != 0) {
                lengthTree.Put(writer, length + 2);
                continue;
            }
            int32_t run = 1;
            while (i < count && literals.lengths[size_t(i)] == 0) {
                ++i;
                ++run;
            }
            if (run <= 2) {
                for (int32_t n = 0; n < run; ++n)
                    lengthTree.Put(writer, 0);
            } else if (run <= 18) {
                lengthTree.Put(writer, 1);
                // The 4 bits hold the run less 3: a run of 7 is sent as 4.
                writer.Put(4, uint32_t(run - 3));
            } else if (run == 19) {
                lengthTree.Put(writer, 0);
                lengthTree.Put(writer, 1);
                writer.Put(4, 15);
            } else {
                lengthTree.Put(writer, 2);
                // A run of 50 is sent as code 2 and the number 30.
                writer.Put(kLhLiteralCountBits, uint32_t(run - 20));
            }
        }
    } else {
        // The reader always takes a length tree first, so a one-symbol tree is written to fill its
        // place; the single literal follows in 9 bits.
        WriteSingle(writer, kLhLengthCountBits, 0);
        WriteSingle(writer, kLhLiteralCountBits, literals.single);
    }
    LhTree positions;
    positions.Build(positionFrequency, kLhPositionCodes);
    if (positions.single < 0)
        WriteLengths(writer, positions, kLhPositionCountBits, -1);
    else
        WriteSingle(writer, kLhPositionCountBits, positions.single);
    for (const LhItem& item : items) {
        literals.Put(writer, item.code);
        if (item.code < 256)
            continue;
        // The class already tells the highest bit of the distance, so only the bits below it
        // follow. Distance 5 (binary 101) sends class 3 and then the 2 bits 01; classes 0 and 1
        // need none.
        const int32_t positionClass = PositionClass(item.distance);
        positions.Put(writer, positionClass);
        if (positionClass > 1)
            writer.Put(positionClass - 1, item.distance & ((1u << (positionClass - 1)) - 1));
    }
}

// Longest earlier match at `position` within the window. Hash chains stand
// in for a dictionary tree: the bit stream is -lh5-'s whatever matches the
// coder picks, so any -lh5- decoder reads it; only the coded bytes of a
// chunk may differ from another coder's.
class LhMatcher {
public:
    LhMatcher(const uint8_t* data, int32_t length)
        : fData(data), fLength(length), fHead(size_t(1) << kHashBits, -1), fPrevious(size_t(length), -1)
    {
    }

    // Puts the position at the head of its hash's chain, so Find meets the nearest one first.
    // Enter a position only once: a second call in a row would link it to itself. The last two
    // positions have no three bytes to hash and are left out.
    void Insert(int32_t position)
    {
        if (position + kLhMinMatch > fLength)
            return;
        const uint32_t hash = Hash(position);
        fPrevious[size_t(position)] = fHead[hash];
        fHead[hash] = position;
    }

    // The match length (0 when under 3) and its start.
    int32_t Find(int32_t position, int32_t* start) const
    {
        if (position + kLhMinMatch > fLength)
            return 0;
        const int32_t most = std::min(kLhMaxMatch, fLength - position);
        int32_t best = 0;
        int32_t candidate = fHead[Hash(position)];
        for (int32_t steps = 0; candidate >= 0 && steps < kLhChainLimit; ++steps) {
            // The chain runs from newest to oldest, so everything after the first position outside
            // the window is outside too. A distance of 8192 is still allowed and is stored as
            // 8191.
            if (position - candidate > kLhWindow)
                break;
            int32_t length = 0;
            // The earlier text may run on into the bytes being matched: in a row of equal bytes,
            // distance 1 matches to the limit. The expander copies byte by byte, which reproduces
            // this.
            while (length < most && fData[candidate + length] == fData[position + length])
                ++length;
            // Only a strictly longer match replaces the best, so among equal lengths the nearest
            // stays, which needs fewer distance bits or as many.
            if (length > best) {
                best = length;
                *start = candidate;
                if (length == most)
                    break;
            }
            candidate = fPrevious[size_t(candidate)];
        }
        return best >= kLhMinMatch ? best : 0;
    }

private:
    static constexpr int32_t kHashBits = 14;

    uint32_t Hash(int32_t position) const
    {
        const uint8_t* p = fData + position;
        // The mask keeps only the low 4 bits of the first byte, so different strings can share a
        // chain; Find compares the bytes themselves for that reason.
        return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & ((1u << kHashBits) - 1);
    }

    const uint8_t* fData;
    int32_t fLength;
    std::vector<int32_t> fHead;
    std::vector<int32_t> fPrevious;
};

// A canonical decoder for one tree, or its one symbol.
class LhDecoder {
public:
    // False for lengths that over-subscribe the code space.
    bool Set(const uint8_t* lengths, int32_t count)
    {
        fSingle = -1;
        std::fill(std::begin(fCount), std::end(fCount), uint16_t(0));
        for (int32_t i = 0; i < count; ++i)
            ++fCount[lengths[i]];
        // Length 0 means the symbol is unused, so those must not take part in the sums below.
        fCount[0] = 0;
        int32_t left = 1;
        for (int32_t i = 1; i <= kLhMaxCodeLength; ++i) {
            // left is the number of codes still free at each length: it doubles with every added
            // bit and drops by the codes in use. Below 0, more codes are claimed than exist. Codes
            // left over at the end are accepted here, and Decode answers -1 for them.
            left <<= 1;
            left -= fCount[i];
            if (left < 0)
                return false;
        }
        // Sorts the symbols by length and, within a length, by number, which is the order in which
        // MakeCodes hands out codes.
        uint16_t offset[kLhMaxCodeLength + 2] = {};
        for (int32_t i = 1; i <= kLhMaxCodeLength; ++i)
            offset[i + 1] = uint16_t(offset[i] + fCount[i]);
        fSymbols.assign(size_t(count), 0);
        for (int32_t i = 0; i < count; ++i)
            if (lengths[i] != 0)
                fSymbols[offset[lengths[i]]++] = uint16_t(i);
        return true;
    }

    void SetSingle(int32_t symbol) { fSingle = symbol; }

    // The next symbol, or -1 for a code no symbol has.
    int32_t Decode(BitReader& reader) const
    {
        if (fSingle >= 0)
            return fSingle;
        int32_t code = 0;
        int32_t first = 0;
        int32_t index = 0;
        // first is the lowest code of the current length and index the place of its symbol in
        // fSymbols. With lengths 1, 2, 2 and the bits 1, 0: code 1 lies past the only 1-bit code,
        // so index becomes 1 and first 2; the next bit makes code 2, which is first itself, and
        // the answer is fSymbols[1].
        for (int32_t length = 1; length <= kLhMaxCodeLength; ++length) {
            code |= int32_t(reader.Bit());
            const int32_t count = fCount[length];
            if (code - first < count)
                return fSymbols[size_t(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    uint16_t fCount[kLhMaxCodeLength + 1] = {};
    std::vector<uint16_t> fSymbols;
    int32_t fSingle = -1;
};

bool ReadLengths(BitReader& reader, LhDecoder& decoder, int32_t total, int32_t countBits, int32_t special)
{
    // Reads what WriteLengths or WriteSingle wrote. The count, the symbol and the skipped zeros
    // come from the stream, so each is compared with total before it is used as an index or a
    // size.
    const int32_t count = int32_t(reader.Get(countBits));
    if (count == 0) {
        const int32_t symbol = int32_t(reader.Get(countBits));
        if (symbol >= total)
            return false;
        decoder.SetSingle(symbol);
        return true;
    }
    if (count > total)
        return false;
    std::vector<uint8_t> lengths(size_t(total), 0);
    int32_t i = 0;
    while (i < count) {
        int32_t length = int32_t(reader.Get(3));
        if (length == 7) {
            // Zeros come back past the end of the data, so this loop also ends on a cut stream.
            while (reader.Bit() == 1) {
                if (++length > kLhMaxCodeLength)
                    return false;
            }
        }
        lengths[size_t(i++)] = uint8_t(length);
        if (i == special) {
            int32_t zeros = int32_t(reader.Get(2));
            if (i + zeros > total)
                return false;
            i += zeros;
        }
    }
    return decoder.Set(lengths.data(), total);
}

bool ReadLiteralLengths(BitReader& reader, const LhDecoder& lengthTree, LhDecoder& decoder)
{
    // Undoes the run coding of SendBlock. The array starts as zeros, so a run only moves the index
    // on.
    const int32_t count = int32_t(reader.Get(kLhLiteralCountBits));
    if (count == 0) {
        const int32_t symbol = int32_t(reader.Get(kLhLiteralCountBits));
        if (symbol >= kLhLiteralCodes)
            return false;
        decoder.SetSingle(symbol);
        return true;
    }
    if (count > kLhLiteralCodes)
        return false;
    std::vector<uint8_t> lengths(size_t(kLhLiteralCodes), 0);
    int32_t i = 0;
    while (i < count) {
        const int32_t symbol = lengthTree.Decode(reader);
        if (symbol < 0 || reader.Overrun())
            return false;
        if (symbol > 2) {
            lengths[size_t(i++)] = uint8_t(symbol - 2);
            continue;
        }
        // Symbol 0 is one zero, 1 is 3 to 18 zeros and 2 is 20 or more, with the extra bits read
        // only for the last two.
        const int32_t run = symbol == 0 ? 1 : symbol == 1 ? int32_t(reader.Get(4)) + 3
                                                          : int32_t(reader.Get(kLhLiteralCountBits)) + 20;
        if (i + run > count)
            return false;
        i += run;
    }
    return decoder.Set(lengths.data(), kLhLiteralCodes);
}

} // namespace

// Takes whole big-endian words, then the remaining bytes one by one: 7 bytes are one word and
// three single bytes. Passing an earlier result as start equals one pass over both pieces only if
// the earlier piece was a multiple of 4 bytes long.
uint32_t BlobChecksum(uint32_t start, const uint8_t* bytes, int64_t length)
{
    uint32_t sum = start;
    int64_t i = 0;
    for (; i + 4 <= length; i += 4)
        sum = RotateLeft(sum ^ ReadU32(bytes + i));
    for (; i < length; ++i)
        sum = RotateLeft(sum ^ bytes[i]);
    return sum;
}

// --- LZRW3-A ---

int32_t Lz3aCompressMemory(const uint8_t* source, int32_t length, BlobBytes& out)
{
    out.assign(size_t(kLz3aFlagSize), 0);
    out[0] = kLz3aCompressedFlag;
    Lz3aTable table;
    size_t control = 0;
    // Starting as a full group makes the first pass open a group; closeGroup writes nothing then,
    // because control is still 0.
    int32_t items = 16;
    uint32_t controlBits = 0;
    int32_t position = 0;
    auto closeGroup = [&] {
        if (items > 0 && control != 0) {
            out[control] = uint8_t(controlBits);
            out[control + 1] = uint8_t(controlBits >> 8);
        }
    };
    while (position < length) {
        if (items == 16) {
            closeGroup();
            control = out.size();
            // Room for the 16 item bits is taken before the items, and closeGroup fills it in, low
            // byte first, once the bits are known.
            out.push_back(0);
            out.push_back(0);
            controlBits = 0;
            items = 0;
        }
        int32_t best = 0;
        int32_t bestIndex = 0;
        // A copy is tried only with more than 18 bytes left, so neither the hash nor the
        // comparison reads past the source. The last 18 bytes can be covered by a copy that starts
        // earlier, but none starts among them.
        if (length - position > kLz3aMaxMatch) {
            const int32_t first = int32_t(Lz3aSet(source + position)) * kLz3aDepth;
            for (int32_t e = 0; e < kLz3aDepth; ++e) {
                const uint8_t* earlier = Lz3aEntryBytes(source, table.Entry(first + e));
                int32_t matched = 0;
                while (matched < kLz3aMaxMatch && earlier[matched] == source[position + matched])
                    ++matched;
                if (matched > best) {
                    best = matched;
                    bestIndex = first + e;
                }
            }
        }
        if (best >= kLz3aMinMatch) {
            // The first byte holds the top 4 index bits and the length less 3, the second the low
            // 8 index bits. Index 0xF2B with 7 bytes gives F4 2B.
            out.push_back(uint8_t(((bestIndex >> 4) & 0xF0) | (best - kLz3aMinMatch)));
            out.push_back(uint8_t(bestIndex & 0xFF));
            controlBits |= 1u << items;
            // The table changes only after the item has been coded, because the expander looks up
            // the index before it makes the same change.
            table.Copy(source, position);
            position += best;
        } else {
            out.push_back(source[position]);
            table.Literal(source, position);
            ++position;
        }
        ++items;
        // Gives up as soon as the output is longer than the source, which also limits how far it
        // can grow.
        if (int64_t(out.size()) > length)
            return Lz3aCopied(source, length, out);
    }
    closeGroup();
    return int32_t(out.size());
}

int32_t Lz3aExpandMemory(const uint8_t* source, int32_t length, int32_t expected, BlobBytes& out)
{
    out.clear();
    if (length < kLz3aFlagSize || expected < 0)
        return kBlobExpandedMismatch;
    if (source[0] == kLz3aCopiedFlag) {
        out.assign(source + kLz3aFlagSize, source + length);
        return int32_t(out.size()) == expected ? expected : kBlobExpandedMismatch;
    }
    if (source[0] != kLz3aCompressedFlag)
        return kBlobExpandedMismatch;
    out.reserve(size_t(expected));
    Lz3aTable table;
    uint32_t control = 1;
    int32_t in = kLz3aFlagSize;
    while (in < length) {
        // Bit 16 is set above the 16 item bits as a marker. When it has been shifted down to bit
        // 0, all items are used up and the next control word is due.
        if (control == 1) {
            if (in + 2 > length)
                return kBlobExpandedMismatch;
            control = 0x10000u | source[in] | (uint32_t(source[in + 1]) << 8);
            in += 2;
            if (in == length)
                break;
        }
        const int32_t position = int32_t(out.size());
        if (control & 1) {
            if (in + 2 > length)
                return kBlobExpandedMismatch;
            const int32_t index = ((source[in] & 0xF0) << 4) | source[in + 1];
            const int32_t count = (source[in] & 0x0F) + kLz3aMinMatch;
            in += 2;
            // Checked before copying, so damaged data cannot make the output grow past expected.
            if (position + count > expected)
                return kBlobExpandedMismatch;
            // The entry is a position in the output already written, so it lies before the current
            // one. Copying byte by byte lets the source overlap the bytes being added.
            const int32_t entry = table.Entry(index);
            for (int32_t i = 0; i < count; ++i)
                out.push_back(entry == kStartEntry ? kLz3aStartString[i] : out[size_t(entry + i)]);
            // Comes after the bytes are appended, since entering a position hashes three bytes
            // from it.
            table.Copy(out.data(), position);
        } else {
            if (position >= expected)
                return kBlobExpandedMismatch;
            out.push_back(source[in++]);
            table.Literal(out.data(), position);
        }
        control >>= 1;
    }
    return int32_t(out.size()) == expected ? expected : kBlobExpandedMismatch;
}

// --- LHA -lh5- ---

int32_t LhCompressMemory(const uint8_t* source, int32_t length, BlobBytes& out)
{
    out.clear();
    try {
        LhMatcher matcher(source, length);
        std::vector<LhItem> items;
        BitWriter writer(out);
        int32_t position = 0;
        while (position < length) {
            int32_t start = 0;
            const int32_t found = matcher.Find(position, &start);
            // One step of lazy matching: a longer match one byte on wins.
            // (A match leaves at least two bytes behind its first.)
            if (found >= kLhMinMatch) {
                // Must come after Find, or the position would match itself at distance 0, and
                // before the next Find, so that the following byte can refer back to this one.
                matcher.Insert(position);
                int32_t nextStart = 0;
                const int32_t next = matcher.Find(position + 1, &nextStart);
                if (next > found) {
                    // Only the literal goes out here. The next pass searches again from the
                    // following byte, and that match may in turn give way to a longer one.
                    items.push_back({source[position], 0});
                    ++position;
                } else {
                    items.push_back({uint16_t(found + 253), uint16_t(position - start - 1)});
                    // Starts at 1 because the first byte was entered above. The others are entered
                    // too, so that later matches can start inside this one.
                    for (int32_t i = 1; i < found; ++i)
                        matcher.Insert(position + i);
                    position += found;
                }
            } else {
                matcher.Insert(position);
                items.push_back({source[position], 0});
                ++position;
            }
            // Each pass adds exactly one item, so the test for equality cannot step over the
            // limit.
            if (int32_t(items.size()) == kLhBlockLimit) {
                SendBlock(writer, items);
                items.clear();
            }
        }
        if (!items.empty())
            SendBlock(writer, items);
        writer.Flush();
    } catch (const std::bad_alloc&) {
        return kBlobMemoryFull;
    }
    return int32_t(out.size());
}

int32_t LhExpandMemory(const uint8_t* source, int32_t length, int32_t expected, BlobBytes& out)
{
    out.clear();
    if (expected < 0)
        return kBlobExpandedMismatch;
    try {
        out.reserve(size_t(expected));
        BitReader reader(source, length);
        LhDecoder lengthTree;
        LhDecoder literals;
        LhDecoder positions;
        int32_t left = 0;
        // Stops on the output size, not on the end of the data, so the zeros that filled the last
        // byte are not read as items.
        while (int32_t(out.size()) < expected) {
            if (left == 0) {
                left = int32_t(reader.Get(16));
                // The three trees are read in the order SendBlock writes them; the || chain keeps
                // that order and stops at the first bad one.
                if (left == 0 || !ReadLengths(reader, lengthTree, kLhLengthCodes, kLhLengthCountBits, 3)
                    || !ReadLiteralLengths(reader, lengthTree, literals)
                    || !ReadLengths(reader, positions, kLhPositionCodes, kLhPositionCountBits, -1))
                    return kBlobExpandedMismatch;
            }
            --left;
            const int32_t code = literals.Decode(reader);
            if (code < 0 || reader.Overrun())
                return kBlobExpandedMismatch;
            if (code < 256) {
                out.push_back(uint8_t(code));
                continue;
            }
            const int32_t count = code - 253;
            const int32_t positionClass = positions.Decode(reader);
            if (positionClass < 0)
                return kBlobExpandedMismatch;
            // Puts the highest bit back in front of the extra bits: class 3 with 01 gives 4 | 1 =
            // 5, so the copy starts 6 bytes back.
            const int32_t distance = positionClass <= 1
                ? positionClass
                : int32_t((1u << (positionClass - 1)) | reader.Get(positionClass - 1));
            const int32_t from = int32_t(out.size()) - distance - 1;
            // A copy from before the start of the output or past the expected size is refused
            // before any byte is added.
            if (from < 0 || int32_t(out.size()) + count > expected)
                return kBlobExpandedMismatch;
            for (int32_t i = 0; i < count; ++i)
                out.push_back(out[size_t(from + i)]);
        }
    } catch (const std::bad_alloc&) {
        return kBlobMemoryFull;
    }
    return expected;
}

// --- the container ---

BlobDescription DescribeBlob(const BlobBytes& bytes)
{
    // Looks at the header alone and leaves the chunks unchecked. Bytes that are too short or lack
    // the magic report their own size as the expanded size; with an unknown tag the method is 0,
    // but the size still comes from the header.
    BlobDescription description;
    description.currentSize = int64_t(bytes.size());
    description.expandedSize = description.currentSize;
    if (int64_t(bytes.size()) < kMinimumDescribed || ReadU32(bytes.data()) != kMagic)
        return description;
    const uint32_t tag = ReadU32(bytes.data() + 4);
    description.method = tag == kTagLzss ? kBlobMethodLzss : tag == kTagLz3a ? kBlobMethodLz3a : 0;
    description.expandedSize = ReadU32(bytes.data() + 8);
    return description;
}

int64_t CompressBlobBytes(BlobBytes& bytes, int32_t method)
{
    const int64_t size = int64_t(bytes.size());
    if (size < kBlobMinimumToCompress)
        return kBlobTooSmall;
    if (ReadU32(bytes.data()) == kMagic)
        return kBlobAlreadyCompressed;
    // The expanded size is kept in a 32-bit word.
    if (size > int64_t(UINT32_MAX))
        return kBlobMemoryFull;
    // Any method other than kBlobMethodLz3a is taken as kBlobMethodLzss, so an unknown number is
    // not an error.
    if (method != kBlobMethodLz3a)
        method = kBlobMethodLzss;
    try {
        BlobBytes out;
        // Reserves for the worst case, with every chunk stored raw behind its header.
        out.reserve(size_t(size + kMinimumContainer + kBlobChunkHeaderSize * (size / kBlobChunkSize)));
        AppendU32(out, kMagic);
        AppendU32(out, method == kBlobMethodLz3a ? kTagLz3a : kTagLzss);
        AppendU32(out, uint32_t(size));
        BlobBytes coded;
        for (int64_t offset = 0; offset < size; offset += kBlobChunkSize) {
            const int32_t chunk = int32_t(std::min<int64_t>(kBlobChunkSize, size - offset));
            const uint8_t* data = bytes.data() + offset;
            const uint32_t checksum = BlobChecksum(0, data, chunk);
            int32_t codedLength = kBlobMemoryFull;
            try {
                codedLength = method == kBlobMethodLz3a ? Lz3aCompressMemory(data, chunk, coded)
                                                        : LhCompressMemory(data, chunk, coded);
            } catch (const std::bad_alloc&) {
                // A codec short of memory: the chunk is stored as it is.
            }
            // The coded form is kept only if it saves at least one chunk header's size; otherwise
            // the chunk goes in raw, with 0 for both the coded checksum and the flag.
            if (codedLength < 0 || codedLength + kBlobChunkHeaderSize > chunk) {
                AppendU32(out, uint32_t(chunk));
                AppendU32(out, checksum);
                AppendU32(out, 0);
                AppendU32(out, 0);
                out.insert(out.end(), data, data + chunk);
            } else {
                // The order is coded length, checksum of the plain bytes, checksum of the coded
                // bytes, flag. ExpandBlobBytes reads the words at offsets 0, 4, 8 and 12.
                AppendU32(out, uint32_t(codedLength));
                AppendU32(out, checksum);
                AppendU32(out, BlobChecksum(0, coded.data(), codedLength));
                AppendU32(out, 1);
                out.insert(out.end(), coded.begin(), coded.begin() + codedLength);
            }
        }
        bytes.swap(out);
    } catch (const std::bad_alloc&) {
        return kBlobMemoryFull;
    }
    return int64_t(bytes.size());
}

int64_t ExpandBlobBytes(BlobBytes& bytes)
{
    const int64_t size = int64_t(bytes.size());
    if (size < kMinimumContainer || ReadU32(bytes.data()) != kMagic)
        return kBlobNotCompressed;
    const uint32_t tag = ReadU32(bytes.data() + 4);
    if (tag != kTagLzss && tag != kTagLz3a)
        return kBlobUnknownMethod;
    const int64_t expanded = ReadU32(bytes.data() + 8);
    try {
        BlobBytes out;
        BlobBytes decoded;
        int64_t in = kBlobHeaderSize;
        for (int64_t done = 0; done < expanded; done += kBlobChunkSize) {
            const int32_t expected = int32_t(std::min<int64_t>(kBlobChunkSize, expanded - done));
            // A chunk header that is not there is damage, not a short read.
            if (in + kBlobChunkHeaderSize > size)
                return kBlobStoredChecksum;
            const uint8_t* header = bytes.data() + in;
            const uint32_t stored = ReadU32(header);
            const uint32_t expandedChecksum = ReadU32(header + 4);
            const uint32_t storedChecksum = ReadU32(header + 8);
            const bool compressed = ReadU32(header + 12) != 0;
            in += kBlobChunkHeaderSize;
            // The length comes from the data, so it is compared with what remains before the chunk
            // is read.
            if (int64_t(stored) > size - in)
                return kBlobStoredChecksum;
            const uint8_t* data = bytes.data() + in;
            in += stored;
            if (!compressed) {
                // For a raw chunk the stored bytes are the plain ones, so the second word is the
                // checksum to compare, and the third is ignored.
                if (BlobChecksum(0, data, stored) != expandedChecksum)
                    return kBlobStoredChecksum;
                if (int64_t(stored) != expected)
                    return kBlobExpandedMismatch;
                out.insert(out.end(), data, data + stored);
                continue;
            }
            // Checking the coded bytes before decoding tells damaged storage (kBlobStoredChecksum)
            // apart from a decoding that gives other bytes than were packed
            // (kBlobExpandedMismatch).
            if (BlobChecksum(0, data, stored) != storedChecksum)
                return kBlobStoredChecksum;
            const int32_t produced = tag == kTagLz3a ? Lz3aExpandMemory(data, int32_t(stored), expected, decoded)
                                                     : LhExpandMemory(data, int32_t(stored), expected, decoded);
            if (produced == kBlobMemoryFull)
                return kBlobMemoryFull;
            // The size is compared first, so the checksum runs only over bytes that decoded really
            // holds.
            if (produced != expected || BlobChecksum(0, decoded.data(), expected) != expandedChecksum)
                return kBlobExpandedMismatch;
            out.insert(out.end(), decoded.begin(), decoded.end());
        }
        bytes.swap(out);
    } catch (const std::bad_alloc&) {
        return kBlobMemoryFull;
    }
    return expanded;
}
