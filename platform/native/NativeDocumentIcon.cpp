// The desktop's icon of a document, from the shared MIME database and the
// icon themes, read from the data folders of the XDG base directories.
#include "platform/native/NativeDocumentIcon.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A list file of the database is small; a bigger one is not read.
constexpr size_t kMaxListFile = 16 * 1024 * 1024;
// An icon file bigger than this is not read.
constexpr size_t kMaxIconFile = 4 * 1024 * 1024;
// Order matters: for one icon name, Adwaita is searched in all data folders before hicolor is
// tried in the first.
constexpr const char* kThemes[] = {"Adwaita", "hicolor"};
constexpr const char* kUnknownType = "application/octet-stream";
constexpr const char* kFolderType = "inode/directory";

// Finds the size by seeking to the end and checks it against the limit before resizing, so an
// oversized file costs no allocation. A failed tellg gives -1 and is refused too; an empty file
// succeeds with empty bytes.
bool ReadSmallFile(const std::string& path, size_t limit, std::string* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > limit)
        return false;
    in.seekg(0);
    bytes->resize(size_t(size));
    return size == 0 || bool(in.read(bytes->data(), size));
}

// The data folders, most important first: XDG_DATA_HOME (or
// ~/.local/share), then XDG_DATA_DIRS (or /usr/local/share:/usr/share).
std::vector<std::string> DataFolders()
{
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    // Only absolute paths count. A relative or empty XDG_DATA_HOME is treated as unset, and the
    // folder under HOME takes its place.
    if (home != nullptr && home[0] == '/')
        folders.emplace_back(home);
    else if (const char* user = std::getenv("HOME"); user != nullptr && user[0] == '/')
        folders.push_back(std::string(user) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An XDG_DATA_DIRS that is set but empty also gets the default pair, so the system folders are
    // still searched.
    std::string list = dirs != nullptr && dirs[0] != 0 ? dirs : "/usr/local/share:/usr/share";
    std::stringstream split(list);
    for (std::string folder; std::getline(split, folder, ':');)
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
    return folders;
}

// Splits text into lines for both list parsers, dropping blank lines, lines that start with '#'
// and the '\r' of a CRLF ending. For example "a\r\n#b\nc" gives "a" and "c".
std::vector<std::string> Lines(const char* text, size_t size)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop runs one step past the last byte so that a final line without a newline is still
    // taken; the i == size test comes first and keeps text[size] from being read.
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || text[i] == '\n') {
            std::string line(text + start, i - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line[0] != '#')
                lines.push_back(std::move(line));
            start = i + 1;
        }
    }
    return lines;
}

// The side of an icon folder named "NxN" (0 for any other name).
int32_t SideOfFolder(const std::string& name)
{
    const size_t x = name.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= name.size() || name.size() > 9)
        return 0;
    const std::string width = name.substr(0, x);
    if (width != name.substr(x + 1) || width.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::atoi(width.c_str());
}

bool IsFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The sides the theme folder has icons of, from its "NxN" folders that
// exist, found by trying the usual sides (the themes use no others).
std::vector<int32_t> ThemeSides(const std::string& theme)
{
    static const int32_t kSides[] = {8, 16, 22, 24, 32, 36, 42, 48, 64, 72, 96, 128, 192, 256, 512};
    std::vector<int32_t> sides;
    for (int32_t side : kSides) {
        struct stat info {};
        const std::string folder = theme + "/" + std::to_string(side) + "x" + std::to_string(side);
        if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            sides.push_back(side);
    }
    return sides;
}

// The icon file of the name in the theme folder nearest the side: the
// side itself, the smallest larger one, the largest smaller one.
std::string IconFileInTheme(const std::string& theme, const std::string& name, int32_t side)
{
    std::vector<int32_t> sides = ThemeSides(theme);
    // Sides at or above the wanted one come first, ascending, then the smaller ones, descending.
    // With 16, 32, 48 and 64 present and 40 wanted, the order is 48, 64, 32, 16.
    std::stable_sort(sides.begin(), sides.end(), [side](int32_t a, int32_t b) {
        const bool aFits = a >= side;
        const bool bFits = b >= side;
        if (aFits != bFits)
            return aFits;
        return aFits ? a < b : a > b;
    });
    // A size folder that exists need not hold this icon, so the search goes on to the next nearest
    // side until a file is found. An empty result means the theme folder has the name at none of
    // the sides.
    for (int32_t candidate : sides) {
        const std::string file = theme + "/" + std::to_string(candidate) + "x" + std::to_string(candidate)
            + "/mimetypes/" + name + ".png";
        if (IsFile(file))
            return file;
    }
    return std::string();
}

