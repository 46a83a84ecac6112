// The language's web service commands: declare a call's arguments, call
// the service, read its results and the call's information, set the
// credentials and options of the next call (SoapClient.h); and the
// commands on the SOAP request a process answers for the web server: send
// a fault, ask whether one is being answered, read its information; and
// the Base64 commands on BLOBs, through the SOAP layer's encoder. One
// thread.
#pragma once

#include <cstdint>
#include <string>

class SOAP_Handlers;

constexpr int16_t kCommandSetWebServiceParameter = 777;
constexpr int16_t kCommandCallWebService = 778;
constexpr int16_t kCommandGetWebServiceResult = 779;
constexpr int16_t kCommandGetWebServiceInfo = 780;
constexpr int16_t kCommandSendSoapFault = 781;
constexpr int16_t kCommandSoapNoEffect = 782;
constexpr int16_t kCommandIsSoapRequest = 783;
constexpr int16_t kCommandGetSoapRequestInfo = 784;
constexpr int16_t kCommandSetWebServiceAuthentication = 786;
constexpr int16_t kCommandSetWebServiceOption = 901;

// The SOAP request the running process answers (the web server sets it
// while the process serves one, and clears it with null): its reader, the
// method called and the request's SOAPAction header.
void SetProcessSoapRequest(SOAP_Handlers* request, const std::string& method, const std::string& action);

void RegisterXmlSoapCommands();
