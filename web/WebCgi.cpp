/*
 * Turns a "/cgi-bin/" request into a program run and splits what the program wrote. The functions
 * do not call each other, so the caller carries the results along: the script parts of the URL
 * feed the environment, the environment and the posted body feed the run, and the collected output
 * is then cut into header fields and body. Failures come back as false or an HTTP-like status. The
 * one state kept between requests is the counter behind UNIQUE_ID.
 */
#include "web/WebCgi.h"

#include "web/WebFormPost.h"
#include "web/WebHelpers.h"

#include "platform/native/NativeSocket.h"
#include "platform/native/NativeSpawn.h"

#include <ctime>

namespace {

constexpr int32_t kCgiReadPiece = 16384;
constexpr size_t kCgiHeaderLimit = 65536;
// The exit code of timeout when it stopped the program (128 + SIGKILL).
constexpr int32_t kStoppedAtLimit = 137;

// Raised before use, so the first run gets 1. It has no lock and relies on the gateway's one
// thread.
uint32_t sUniqueId = 0;

// Makes the CGI form of a name, ASCII letters only: "Accept-Language" becomes "ACCEPT_LANGUAGE".
std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        else if (c == '-')
            c = '_';
    }
    return text;
}

void Add(std::vector<std::string>* environment, const std::string& name, const std::string& value)
{
    std::string entry = name + "=" + value;
    std::string clean;
    clean.reserve(entry.size());
    for (const char c : entry)
        if (c != '\0')
            clean += c;
    environment->push_back(std::move(clean));
}

} // namespace

// "/cgi-bin/x.pl/more?q" gives the path "cgi-bin/x.pl", the path info "/more" and the query "q".
// The query and path info are assigned only when the URL has them, so pass a fresh script.
bool SplitCgiURL(const std::string& url, WebCgiScript* script)
{
    const int64_t marker = FindText("/cgi-bin/", url);
    if (marker < 0)
        return false;
    std::string part = url.substr(1);
    // In the URL the name starts 9 after the marker; dropping the leading "/" makes that 8.
    const size_t nameStart = size_t(marker) + 8;   // after "cgi-bin/" in the part
    const size_t from = nameStart + 2 < part.size() ? nameStart + 2 : part.size();
    const size_t question = part.find('?', from);
    // The query is cut off before the path info is looked for, so a "/" inside the query is not
    // taken for one.
    if (question != std::string::npos) {
        script->query = part.substr(question + 1);
        part.erase(question);
    }
    const size_t slash = part.find('/', from);
    if (slash != std::string::npos) {
        script->pathInfo = part.substr(slash);
        part.erase(slash);
    }
    script->path = part;
    return part.size() > nameStart;
}

std::vector<std::string> BuildCgiEnvironment(const WebCgiRequest& request, const WebCgiScript& script,
    const std::string& scriptFile, const std::string& webFolder)
{
    std::vector<std::string> environment;
    Add(&environment, "PATH", "/usr/local/bin:/usr/bin:/bin");
    Add(&environment, "GATEWAY_INTERFACE", "CGI/1.1");
    Add(&environment, "DOCUMENT_NAME", scriptFile);
    Add(&environment, "SERVER_SOFTWARE", "KQ_Quillon_D/2004");
    Add(&environment, "SERVER_PROTOCOL", "HTTP/1.1");
    Add(&environment, "SERVER_PORT", std::to_string(request.port));
    Add(&environment, "SERVER_ADDR", request.serverAddress);
    Add(&environment, "SCRIPT_NAME", request.decodedPath);
    Add(&environment, "DOCUMENT_URI", request.url);
    Add(&environment, "REQUEST_URI", request.url);
    Add(&environment, "SCRIPT_URL", request.decodedPath);
    Add(&environment, "SERVER_NAME", request.serverAddress);
    Add(&environment, "SERVER_PORT_SECURE", request.secure ? "1" : "0");
    Add(&environment, "REMOTE_ADDR", request.remoteAddress);
    Add(&environment, "REQUEST_METHOD", request.method);
    Add(&environment, "QUERY_STRING", script.query);
    Add(&environment, "PATH_INFO", script.pathInfo);
    // The path info starts with the "/" it was found at, which is dropped here: "/srv/web" and
    // "/more" give "/srv/web/more".
    if (!script.pathInfo.empty())
        Add(&environment, "PATH_TRANSLATED", (webFolder + "/" + script.pathInfo.substr(1)).substr(0, 511));
    // Without the field the length reads "0"; when a field is repeated, the last one counts.
    std::string length = "0";
    std::string host;
    std::string referer;
    for (const auto& field : request.fields) {
        if (EqualsNoCase(field.first, "Content-Length"))
            length = field.second.substr(0, 511);
        else if (EqualsNoCase(field.first, "Host"))
            host = field.second;
        else if (EqualsNoCase(field.first, "Referer"))
            referer = field.second;
    }
    Add(&environment, "CONTENT_LENGTH", length);
    if (!host.empty())
        Add(&environment, "HTTP_HOST", host);
    Add(&environment, "UNIQUE_ID", std::to_string(++sUniqueId));
    if (!referer.empty())
        Add(&environment, "HTTP_REFERER", referer);
    // If the local time cannot be had, the zeroed buffer makes DATE_LOCAL empty.
    char date[121] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    if (localtime_r(&now, &local) != nullptr)
        (void)std::strftime(date, sizeof date, "%A, %d-%b-%Y %H:%M:%S %Z", &local);   // 0: an empty date
    Add(&environment, "DATE_LOCAL", date);
    bool authorized = false;
    for (const auto& field : request.fields) {
        if (EqualsNoCase(field.first, "Authorization") && !request.user.empty()) {
            Add(&environment, "AUTH_TYPE", "Basic");
            Add(&environment, "REMOTE_USER", request.user);
            authorized = true;
        }
        // Credentials meant for a proxy are not handed to the program.
        if (EqualsNoCase(field.first, "Proxy-Authorization"))
            continue;
        // CONTENT_TYPE is a CGI variable of its own and takes no "HTTP_" prefix.
        if (EqualsNoCase(field.first, "Content-Type"))
            Add(&environment, "CONTENT_TYPE", field.second);
        else
            Add(&environment, "HTTP_" + Upper(field.first), field.second);
    }
    // Both names are set even without a login, so a program finds them empty, not undefined.
    if (!authorized) {
        Add(&environment, "AUTH_TYPE", "");
        Add(&environment, "REMOTE_USER", "");
    }
    if (!request.body.empty()) {
        for (const WebPostedPair& pair : WebDecodeFormPost(request.body).pairs) {
            std::string name = Upper(pair.name);
            // An "=" left in the name would end it early in the "NAME=value" entry.
            for (char& c : name)
                if (c == ',' || c == '=')
                    c = '_';
            Add(&environment, "FORMVAR_" + name, pair.kind == WebPostedKind::kRadio ? pair.target : pair.value);
        }
    }
    return environment;
}

