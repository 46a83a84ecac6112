#include "app/kqclient/XmlWiring.h"

#include "app/shell/DatabaseProperties.h"
#include "app/shell/HttpClientProxySettings.h"
#include "language/xml/XmlSoapCommands.h"
#include "language/xml/XmlXsltCommands.h"

#include "xml/soap/HttpClient.h"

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
    SetSoapProxySettingsDelegate(HttpClientProxySettings());
}
