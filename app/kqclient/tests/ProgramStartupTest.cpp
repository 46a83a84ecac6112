// The real program against the list of what it may leave unset or unused
// (app/kqclient/unset-allowed.txt): the built kqclient opens the sample on
// the built kqserver and reports the hook tables, the slots of the tables
// it set, and the delegate slots its start-up left unset; its link map tells which object files of the client
// libraries it did not take. Anything unset or unused that the list does not
// name fails, and so does a listed entry that is now set, used or gone: the
// list only shrinks. With KQ_UPDATE_UNSET_ALLOWED=1 in the environment a
// failing section is rewritten in the list, new entries marked "?" for their
// feature to be named by hand.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTablesSection = "hook tables";
constexpr const char* kSlotsSection = "hook slots";
constexpr const char* kDelegatesSection = "delegates";
constexpr const char* kObjectsSection = "object files";
constexpr const char* kCommandsSection = "commands";
// The feature of an entry added by the rewrite, until someone names it.
constexpr const char* kUnnamedFeature = "?";

// --- the list ---

struct AllowedEntry {
    std::string name;
    std::string feature;
};

// The list file: a header of comment lines, then sections headed "[title]",
// one entry a line: the name, then the feature in plain words. Blank lines
// and lines starting with "#" inside a section are ignored (and dropped by a
// rewrite).
struct AllowList {
    std::vector<std::string> header;
    std::map<std::string, std::vector<AllowedEntry>> sections;
    std::vector<std::string> order;   // section titles as they stand
    // Lines that say nothing usable, by section ("" before the first).
    std::map<std::string, std::vector<std::string>> faults;
};

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

AllowList ReadAllowList(const std::string& path)
{
    AllowList list;
    std::ifstream file(path);
    if (!file.is_open())
        list.faults[""].push_back("the list cannot be read: " + path);
    std::string line;
    std::string section;
    int32_t number = 0;
    while (std::getline(file, line)) {
        ++number;
        const std::string text = Trim(line);
        if (section.empty() && (text.empty() || text[0] == '#')) {
            list.header.push_back(line);
            continue;
        }
        if (text.empty() || text[0] == '#')
            continue;
        if (text.front() == '[' && text.back() == ']') {
            section = text.substr(1, text.size() - 2);
            if (list.sections.count(section) == 0)
                list.order.push_back(section);
            list.sections[section];
            continue;
        }
        const size_t gap = text.find_first_of(" \t");
        AllowedEntry entry;
        entry.name = text.substr(0, gap);
        entry.feature = gap == std::string::npos ? std::string() : Trim(text.substr(gap));
        const std::string where = "line " + std::to_string(number) + " (" + entry.name + ")";
        if (section.empty())
            list.faults[section].push_back(where + ": an entry before the first section");
        else if (entry.feature.empty() || entry.feature == kUnnamedFeature)
            list.faults[section].push_back(where + ": name the feature whose building will set or use it");
        else
            list.sections[section].push_back(entry);
    }
    return list;
}

void WriteAllowList(const std::string& path, const AllowList& list)
{
    std::ofstream file(path, std::ios::trunc);
    for (const std::string& line : list.header)
        file << line << '\n';
    for (size_t i = 0; i < list.order.size(); ++i) {
        const std::string& title = list.order[i];
        const std::vector<AllowedEntry>& entries = list.sections.at(title);
        size_t width = 0;
        for (const AllowedEntry& entry : entries)
            width = std::max(width, entry.name.size());
        file << (i == 0 ? "" : "\n") << '[' << title << "]\n";
        for (const AllowedEntry& entry : entries)
            file << entry.name << std::string(width + 2 - entry.name.size(), ' ') << entry.feature << '\n';
    }
}

// The rewrite of one section: the names found unset, the features the list
// gave them kept. Several tests may rewrite the one file: a lock beside it
// keeps their read and write apart.
void RewriteSection(const std::string& title, const std::set<std::string>& unset)
{
    const std::string lockPath = std::string(KQ_BUILD_ROOT) + "/unset-allowed.lock";
    const int lock = ::open(lockPath.c_str(), O_CREAT | O_RDWR, 0644);
    // Without the lock another test's rewrite could interleave with this one.
    EXPECT_TRUE(lock >= 0 && ::flock(lock, LOCK_EX) == 0) << "cannot lock " << lockPath;
    AllowList list = ReadAllowList(KQ_UNSET_ALLOWED);
    std::map<std::string, std::string> features;
    for (const AllowedEntry& entry : list.sections[title])
        features[entry.name] = entry.feature;
    // An entry still waiting for its feature stays unnamed.
    std::vector<AllowedEntry> entries;
    for (const std::string& name : unset) {
        const auto known = features.find(name);
        entries.push_back({name, known != features.end() ? known->second : kUnnamedFeature});
    }
    list.sections[title] = entries;
    if (std::find(list.order.begin(), list.order.end(), title) == list.order.end())
        list.order.push_back(title);
    WriteAllowList(KQ_UNSET_ALLOWED, list);
    std::printf("rewrote [%s] in %s\n", title.c_str(), KQ_UNSET_ALLOWED);
    if (lock >= 0)
        ::close(lock);
}

