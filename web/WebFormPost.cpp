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
        if (post.pairs.size() >= kWebPostMaxPairs) {
            post.truncated = true;
            break;
        }
        if (FindText("cancel", raw) >= 0)
            post.cancel = true;
        if (FindText("accept", raw) >= 0)
            post.accept = true;
        WebPostedPair pair;
        const size_t equals = raw.find('=');
        pair.name = PercentDecode(raw.substr(0, equals)).substr(0, kWebPostMaxName);
        if (equals != std::string::npos)
            pair.value = PercentDecode(raw.substr(equals + 1)).substr(0, kWebPostMaxValue);
        size_t separator = pair.name.find('-');
        pair.dashScope = separator != std::string::npos;
        if (separator == std::string::npos)
            separator = pair.name.find('.');
        if (separator == std::string::npos) {
            pair.kind = WebPostedKind::kProcessVariable;
            pair.target = pair.name;
        } else if (FindText("KQradio", pair.name) >= 0) {
            pair.kind = WebPostedKind::kRadio;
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
        post.pairs.push_back(std::move(pair));
    }
    return post;
}
