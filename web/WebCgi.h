// The web server's CGI/1.1 gateway: a URL with "/cgi-bin/" names a program
// of a "cgi-bin" folder inside the web folder (".exe" run as it is, ".pl",
// ".cgi" and ".acgi" run by perl); it gets the CGI environment, the posted
// body on its standard input, and its standard output becomes the reply.
//
// Bounds: a program runs at most kCgiTimeLimitSeconds (then it is stopped
// and the request answers 504); its output is read up to kCgiOutputLimit
// bytes (more answers 502). The program gets the CGI variables and a PATH,
// never the client's own environment. One thread: the wait between reads
// is the caller's (it yields to the other processes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

constexpr int32_t kCgiTimeLimitSeconds = 30;
constexpr size_t kCgiOutputLimit = 16u * 1024 * 1024;

// What the gateway knows of the request.
struct WebCgiRequest {
    std::string method;        // "GET" or "POST"
    std::string url;           // path and query as requested
    std::string decodedPath;   // the request's decoded path
    std::string header;        // the request header as received
    std::vector<std::pair<std::string, std::string>> fields;   // its fields, in order
    std::string body;
    std::string user;          // the Basic authorization's user name
    std::string serverAddress;
    std::string remoteAddress;
    int32_t port = 0;
    bool secure = false;       // it came over a TLS connection
};

// Where the script part of a URL ("/cgi-bin/x.pl/more?q") splits: the
// script's URL path (no leading "/"), the query and the path info.
struct WebCgiScript {
    std::string path;
    std::string query;
    std::string pathInfo;
};
// False when the URL holds no "/cgi-bin/" with a name after it.
bool SplitCgiURL(const std::string& url, WebCgiScript* script);

// The environment of a run ("NAME=value" entries, NUL bytes dropped).
std::vector<std::string> BuildCgiEnvironment(const WebCgiRequest& request, const WebCgiScript& script,
    const std::string& scriptFile, const std::string& webFolder);

// Runs the program (perl for a script) in its folder; the output it wrote,
// or a status: 0 ran, 404 not started, 500 no output, 502 output past the
// bound or unreadable, 504 past the time limit. wait: one turn of the
// caller while the program has written nothing new.
int32_t RunCgiProgram(const std::string& file, bool perl, const std::vector<std::string>& environment,
    const std::string& input, const std::function<void()>& wait, std::string* output);

// Splits a program's output at its header (lines up to an empty one):
// the fields in order and the offset of the body; false when the output
// starts with no header.
bool ParseWrittenHeader(const std::string& output, std::vector<std::pair<std::string, std::string>>* fields,
    size_t* bodyStart);
