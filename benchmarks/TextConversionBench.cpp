// Text conversions against ICU, on buffers made beforehand, per byte of
// source text:
//   BM_MacRomanToUtf16, BM_Cp1252ToUtf16 (10 MiB): the entry every string
//     conversion of byte text goes through (ConvertBytesToUnits, which uses
//     the default international manager's tables) against ucnv_toUChars
//     with ICU's converter for the same code page.
//   BM_Utf16ToUtf8, BM_Utf8ToUtf16 (10 MiB of UTF-16 mixing Latin,
//     Cyrillic, CJK and emoji): ConvertUTF16ToUTF8 / ConvertUTF8ToUTF16
//     against u_strToUTF8 / u_strFromUTF8.
// Before timing, each side's output is compared with the other's; a
// difference is reported in the benchmark's label.
#include "benchmarks/BenchSupport.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VString.h"

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Sizes are in bytes of source: the single-byte texts are asked for at this length, the mixed text
// at half as many UTF-16 units. The largest buffer derived from it, three bytes for each of
// 5,242,880 units plus 4, is 15,728,644 bytes, so the int32_t casts in this file don't overflow.
constexpr size_t kTextBytes = 10 * 1024 * 1024;
constexpr uint32_t kTextSeed = 99;

// Every character set but Mac Roman falls to windows-1252, here and in SingleByteText, so a third
// code page needs a branch in both.
const char* IcuNameOf(int32_t charSet)
{
    return charSet == kCharSetMacRoman ? "macintosh" : "windows-1252";
}

// The first call builds both texts, whichever is asked for, and they stay until the program ends.
// Callers fetch theirs before the timed loop, which keeps the generation out of the figure.
const std::vector<uint8_t>& SingleByteText(int32_t charSet)
{
    static const std::vector<uint8_t> mac = bench::RandomSingleByteText(kTextBytes, kTextSeed, true);
    static const std::vector<uint8_t> ansi = bench::RandomSingleByteText(kTextBytes, kTextSeed, false);
    return charSet == kCharSetMacRoman ? mac : ansi;
}

// Our units of the text; empty when the conversion failed.
std::vector<UniChar> OursToUnits(const std::vector<uint8_t>& text, int32_t charSet)
{
    std::vector<UniChar> units(text.size() + 20);
    int32_t produced = 0;
    if (!ConvertBytesToUnits(text.data(), int32_t(text.size()), charSet, nullptr, units.data(),
            int32_t(units.size()), &produced))
        return {};
    units.resize(size_t(produced));
    return units;
}