// The name becomes one component of a file path and may come straight from a generic-icons list,
// so a '/' that would lead out of the mimetypes folder is refused, as are empty and very long
// names.
bool SafeIconName(const std::string& name)
{
    return !name.empty() && name.size() < 256 && name.find('/') == std::string::npos && name != "." && name != "..";
}

} // namespace

std::vector<NativeMimeGlob> NativeParseMimeGlobs(const char* text, size_t size)
{
    std::vector<NativeMimeGlob> globs;
    if (text == nullptr)
        return globs;
    for (const std::string& line : Lines(text, size)) {
        // The first two colons bound the weight and the type. In "50:text/x-c++src:*.C:cs" they
        // leave "*.C:cs" as the rest, which is split again below. A line with fewer than two
        // colons is skipped.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string weight = line.substr(0, first);
        // At most three digits are accepted, so atoi gets only digits and its result stays within
        // 0 to 999.
        if (weight.empty() || weight.size() > 3 || weight.find_first_not_of("0123456789") != std::string::npos)
            continue;
        NativeMimeGlob glob;
        glob.weight = std::atoi(weight.c_str());
        glob.type = line.substr(first + 1, second - first - 1);
        std::string rest = line.substr(second + 1);
        // Flags follow the pattern after a colon; a pattern has none itself
        // in the database.
        const size_t flags = rest.find(':');
        // For "*.C:cs" the flag is read first and the text from the colon on is then erased,
        // leaving the pattern "*.C". Erasing first would lose the flag.
        if (flags != std::string::npos) {
            glob.caseSensitive = rest.find("cs", flags) != std::string::npos;
            rest.erase(flags);
        }
        glob.pattern = rest;
        if (glob.type.empty() || glob.type.find('/') == std::string::npos || glob.pattern.empty())
            continue;
        globs.push_back(std::move(glob));
    }
    return globs;
}

std::map<std::string, std::string> NativeParseGenericIcons(const char* text, size_t size)
{
    std::map<std::string, std::string> icons;
    if (text == nullptr)
        return icons;
    for (const std::string& line : Lines(text, size)) {
        // Splits at the first colon and needs text on both sides of it, so neither an empty type
        // nor an empty icon name enters the map.
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 >= line.size())
            continue;
        (void)icons.emplace(line.substr(0, colon), line.substr(colon + 1)); // the first entry for a type wins
    }
    return icons;
}

std::string NativeMimeTypeOfName(const std::vector<NativeMimeGlob>& globs, const std::string& name)
{
    // Points into globs, which does not change during the loop; the type is copied out on return.
    const NativeMimeGlob* best = nullptr;
    for (const NativeMimeGlob& glob : globs) {
        if (fnmatch(glob.pattern.c_str(), name.c_str(), glob.caseSensitive ? 0 : FNM_CASEFOLD) != 0)
            continue;
        // With equal weights "archive.tar.gz" takes "*.tar.gz" (8 characters) over "*.gz" (4).
        // When weight and length are both equal, the earlier glob in the list stays.
        if (best == nullptr || glob.weight > best->weight
            || (glob.weight == best->weight && glob.pattern.size() > best->pattern.size()))
            best = &glob;
    }
    return best != nullptr ? best->type : std::string();
}

std::vector<std::string> NativeIconNamesOfType(const std::string& type,
    const std::map<std::string, std::string>& genericIcons)
{
    std::vector<std::string> names;
    std::string own = type;
    // Runs from the most specific name to the broadest: "text/x-python" gives "text-x-python",
    // then the icon the generic map lists for it, if there is one, then "text-x-generic".
    std::replace(own.begin(), own.end(), '/', '-');
    names.push_back(own);
    if (const auto generic = genericIcons.find(type); generic != genericIcons.end())
        names.push_back(generic->second);
    const size_t slash = type.find('/');
    if (slash != std::string::npos && slash > 0)
        names.push_back(type.substr(0, slash) + "-x-generic");
    // Filtering comes last so that it covers the names from the generic map as well as those built
    // from the type. remove_if keeps the remaining names in order, which the caller relies on as
    // its order of preference.
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !SafeIconName(n); }),
        names.end());
    return names;
}

