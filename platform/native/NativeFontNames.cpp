// The face names of Windows and the classic Mac that documents and
// resources name, mapped to the font families installed with the program
// (Liberation, metric-compatible with the Windows core fonts, and DejaVu).
// The families are asked of fontconfig in the order given, so a missing
// family falls through to the next; fontconfig's own substitution stands
// behind the table for every other name.
#include "platform/native/NativeFont.h"

#include <cctype>

namespace {

constexpr const char* kSans[] = {"Liberation Sans", "DejaVu Sans", "sans-serif", nullptr};
constexpr const char* kWideSans[] = {"DejaVu Sans", "Liberation Sans", "sans-serif", nullptr};
constexpr const char* kSerif[] = {"Liberation Serif", "DejaVu Serif", "serif", nullptr};
constexpr const char* kMono[] = {"Liberation Mono", "DejaVu Sans Mono", "monospace", nullptr};

struct FaceMapping {
    const char* face;
    const char* const* families;
};

// Names compare without regard to ASCII case.
constexpr FaceMapping kFaceMappings[] = {
    // Windows sans-serif faces and the dialog fonts.
    {"Arial", kSans},
    {"Helvetica", kSans},
    {"MS Sans Serif", kSans},
    {"Microsoft Sans Serif", kSans},
    {"MS Shell Dlg", kSans},
    {"MS Shell Dlg 2", kSans},
    {"System", kSans},
    {"Segoe UI", kSans},
    {"Tahoma", kWideSans},
    {"Verdana", kWideSans},
    // Mac sans-serif faces.
    {"Geneva", kSans},
    {"Chicago", kSans},
    {"Charcoal", kSans},
    {"Lucida Grande", kSans},
    // Serif faces.
    {"Times New Roman", kSerif},
    {"Times", kSerif},
    {"New York", kSerif},
    {"MS Serif", kSerif},
    {"Georgia", kSerif},
    // Monospaced faces.
    {"Courier New", kMono},
    {"Courier", kMono},
    {"Monaco", kMono},
    {"Lucida Console", kMono},
    {"Consolas", kMono},
    {"Fixedsys", kMono},
    {"Terminal", kMono},
};

bool SameName(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == 0 && *b == 0;
}

} // namespace

const char* const* NativeFontMapFaceName(const char* faceName)
{
    if (faceName == nullptr)
        return nullptr;
    for (const FaceMapping& mapping : kFaceMappings) {
        if (SameName(mapping.face, faceName))
            return mapping.families;
    }
    return nullptr;
}
