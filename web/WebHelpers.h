// Small helpers of the web server that every part shares: texts compared
// without case, HTTP dates, the MIME type of a path, the request method of
// a request line, %-decoding, and the encoder that escapes texts for HTML
// and URLs. Pure functions over bytes; one thread.
#pragma once

#include <cstdint>
#include <string>

// Flags of the MIME table.
constexpr int32_t kMimeTagPage = 16;
constexpr int32_t kMimePicture = 32;
constexpr int32_t kMimeXml = 64;
constexpr int32_t kMimeServerPage = 128;
constexpr int32_t kMimeExecutable = 256;
constexpr int32_t kMimeLibrary = 512;
constexpr int32_t kMimeScript = 1024;
constexpr int32_t kMimePhp = 2048;

// Request kinds.
constexpr int16_t kRequestNotParsed = 0;
constexpr int16_t kRequestGet = 1;
constexpr int16_t kRequestPost = 2;
constexpr int16_t kRequestHead = 3;
constexpr int16_t kRequestOther = 4;

bool EqualsNoCase(const std::string& a, const std::string& b);
// The offset of the first occurrence of needle in text, without regard to
// case; -1 when absent.
int64_t FindText(const std::string& needle, const std::string& text);
bool StartsWithNoCase(const std::string& text, const char* prefix);

// 1 GET, 2 POST, 3 HEAD (each followed by a space), else 4.
int16_t ParseRequestMethod(const uint8_t* line, size_t length);

// Seconds since 1970 (GMT) as "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHTTPDate(int64_t seconds);
// The fixed-column date back into seconds since 1970 (GMT); false when the
// text is not such a date.
bool ParseHTTPDate(const std::string& text, int64_t* seconds);

// The MIME type of a path's suffix and the table's flags; the empty type
// and 0 for an unknown suffix.
int32_t MimeTypeForPath(const std::string& path, std::string* type);

// "+" becomes a blank, "%" and two hexadecimal digits the byte they give;
// a "%" without two digits after it stays as it is.
std::string PercentDecode(const std::string& text);

// Encoder modes.
constexpr int16_t kEncodeHtml = 1;
constexpr int16_t kEncodeUrl = 2;
constexpr int16_t kEncodeConvertOnly = 5;
// Escapes a text for HTML (numeric references for " % & < = > and, without
// extended characters, bytes above 126) or for URLs (% and two upper-case
// hexadecimal digits); mode 5 only converts.
std::string WebEncodeText(const std::string& text, int16_t mode, bool escapeColon, bool extendedCharacters);

// The name of the web character set for Content-Type ("" sends none).
std::string WebCharSetName();
void SetWebCharSetIndex(int32_t index);
