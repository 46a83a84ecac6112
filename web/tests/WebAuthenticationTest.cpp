// The authentication step of a call that runs code from a request: without
// web passwords everybody passes; with them the authentication delegate's
// login check decides, asked with the name and password cut to 31 bytes,
// and nobody passes while the null delegate is set.
#include "web/WebLanguage.h"
#include "web/WebServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Passes only "Ann" with "secret" and keeps what it was asked.
class OneUserLogin final : public WebAuthenticationDelegate {
public:
    bool MayReadStatistics(const std::string&, const std::string&) override { return false; }
    bool LoginPasses(const std::string& user, const std::string& password) override
    {
        asked.push_back(user + ":" + password);
        return user == "Ann" && password == "secret";
    }
    std::vector<std::string> asked;
};

WebCaller Caller(const std::string& user, const std::string& password, bool passwordsOn)
{
    WebCaller caller;
    caller.user = user;
    caller.password = password;
    caller.passwordsOn = passwordsOn;
    return caller;
}

TEST(WebAuthenticationTest, TheLoginCheckIsTheDelegates)
{
    ResetWebAuthenticationDelegate();
    EXPECT_TRUE(WebAuthenticateCall(Caller("", "", false)));
    EXPECT_FALSE(WebAuthenticateCall(Caller("Ann", "secret", true))) << "the null delegate refuses";

    OneUserLogin login;
    SetWebAuthenticationDelegate(login);
    const std::string longName(40, 'n');
    const std::string longPassword(40, 'p');
    struct Case {
        WebCaller caller;
        bool passes;
    };
    const Case cases[] = {
        {Caller("Bob", "", false), true},
        {Caller("Ann", "secret", true), true},
        {Caller("Ann", "wrong", true), false},
        {Caller("", "secret", true), false},
        {Caller(longName, longPassword, true), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebAuthenticateCall(c.caller), c.passes) << c.caller.user << ":" << c.caller.password;
    const std::vector<std::string> expected = {"Ann:secret", "Ann:wrong", longName.substr(0, 31) + ":" + longPassword.substr(0, 31)};
    EXPECT_EQ(login.asked, expected) << "asked only with passwords on and a name, cut to 31 bytes";
    ResetWebAuthenticationDelegate();
}

} // namespace
