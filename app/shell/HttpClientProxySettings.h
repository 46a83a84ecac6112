// The Database Properties' web services page on the HTTP client's proxy.
#pragma once

class SoapProxySettingsDelegate;

SoapProxySettingsDelegate& HttpClientProxySettings();
