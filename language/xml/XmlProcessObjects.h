// What the XML commands keep for each language process: its XSLT
// transformer and its SOAP client, made on first use. An object is found
// by the process's number; when a process ends, the commands of the next
// process of that number start from a fresh object (its serial differs).
// One thread.
#pragma once

class SoapClient;
class XSLTCommands;

// The running process's transformer (made when missing; null when the
// libraries could not start).
XSLTCommands* ProcessXsltTransformer();
// The running process's transformer when it has one, else null.
XSLTCommands* ExistingXsltTransformer();
// The running process's SOAP client (made when missing).
SoapClient* ProcessSoapClient();
SoapClient* ExistingSoapClient();