NativeImage NativeGenericDocumentIcon(int32_t side)
{
    // A white page with a folded top right corner, outlined in dark grey,
    // drawn on a 16-cell grid scaled to the side.
    constexpr uint32_t kClear = 0x00000000u;
    constexpr uint32_t kPaper = 0xFFFFFFFFu;
    constexpr uint32_t kLine = 0xFF404040u;
    constexpr uint32_t kFold = 0xFFC0C0C0u;
    constexpr int32_t kGrid = 16;
    // Keeps the divisions below from dividing by zero and bounds the buffer at 1024 x 1024 pixels,
    // whatever side the caller asks for.
    side = std::clamp<int32_t>(side, 1, 1024);
    NativeImage icon;
    icon.width = side;
    icon.height = side;
    icon.pixels.assign(size_t(side) * size_t(side), kClear);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            // Maps a pixel to its grid cell: at side 32, x = 20 falls in cell 10. Sides below 16
            // step over some cells.
            const int32_t gx = x * kGrid / side;
            const int32_t gy = y * kGrid / side;
            // The page covers columns 2 to 13 and rows 1 to 14; everything around it keeps the
            // clear colour from the assign above.
            if (gx < 2 || gx > 13 || gy < 1 || gy > 14)
                continue;
            uint32_t colour = gx == 2 || gx == 13 || gy == 1 || gy == 14 ? kLine : kPaper;
            // The top right corner, 4 cells square: cut off above its
            // diagonal, the diagonal outlined, the flap below it.
            const int32_t dx = gx - 10;
            const int32_t dy = gy - 1;
            // The page test above already holds dx to 3 at most and dy to 0 at least. For example,
            // cell (12, 2) has dx 2 and dy 1 and is cleared, (12, 3) lies on the diagonal and is
            // outlined, and (11, 3) is part of the flap. Column 10 and row 4 close the flap's
            // outline.
            if (dx >= 0 && dy <= 3) {
                if (dx > dy)
                    colour = kClear;
                else if (dx == dy)
                    colour = kLine;
                else
                    colour = gx == 10 || gy == 4 ? kLine : kFold;
            }
            icon.pixels[size_t(y) * size_t(side) + size_t(x)] = colour;
        }
    }
    return icon;
}

// Works in three steps: find the MIME type, turn it into icon names, then try files until one
// decodes. False comes back only for an empty path or one that stat cannot reach, and image is
// then left untouched; image must not be null.
bool NativeDocumentIcon(const std::string& path, int32_t side, NativeImage* image)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    const std::vector<std::string> folders = DataFolders();
    std::string type;
    // A folder gets its type directly, as the glob lists match file names only. stat follows
    // links, so a link to a folder counts as a folder.
    if (S_ISDIR(info.st_mode)) {
        type = kFolderType;
    } else {
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Starts below the lowest weight a glob can have, so a match of weight 0 is still taken.
        int32_t bestWeight = -1;
        for (const std::string& folder : folders) {
            std::string text;
            if (!ReadSmallFile(folder + "/mime/globs2", kMaxListFile, &text))
                continue;
            const std::vector<NativeMimeGlob> globs = NativeParseMimeGlobs(text.data(), text.size());
            const std::string found = NativeMimeTypeOfName(globs, name);
            if (found.empty())
                continue;
            // The name lookup returns only the type, so the weight compared between folders is the
            // largest that this list gives to any glob of that type.
            int32_t weight = 0;
            for (const NativeMimeGlob& glob : globs)
                if (glob.type == found)
                    weight = std::max(weight, glob.weight);
            // The first folder's answer stands unless a later one weighs more.
            if (weight > bestWeight) {
                bestWeight = weight;
                type = found;
            }
        }
        if (type.empty())
            type = kUnknownType;
    }
    // The lists of all data folders are merged before any name is looked up, so a type missing
    // from a user's list can still get its generic icon from a system one.
    std::map<std::string, std::string> generic;
    for (const std::string& folder : folders) {
        std::string text;
        if (ReadSmallFile(folder + "/mime/generic-icons", kMaxListFile, &text))
            for (const auto& entry : NativeParseGenericIcons(text.data(), text.size()))
                (void)generic.insert(entry);   // the first folder's wins
    }
    // The name is the outermost loop, so a specific icon in hicolor is preferred to a generic one
    // in Adwaita. Within a name the theme counts before the data folder.
    for (const std::string& name : NativeIconNamesOfType(type, generic)) {
        for (const char* theme : kThemes) {
            for (const std::string& folder : folders) {
                const std::string file = IconFileInTheme(folder + "/icons/" + theme, name, side);
                std::string bytes;
                if (file.empty() || !ReadSmallFile(file, kMaxIconFile, &bytes))
                    continue;
                // Decoding goes into a local, so a damaged file leaves *image alone and the search
                // moves on. The picture is handed over at its own size, which may differ from
                // side; no scaling is done here.
                NativeImage decoded;
                if (NativeImageDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &decoded)
                        == kNativeImageNoErr
                    && decoded.width > 0 && decoded.height > 0) {
                    *image = std::move(decoded);
                    return true;
                }
            }
        }
    }
    *image = NativeGenericDocumentIcon(side);
    return true;
}
