// The web server's gateway to extension libraries (web/IsapiExtension.h):
// a "/cgi-bin/" URL naming a ".so" (or ".dll") of a "cgi-bin" folder runs
// that library inside the client. Libraries are loaded once and kept in a
// cache the listener empties when it starts and ends; each request gets an
// extension control block over the request's CGI environment and body,
// and the output the extension writes is the reply as it is (status line
// and header included). An extension that answers pending is served by a
// loop that carries out its asynchronous orders and yields between rounds;
// it ends when the extension says it is done, or at kIsapiTimeLimitSeconds.
// One thread: the extension runs on the web process's fiber.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int32_t kIsapiTimeLimitSeconds = 30;
constexpr size_t kIsapiOutputLimit = 16u * 1024 * 1024;

// Runs the extension of the library at path for one request: environment
// holds the CGI variables ("NAME=value"), body the posted bytes, webFolder
// the folder URLs map into. The status: 0 (output holds the reply), 404
// (no library, or one without the two required entry points), 502 (the
// version call refused, the extension answered an error, or its output
// passed kIsapiOutputLimit), 504 (a pending extension not done within the
// time limit). wait: one turn of the caller.
int32_t RunIsapiExtension(const std::string& path, const std::vector<std::string>& environment,
    const std::string& body, const std::string& webFolder, const std::function<void()>& wait, std::string* output);

// Releases every library of the cache.
void FreeIsapiCache();
// How many libraries the cache holds.
size_t IsapiCacheSize();
