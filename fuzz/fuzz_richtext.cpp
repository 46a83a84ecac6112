// Fuzz target: RTF from outside the program (any writer, damaged, hostile:
// deep nesting, huge parameters, \bin past the end, stray bytes) read into
// the rich-edit document. What was read is loaded, written back as RTF
// and read again: the second reading must give the same text, runs and
// paragraph formats (what we write reads back exactly). Then an edit, a
// style change and their undo must give back the text as it was loaded.
#include "platform/native/NativeRichText.h"
#include "platform/native/NativeRtf.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NativeRichFragment fragment;
    NativeRtfRead(reinterpret_cast<const char*>(data), size, NativeCharFormat{}, &fragment);
    NativeRichText doc;
    doc.Load(fragment);
    if (doc.Text() != fragment.text)
        std::abort();

    const std::string rtf = NativeRtfWrite(doc);
    NativeRichFragment again;
    if (!NativeRtfRead(rtf.data(), rtf.size(), NativeCharFormat{}, &again))
        std::abort();
    const NativeRichFragment loaded = doc.Copy(0, doc.Length());
    if (again.text != loaded.text || again.paras != loaded.paras || again.runs.size() != loaded.runs.size())
        std::abort();
    for (size_t i = 0; i < again.runs.size(); ++i) {
        const NativeCharFormat& a = again.runs[i].format;
        const NativeCharFormat& b = loaded.runs[i].format;
        // Sizes go out in half points.
        if (again.runs[i].length != loaded.runs[i].length || a.face != b.face || a.effects != b.effects
            || a.colour != b.colour || a.link != b.link || a.sizeTwips != b.sizeTwips / 10 * 10)
            std::abort();
    }

    const int32_t length = doc.Length();
    const int32_t middle = length / 2;
    doc.Replace(middle, std::min(length, middle + 3), u"x\ry");
    NativeCharFormat bold;
    bold.effects = kNativeRichBold;
    doc.SetCharFormat(0, middle, bold, NativeRichEffectMask(kNativeRichBold));
    doc.Undo();
    doc.Undo();
    if (doc.Text() != fragment.text)
        std::abort();
    return 0;
}
