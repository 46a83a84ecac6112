#include "app/shell/HttpClientProxySettings.h"

#include "app/shell/DatabaseProperties.h"

#include "xml/soap/HttpClient.h"

#include <string>

namespace {

// The Database Properties show the HTTP client's proxy and hand back what
// was typed; the bypass list stays as the environment gave it.
class HttpClientProxy final : public SoapProxySettingsDelegate {
public:
    void Read(bool* useProxy, std::string* host, int32_t* port) override
    {
        const HttpProxySettings& settings = ProxySettings();
        *useProxy = settings.useProxy;
        *host = settings.host;
        *port = settings.port;
    }
    void Write(bool useProxy, const std::string& host, int32_t port) override
    {
        HttpProxySettings& settings = ProxySettings();
        settings.useProxy = useProxy;
        settings.host = host;
        settings.port = uint16_t(port);   // checked to lie within 1 to 65535
    }
};

HttpClientProxy sProxy;

} // namespace

SoapProxySettingsDelegate& HttpClientProxySettings()
{
    return sProxy;
}