// Compares what was found with one section of the list: every fault as a
// line to add or remove. known holds every name that exists (set or not).
std::vector<std::string> CompareSection(const AllowList& list, const std::string& title,
    const std::set<std::string>& known, const std::set<std::string>& unset)
{
    std::vector<std::string> faults;
    std::set<std::string> listed;
    const auto section = list.sections.find(title);
    if (section != list.sections.end()) {
        for (const AllowedEntry& entry : section->second) {
            if (!listed.insert(entry.name).second)
                faults.push_back("remove (listed twice): " + entry.name);
            else if (known.count(entry.name) == 0)
                faults.push_back("remove (gone): " + entry.name);
            else if (unset.count(entry.name) == 0)
                faults.push_back("remove (now set or used): " + entry.name);
        }
    }
    for (const std::string& name : unset) {
        if (listed.count(name) == 0)
            faults.push_back("add (unset or unused, not listed): " + name);
    }
    return faults;
}

// Checks one section: prints and fails on every fault, and rewrites the
// section when asked to.
void CheckSection(const std::string& title, const std::set<std::string>& known, const std::set<std::string>& unset)
{
    AllowList list = ReadAllowList(KQ_UNSET_ALLOWED);
    for (const std::string& owner : {std::string(), title}) {
        for (const std::string& fault : list.faults[owner])
            ADD_FAILURE() << KQ_UNSET_ALLOWED << ": " << fault;
    }
    const std::vector<std::string> faults = CompareSection(list, title, known, unset);
    for (const std::string& fault : faults)
        ADD_FAILURE() << "[" << title << "] " << fault;
    const char* update = std::getenv("KQ_UPDATE_UNSET_ALLOWED");
    if (!faults.empty() && update != nullptr && std::string(update) == "1")
        RewriteSection(title, unset);
    else if (!faults.empty())
        std::printf("to rewrite the list's [%s]: KQ_UPDATE_UNSET_ALLOWED=1, then name each \"%s\" feature\n",
            title.c_str(), kUnnamedFeature);
}

TEST(UnsetAllowList, FindsEveryKindOfFaultInASection)
{
    AllowList list;
    list.sections["t"] = {{"Listed", "a feature"}, {"NowSet", "b"}, {"Gone", "c"}, {"Listed", "again"}};
    const std::set<std::string> known = {"Listed", "NowSet", "New", "Fine"};
    const std::set<std::string> unset = {"Listed", "New"};
    const std::vector<std::string> expected = {"remove (now set or used): NowSet", "remove (gone): Gone",
        "remove (listed twice): Listed", "add (unset or unused, not listed): New"};
    EXPECT_EQ(CompareSection(list, "t", known, unset), expected);
    EXPECT_EQ(CompareSection(list, "other", known, {}), std::vector<std::string>());
}

// --- the program's start-up ---

// The sample served by the built kqserver from a folder of the test's own.
class KqClientStartupTest : public ServedSampleTest {
protected:
    // Runs kqclient through the sample's opening as Alice, its report of
    // the unset seams written to reportPath; its output.
    std::string RunClient(const std::string& reportPath, int32_t* status)
    {
        return ServedSampleTest::RunClient("Alice", "alice-pw", status, {"KQ_REPORT_UNSET=" + reportPath},
            {"KQ_REPORT_UNSET="});
    }
};

