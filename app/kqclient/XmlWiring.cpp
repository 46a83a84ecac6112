#include "app/kqclient/XmlWiring.h"

#include "app/shell/DatabaseProperties.h"
#include "language/xml/XmlSoapCommands.h"
#include "language/xml/XmlXsltCommands.h"

#include "xml/soap/HttpClient.h"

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

} // namespace

void RegisterXmlWiring()
{
    // The XSLT commands: style sheets applied to files and BLOBs.
    RegisterXmlXsltCommands();
    // The web service commands of the SOAP client, and those on the SOAP
    // request a process answers.
    RegisterXmlSoapCommands();
    // The proxy of http_proxy and no_proxy, read once, then shown and
    // changed by the Database Properties for the session.
    ReadSystemProxySettings();
    static HttpClientProxy proxy;
    SetSoapProxySettingsDelegate(proxy);
}
