/*
 * Turns a posted body into an ordered list of name and value pairs, each marked with what it
 * targets. WebDecodePost picks the decoder: an empty boundary means URL-encoded, any other means
 * multipart, and GetMultipartBoundary cuts that boundary out of a request header. Both decoders
 * shorten a pair's name and value first and then hand it to ClassifyPostedPair, which reads both
 * and may rewrite the value. The cancel and accept flags are set on the URL-encoded path only.
 */
#include "web/WebFormPost.h"

#include "web/WebHelpers.h"

WebDecodedPost WebDecodeFormPost(const std::string& given)
{
    WebDecodedPost post;
    std::string body = given;
    // A line end after the last pair is no part of it.
    if (body.size() >= 2
        && ((body[body.size() - 2] == '\r' && body.back() == '\n') || (body[body.size() - 2] == '\n' && body.back() == '\r')))
        body.resize(body.size() - 2);
    else if (!body.empty() && (body.back() == '\r' || body.back() == '\n'))
        body.pop_back();
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string raw = body.substr(start, end - start);
        start = end + 1;
        if (raw.empty())
            continue;
        // Empty pieces such as the middle of "a=1&&b=2" were skipped above and do not count. The
        // flag is set when one more real pair turns up, so a body of exactly kWebPostMaxPairs is
        // not truncated.
        if (post.pairs.size() >= kWebPostMaxPairs) {
            post.truncated = true;
            break;
        }
        // Searched in the undecoded pair, name and value alike and in any case, so "btnCancel=1"
        // sets the flag. Both flags can be set by one body.
        if (FindText("cancel", raw) >= 0)
            post.cancel = true;
        if (FindText("accept", raw) >= 0)
            post.accept = true;
        WebPostedPair pair;
        const size_t equals = raw.find('=');
        // The split comes before the decoding, so an encoded "%3D" or "%26" stays inside its name
        // or value. Cutting after the decoding makes the limits count decoded bytes. Without "="
        // the whole piece is the name and the value stays empty.
        pair.name = PercentDecode(raw.substr(0, equals)).substr(0, kWebPostMaxName);
        if (equals != std::string::npos)
            pair.value = PercentDecode(raw.substr(equals + 1)).substr(0, kWebPostMaxValue);
        ClassifyPostedPair(&pair);
        post.pairs.push_back(std::move(pair));
    }
    return post;
}

void ClassifyPostedPair(WebPostedPair* given)
{
    WebPostedPair& pair = *given;
    {
        // The first "-" is the separator and "." counts only when there is none: "KQField-3-7"
        // splits after "KQField" and leaves the target "3-7".
        size_t separator = pair.name.find('-');
        pair.dashScope = separator != std::string::npos;
        if (separator == std::string::npos)
            separator = pair.name.find('.');
        if (separator == std::string::npos) {
            pair.kind = WebPostedKind::kProcessVariable;
            pair.target = pair.name;
        } else if (FindText("KQradio", pair.name) >= 0) {
            pair.kind = WebPostedKind::kRadio;
            // The target must be taken before the value is overwritten: "KQradio-grp" posted with
            // "bOne" ends with target "bOne" and value "grp".
            pair.target = pair.value;
            pair.value = pair.name.substr(separator + 1);
        } else if (FindText("KQvar", pair.name) >= 0) {
            pair.kind = WebPostedKind::kVariableObject;
            pair.target = pair.name.substr(separator + 1);
        } else if (FindText("KQfield", pair.name) >= 0) {
            pair.kind = WebPostedKind::kField;
            pair.target = pair.name.substr(separator + 1);
        } else {
            pair.kind = WebPostedKind::kOther;
            pair.target = pair.name;
        }
    }
}

std::string GetMultipartBoundary(const std::string& header)
{
    const int64_t at = FindText("\nContent-Type: multipart/form-data", header);
    if (at < 0)
        return std::string();
    const size_t equals = header.find('=', size_t(at));
    if (equals == std::string::npos)
        return std::string();
    const size_t end = header.find('\r', equals + 1);
    if (end == std::string::npos || end - equals - 1 > 255)
        return std::string();
    return header.substr(equals + 1, end - equals - 1);
}

WebDecodedPost WebDecodeMultipartPost(const std::string& given, const std::string& boundary)
{
    WebDecodedPost post;
    // An empty boundary would be found at every position of the body.
    if (boundary.empty())
        return post;
    std::string body = given;
    while (!body.empty() && (body.back() == '\0' || body.back() == '\r' || body.back() == '\n'))
        body.pop_back();
    static const std::string kDisposition = "Content-Disposition: form-data; name";
    size_t at = body.find(boundary);
    while (at != std::string::npos) {
        // The 2 skips the line end after the boundary. A part counts only when another boundary
        // follows it, so the text after the closing boundary ends the loop.
        const size_t start = at + boundary.size() + 2;
        const size_t next = start <= body.size() ? body.find(boundary, start) : std::string::npos;
        if (next == std::string::npos)
            break;
        // The part ends before the last CR ahead of the next boundary.
        const size_t cr = body.rfind('\r', next);
        // Cutting at that CR also drops the line feed and the two dashes that precede the boundary
        // in the body. Without a CR inside the part, it runs up to the boundary itself.
        const size_t end = cr == std::string::npos || cr < start ? next : cr;
        const std::string part = body.substr(start, end - start);
        const size_t headerEnd = part.find("\r\n\r\n");
        const size_t disposition = part.find(kDisposition);
        if (headerEnd == std::string::npos || disposition == std::string::npos || disposition > headerEnd)
            break;
        const size_t open = part.find('"', disposition + kDisposition.size());
        const size_t close = open == std::string::npos ? std::string::npos : part.find('"', open + 1);
        if (close == std::string::npos)
            break;
        if (post.pairs.size() >= kWebPostMaxPairs) {
            post.truncated = true;
            break;
        }
        WebPostedPair pair;
        pair.name = part.substr(open + 1, close - open - 1).substr(0, kWebPostMaxName);
        // The closing mark lies inside the part, so close + 1 is at most its size and the compare
        // below cannot throw.
        size_t value = close + 1;
        while (value < part.size() && (part[value] == '\r' || part[value] == '\n'))
            ++value;
        // A file's value keeps the rest of its part's header: its file name
        // and type before its bytes.
        pair.file = part.compare(close + 1, 10, "; filename") == 0;
        pair.value = part.substr(value).substr(0, kWebPostMaxValue);
        ClassifyPostedPair(&pair);
        post.pairs.push_back(std::move(pair));
        // The boundary that ended this part opens the next one.
        at = next;
    }
    return post;
}

WebDecodedPost WebDecodePost(const std::string& body, const std::string& boundary)
{
    return boundary.empty() ? WebDecodeFormPost(body) : WebDecodeMultipartPost(body, boundary);
}