TEST_F(KqClientStartupTest, LeavesUnsetOnlyWhatTheListNames)
{
    const std::string reportPath = fFolder + "/unset.txt";
    int32_t status = -1;
    const std::string output = RunClient(reportPath, &status);
    EXPECT_EQ(status, 0) << output;
    ASSERT_NE(output.find("kqclient: start-up methods done"), std::string::npos) << output;

    std::ifstream report(reportPath);
    ASSERT_TRUE(report.is_open()) << "kqclient wrote no report of its unset seams\n" << output;
    std::map<std::string, std::set<std::string>> known;
    std::map<std::string, std::set<std::string>> unset;
    std::string kind;
    std::string name;
    std::string state;
    while (report >> kind >> name >> state) {
        ASSERT_TRUE((kind == "table" || kind == "slot" || kind == "delegate" || kind == "command")
            && (state == "set" || state == "unset"))
            << kind << ' ' << name << ' ' << state;
        known[kind].insert(name);
        if (state == "unset")
            unset[kind].insert(name);
    }
    ASSERT_FALSE(known["table"].empty()) << "the program registered no hook table";

    std::printf("hook tables: %zu registered, %zu unset; delegate slots: %zu registered, %zu unset\n",
        known["table"].size(), unset["table"].size(), known["delegate"].size(), unset["delegate"].size());
    RecordProperty("hook_tables", int(known["table"].size()));
    RecordProperty("hook_tables_unset", int(unset["table"].size()));
    RecordProperty("delegate_slots", int(known["delegate"].size()));
    RecordProperty("delegate_slots_unset", int(unset["delegate"].size()));
    CheckSection(kTablesSection, known["table"], unset["table"]);
    // A table counts as set by one routine: each of its others is a slot
    // of its own, named when unset.
    std::printf("hook slots of set tables: %zu, %zu unset\n", known["slot"].size(), unset["slot"].size());
    RecordProperty("hook_slots", int(known["slot"].size()));
    RecordProperty("hook_slots_unset", int(unset["slot"].size()));
    ASSERT_FALSE(known["slot"].empty()) << "the report names no slot of a hook table";
    CheckSection(kSlotsSection, known["slot"], unset["slot"]);
    CheckSection(kDelegatesSection, known["delegate"], unset["delegate"]);
    // A command the language names without a handler raises error 60 when a
    // method calls it: each waits for a subsystem the list names.
    std::printf("commands: %zu named, %zu without a handler\n", known["command"].size(), unset["command"].size());
    RecordProperty("commands", int(known["command"].size()));
    RecordProperty("commands_unset", int(unset["command"].size()));
    ASSERT_GT(known["command"].size(), 800u) << "the report names too few commands";
    CheckSection(kCommandsSection, known["command"], unset["command"]);
}

// --- the program's link ---