std::vector<UniChar> IcuToUnits(UConverter* converter, const std::vector<uint8_t>& text)
{
    // One unit for each byte is what Difference expects; the spare units leave room for the NUL
    // that ucnv_toUChars appends when it fits and doesn't count in its result.
    std::vector<UniChar> units(text.size() + 20);
    UErrorCode status = U_ZERO_ERROR;
    int32_t produced = ucnv_toUChars(converter, reinterpret_cast<UChar*>(units.data()), int32_t(units.size()),
        reinterpret_cast<const char*>(text.data()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return {};
    units.resize(size_t(produced));
    return units;
}

// Empty when both sides agree; else the byte values they map apart (the
// first four).
std::string Difference(const std::vector<uint8_t>& text, const std::vector<UniChar>& ours,
    const std::vector<UniChar>& icu)
{
    if (ours == icu)
        return "";
    // The loop below uses one index for the source byte and both outputs, which holds only while
    // each byte gives exactly one unit. A failed conversion, being empty, also ends here when the
    // other side succeeded.
    if (ours.size() != text.size() || icu.size() != text.size())
        return "output differs from ours (length)";
    std::string out = "output differs from ours:";
    // Indexed by byte value, so a value that occurs thousands of times in the text is reported
    // once, at its first place.
    std::vector<bool> seen(256);
    int kinds = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (ours[i] == icu[i] || seen[text[i]])
            continue;
        seen[text[i]] = true;
        // Were byte 0x41 to give U+0041 on our side and U+0042 in ICU, the note would read " 0x41
        // ours U+0041 ICU U+0042;", 29 characters, well within the buffer. Further kinds are
        // counted but not written, which keeps the label short.
        if (++kinds <= 4) {
            char note[64];
            std::snprintf(note, sizeof note, " 0x%02X ours U+%04X ICU U+%04X;", text[i], ours[i], icu[i]);
            out += note;
        }
    }
    return out;
}

// --- single-byte code pages ---

void SingleByteOurs(benchmark::State& state, int32_t charSet)
{
    const std::vector<uint8_t>& text = SingleByteText(charSet);
    std::vector<UniChar> units(text.size() + 20);
    bool ok = true;
    for (auto _ : state) {
        int32_t produced = 0;
        // The call stands before "&& ok" so that it still runs after an earlier failure; the other
        // way round, the remaining iterations would skip the conversion and time nothing.
        ok = ConvertBytesToUnits(text.data(), int32_t(text.size()), charSet, nullptr, units.data(),
                 int32_t(units.size()), &produced)
            && ok;
        benchmark::DoNotOptimize(units.data());
    }
    if (!ok)
        state.SkipWithError("the conversion stopped early");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void SingleBytePeer(benchmark::State& state, int32_t charSet)
{
    const std::vector<uint8_t>& text = SingleByteText(charSet);
    UErrorCode status = U_ZERO_ERROR;
    // One converter serves the comparison and all iterations. ucnv_toUChars resets it at the start
    // of each call, so no state carries over, and the cost of opening it stays out of the timing.
    UConverter* converter = ucnv_open(IcuNameOf(charSet), &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("ICU has no converter for the code page");
        return;
    }
    state.SetLabel(Difference(text, OursToUnits(text, charSet), IcuToUnits(converter, text)));
    std::vector<UChar> units(text.size() + 20);
    for (auto _ : state) {
        // ICU functions return at once when handed a status that already holds a failure, so it is
        // cleared for every conversion.
        status = U_ZERO_ERROR;
        int32_t produced = ucnv_toUChars(converter, units.data(), int32_t(units.size()),
            reinterpret_cast<const char*>(text.data()), int32_t(text.size()), &status);
        benchmark::DoNotOptimize(produced);
    }
    ucnv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_MacRomanToUtf16_Ours(benchmark::State& state) { SingleByteOurs(state, kCharSetMacRoman); }
void BM_MacRomanToUtf16_Peer(benchmark::State& state) { SingleBytePeer(state, kCharSetMacRoman); }
void BM_Cp1252ToUtf16_Ours(benchmark::State& state) { SingleByteOurs(state, kCharSetAnsi); }
void BM_Cp1252ToUtf16_Peer(benchmark::State& state) { SingleBytePeer(state, kCharSetAnsi); }

// --- UTF-16 and UTF-8 ---

const std::u16string& MixedText()
{
    static const std::u16string text = bench::MixedScriptText(kTextBytes / 2, kTextSeed);
    return text;
}

const std::string& MixedTextUtf8()
{
    // ICU makes this text, not our converter: it is the reference for our UTF-16 to UTF-8 output
    // and the input of both UTF-8 to UTF-16 benchmarks.
    static const std::string utf8 = [] {
        const std::u16string& text = MixedText();
        // Three bytes a unit is the worst case: a surrogate pair reserves six bytes for its two
        // units but needs only four.
        std::string out(text.size() * 3 + 4, '\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8(out.data(), int32_t(out.size()), &length, reinterpret_cast<const UChar*>(text.data()),
            int32_t(text.size()), &status);
        out.resize(U_SUCCESS(status) ? size_t(length) : 0);
        return out;
    }();
    return utf8;
}

void BM_Utf16ToUtf8_Ours(benchmark::State& state)
{
    const std::u16string& text = MixedText();
    const auto* begin = reinterpret_cast<const uint16_t*>(text.data());
    std::vector<uint8_t> out(text.size() * 3 + 4);
    bool ok = true;
    uint8_t* last = out.data();
    for (auto _ : state) {
        // The converter takes both pointers by address and advances the destination to the end of
        // its output, so each iteration starts again from fresh copies.
        const uint16_t* source = begin;
        uint8_t* destination = out.data();
        ok = ConvertUTF16ToUTF8(&source, begin + text.size(), &destination, out.data() + out.size()) && ok;
        last = destination;
        benchmark::DoNotOptimize(destination);
    }
    // The check follows the timed loop and looks at the last iteration's output, whose end is kept
    // in last. A failed conversion is reported as an error and not compared.
    if (!ok)
        state.SkipWithError("the conversion stopped early");
    else if (std::string(reinterpret_cast<const char*>(out.data()), size_t(last - out.data())) != MixedTextUtf8())
        state.SetLabel("output differs from ICU's");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}

void BM_Utf16ToUtf8_Peer(benchmark::State& state)
{
    const std::u16string& text = MixedText();
    std::vector<char> out(text.size() * 3 + 4);
    for (auto _ : state) {
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8(out.data(), int32_t(out.size()), &length, reinterpret_cast<const UChar*>(text.data()),
            int32_t(text.size()), &status);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}

void BM_Utf8ToUtf16_Ours(benchmark::State& state)
{
    const std::string& utf8 = MixedTextUtf8();
    const auto* begin = reinterpret_cast<const uint8_t*>(utf8.data());
    // UTF-8 never decodes to more units than it has bytes: one to three bytes give one unit, four
    // bytes give two.
    std::vector<uint16_t> out(utf8.size() + 4);
    bool ok = true;
    uint16_t* last = out.data();
    for (auto _ : state) {
        const uint8_t* source = begin;
        uint16_t* destination = out.data();
        ok = ConvertUTF8ToUTF16(&source, begin + utf8.size(), &destination, out.data() + out.size()) && ok;
        last = destination;
        benchmark::DoNotOptimize(destination);
    }
    if (!ok)
        state.SkipWithError("the conversion stopped early");
    else if (std::u16string(reinterpret_cast<const char16_t*>(out.data()), size_t(last - out.data())) != MixedText())
        state.SetLabel("output differs from ICU's");
    // The rate counts the UTF-16 side, two bytes a unit, and not the UTF-8 read, so the figures of
    // both directions share one base.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedText().size() * 2));
}

void BM_Utf8ToUtf16_Peer(benchmark::State& state)
{
    const std::string& utf8 = MixedTextUtf8();
    std::vector<UChar> out(utf8.size() + 4);
    for (auto _ : state) {
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8(out.data(), int32_t(out.size()), &length, utf8.data(), int32_t(utf8.size()), &status);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedText().size() * 2));
}

} // namespace

BENCHMARK(BM_MacRomanToUtf16_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MacRomanToUtf16_Peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1252ToUtf16_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1252ToUtf16_Peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToUtf8_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToUtf8_Peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf16_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf16_Peer)->Unit(benchmark::kMillisecond);