// Feeds the body and collects the output in alternating small pieces. Writing the whole body first
// could lock both sides, with the program stuck on a full output pipe while the gateway is stuck
// on a full input pipe.
int32_t RunCgiProgram(const std::string& file, bool perl, const std::vector<std::string>& environment,
    const std::string& input, const std::function<void()>& wait, std::string* output)
{
    output->clear();
    NativeSpawnRequest request;
    // The system's timeout stops a program the gateway gave up on.
    request.arguments = {"timeout", "-s", "KILL", std::to_string(kCgiTimeLimitSeconds)};
    if (perl)
        request.arguments.push_back("perl");
    request.arguments.push_back(file);
    request.environment = &environment;
    const size_t slash = file.rfind('/');
    request.folder = slash == std::string::npos ? std::string() : file.substr(0, slash);
    request.pipeInput = true;
    request.pipeOutput = true;
    NativeChildProcess child;
    if (child.Start(request) != 0)
        return 404;
    // The gateway's own limit is (30 + 5) * 1000 = 35000 ms, a fallback for when timeout has not
    // ended the output.
    const uint64_t start = NativeMonotonicMilliseconds();
    // A few seconds more than the program's own limit: it ends first.
    const uint64_t limit = uint64_t(kCgiTimeLimitSeconds + 5) * 1000;
    size_t written = 0;
    if (input.empty())
        child.CloseInput();
    char piece[kCgiReadPiece];
    while (true) {
        if (NativeMonotonicMilliseconds() - start > limit)
            return 504;
        bool moved = false;
        if (child.HasInput()) {
            const int32_t taken = child.Write(input.data() + written,
                int32_t(std::min<size_t>(input.size() - written, kCgiReadPiece)), 0);
            if (taken > 0) {
                written += size_t(taken);
                moved = true;
            }
            // Closing the input tells the program that the body is complete. A failed write also
            // closes it but does not end the run, since a program may answer without reading its
            // whole body.
            if (taken < 0 || written >= input.size())
                child.CloseInput();
        }
        const int32_t count = child.Read(kNativeChildOutput, piece, sizeof piece, 0);
        if (count < 0)
            break;   // the output ended
        if (count > 0) {
            output->append(piece, size_t(count));
            // Checked after each piece is added, so output of exactly the limit still passes.
            if (output->size() > kCgiOutputLimit) {
                output->clear();
                return 502;
            }
            moved = true;
        }
        // The caller gets its turn only when neither direction moved; a busy transfer goes on
        // without pausing.
        if (!moved)
            wait();
    }
    int32_t exitCode = 0;
    // Output cut short by the time limit is dropped, not sent as a reply. Other exit codes are
    // ignored: a program that fails but wrote something still counts as run.
    if (child.WaitExit(5000, &exitCode) && exitCode == kStoppedAtLimit) {
        output->clear();
        return 504;
    }
    return output->empty() ? 500 : 0;
}

// For "Content-Type: text/html", a newline, an empty line and "Hi", the first line ends at 23, the
// empty one at 24, and the body starts at 25. Fields are appended, so pass an empty list; after
// false it may hold those read before the bad line.
bool ParseWrittenHeader(const std::string& output, std::vector<std::pair<std::string, std::string>>* fields,
    size_t* bodyStart)
{
    size_t at = 0;
    // The bound applies to where a line starts, so a header with no empty line by then is refused
    // without scanning the rest of a large output.
    while (at < output.size() && at < kCgiHeaderLimit) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            return false;
        std::string line = output.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end + 1;
        if (line.empty()) {
            *bodyStart = at;
            // An empty line with no field before it is not a header.
            return !fields->empty();
        }
        const size_t colon = line.find(':');
        // Each line needs a name before its colon, so a folded continuation line without a colon
        // fails the whole header.
        if (colon == std::string::npos || colon == 0)
            return false;
        size_t value = colon + 1;
        while (value < line.size() && (line[value] == ' ' || line[value] == '\t'))
            ++value;
        fields->emplace_back(line.substr(0, colon), line.substr(value));
    }
    return false;
}