// The lines a program writes on its standard output, to its end.
std::vector<std::string> RunForLines(const std::vector<std::string>& arguments)
{
    NativeSpawnRequest request;
    request.arguments = arguments;
    request.pipeOutput = true;
    NativeChildProcess child;
    std::vector<std::string> lines;
    if (child.Start(request) != 0)
        return lines;
    std::string output;
    (void)child.ReadToEnd(kNativeChildOutput, &output, 600000);
    int32_t status = -1;
    // Only reaps the child: the lines it printed are what the caller reads.
    (void)child.WaitExit(60000, &status);
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// An archive's path relative to the build tree, as the link map writes it
// (relative to the folder the link ran in, the build tree, or absolute).
std::string RelativeToBuild(const std::string& path)
{
    const std::string root = std::string(KQ_BUILD_ROOT) + "/";
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
}

bool IsClientArchive(const std::string& path)
{
    const std::string base = fs::path(path).filename().string();
    return base.rfind("libkq_", 0) == 0 && base.size() > 2 && base.compare(base.size() - 2, 2, ".a") == 0;
}

// The sources of an object file, relative to the source tree. The archive's
// folder in the build tree is the library's folder in the source tree, and
// a member is named after its source ("VString.cpp.o"), but for a batch of
// a unity build ("unity_0_cxx.cxx.o"): its sources are those the batch's
// generated file includes, which the build keeps beside the library's
// objects.
std::vector<std::string> ObjectSources(const std::string& archive, const std::string& member)
{
    static std::map<std::string, std::vector<std::string>> known;
    const std::string key = archive + "(" + member + ")";
    const auto found = known.find(key);
    if (found != known.end())
        return found->second;
    std::string source = member;
    if (source.size() > 2 && source.compare(source.size() - 2, 2, ".o") == 0)
        source.resize(source.size() - 2);
    const fs::path folder = fs::path(archive).parent_path();
    std::vector<std::string> sources;
    if (source.rfind("unity_", 0) == 0 && source.size() > 4 && source.compare(source.size() - 4, 4, ".cxx") == 0) {
        const std::string base = fs::path(archive).stem().string();   // "libkq_x"
        const fs::path batch = (folder.is_absolute() ? folder : fs::path(KQ_BUILD_ROOT) / folder) / "CMakeFiles" /
            (base.substr(3) + ".dir") / "Unity" / source;
        std::ifstream file(batch);
        const std::string root = std::string(KQ_SOURCE_ROOT) + "/";
        std::string line;
        while (std::getline(file, line)) {
            const size_t open = line.find("#include \"");
            const size_t close = line.rfind('"');
            if (open == std::string::npos || close <= open + 10)
                continue;
            const std::string path = line.substr(open + 10, close - open - 10);
            sources.push_back(path.rfind(root, 0) == 0 ? path.substr(root.size()) : path);
        }
        EXPECT_FALSE(sources.empty()) << "no sources in the batch " << batch.string() << " of " << key;
    }
    if (sources.empty())
        sources.push_back(folder.empty() ? source : (folder / source).string());
    known[key] = sources;
    return sources;
}

TEST(KqClientLink, TakesEveryClientObjectFileOrTheListNamesIt)
{
    std::ifstream map(KQ_CLIENT_LINK_MAP);
    ASSERT_TRUE(map.is_open()) << "no link map: " << KQ_CLIENT_LINK_MAP;
    std::set<std::string> archives;
    std::set<std::string> taken;
    std::map<std::string, std::set<std::string>> takenByArchive;
    std::string line;
    while (std::getline(map, line)) {
        if (line.rfind("LOAD ", 0) == 0) {
            const std::string path = Trim(line.substr(5));
            if (IsClientArchive(path))
                archives.insert(RelativeToBuild(path));
            continue;
        }
        // A member the link took is named "path/libkq_x.a(Member.cpp.o)":
        // where it satisfied a reference, and at each section it gave.
        for (size_t open = line.find(".a("); open != std::string::npos; open = line.find(".a(", open + 3)) {
            const size_t start = line.find_last_of(" \t", open);
            const size_t close = line.find(')', open);
            if (close == std::string::npos)
                break;
            const std::string archive = line.substr(start == std::string::npos ? 0 : start + 1,
                open + 2 - (start == std::string::npos ? 0 : start + 1));
            if (!IsClientArchive(archive))
                continue;
            const std::string member = line.substr(open + 3, close - open - 3);
            for (const std::string& source : ObjectSources(RelativeToBuild(archive), member))
                taken.insert(source);
            takenByArchive[RelativeToBuild(archive)].insert(member);
        }
    }
    // lld's map has no LOAD lines: the archives it loaded are in a file of
    // their own, each with its count of members taken, which must be the
    // count the map names (an archive on the command line twice has a line
    // for each time, its members taken counted where they were).
    const std::string statsPath = KQ_CLIENT_ARCHIVE_STATS;
    if (!statsPath.empty()) {
        std::ifstream stats(statsPath);
        ASSERT_TRUE(stats.is_open()) << "no archive list of the link: " << statsPath;
        std::map<std::string, int32_t> extracted;
        std::getline(stats, line);
        EXPECT_EQ(line, "members\textracted\tarchive") << statsPath;
        while (std::getline(stats, line)) {
            std::istringstream fields(line);
            int32_t memberCount = -1;
            int32_t takenCount = -1;
            std::string path;
            fields >> memberCount >> takenCount;
            std::getline(fields >> std::ws, path);
            ASSERT_TRUE(memberCount >= 0 && takenCount >= 0 && !path.empty()) << statsPath << ": " << line;
            if (IsClientArchive(path)) {
                archives.insert(RelativeToBuild(path));
                extracted[RelativeToBuild(path)] += takenCount;
            }
        }
        for (const auto& [archive, count] : extracted)
            EXPECT_EQ(int32_t(takenByArchive[archive].size()), count)
                << "members of " << archive << " the map names as taken";
    }
    ASSERT_FALSE(archives.empty()) << "the map names no client library";
    ASSERT_FALSE(taken.empty()) << "the map names no object file taken from a client library";

    std::set<std::string> all;
    for (const std::string& archive : archives) {
        const std::string path = archive.front() == '/' ? archive : std::string(KQ_BUILD_ROOT) + "/" + archive;
        const std::vector<std::string> members = RunForLines({KQ_ARCHIVER, "t", path});
        EXPECT_FALSE(members.empty()) << "cannot list " << path;
        for (const std::string& member : members) {
            // The build's stand-in source of a library without sources of its own.
            if (member != "Empty.cpp.o") {
                for (const std::string& source : ObjectSources(archive, member))
                    all.insert(source);
            }
        }
    }
    std::set<std::string> unused;
    for (const std::string& name : all) {
        if (taken.count(name) == 0)
            unused.insert(name);
    }
    for (const std::string& name : taken)
        EXPECT_EQ(all.count(name), 1u) << "taken but not in its library: " << name;

    std::printf("object files: %zu in %zu client libraries, %zu unused by kqclient\n", all.size(),
        archives.size(), unused.size());
    RecordProperty("object_files", int(all.size()));
    RecordProperty("object_files_unused", int(unused.size()));
    CheckSection(kObjectsSection, all, unused);
}

} // namespace
