// The reader of a web service's WSDL 1.1 document (SOAP binding only), for
// the SOAP wizard: the services and their ports, the bindings and their
// operations, one operation info per operation a port reaches with its
// input and output parameters, and for document-style operations an
// analyzer over the first schema that flattens element types into
// parameter lists ("/req/x" of type string). The document is parsed with
// the XML library's DOM parser; a document type declaration is refused
// (no entity of any kind is read), as is nesting deeper than
// kWsdlDeepestDocument. Texts are kept in the Mac character set. One
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t kWsdlDeepestDocument = 512;

// Parse states.
constexpr int32_t kWsdlParsed = 0;
constexpr int32_t kWsdlNoDocument = 1;
constexpr int32_t kWsdlNotDefinitions = 2;

// Styles of bindings and operations.
constexpr int32_t kWsdlStyleRpc = 0;
constexpr int32_t kWsdlStyleDocument = 4;
constexpr int32_t kWsdlStyleUnknown = 5;
constexpr int32_t kWsdlStyleNone = 2;

struct WSDL_ArgumentInfo {
    std::string name;
    std::string type;      // with its prefix as read, then resolved
    std::string element;   // prefix removed
};

struct WSDL_Port {
    std::string name;
    std::string binding;   // prefix removed
    std::string location;
};

struct WSDL_Operation {
    std::string name;
    std::string documentation;
    std::string soapAction;
    int32_t style = kWsdlStyleNone;
    int32_t inputUse = 2;
    std::string inputNamespace;
    std::string inputEncodingStyle;
    int32_t outputUse = 2;
    std::string outputNamespace;
    std::string outputEncodingStyle;
};

struct WSDL_Binding {
    int32_t style = kWsdlStyleUnknown;
    int32_t nonHttpTransport = 1;
    std::string name;
    std::string type;   // the port type's name, prefix removed
    std::vector<WSDL_Operation> operations;
};

struct WSDL_OperationInfo {
    const WSDL_Operation* operation = nullptr;
    const WSDL_Port* port = nullptr;
    const WSDL_Binding* binding = nullptr;
    std::string portTypeName;
    std::string documentation;
    std::string inputMessage;
    std::string outputMessage;
    std::vector<WSDL_ArgumentInfo> inputs;
    std::vector<WSDL_ArgumentInfo> outputs;

    // The port type's documentation, else the binding operation's.
    const std::string& Documentation() const;
};

struct WSDL_Service {
    std::string documentation;
    std::string name;
    std::vector<std::unique_ptr<WSDL_Port>> ports;
    std::vector<std::unique_ptr<WSDL_OperationInfo>> operations;
};

class XML_Schema_Analyzer;

struct WSDL_Definition {
    std::vector<std::unique_ptr<WSDL_Service>> services;
    std::vector<std::unique_ptr<WSDL_Binding>> bindings;
    std::unique_ptr<XML_Schema_Analyzer> schema;

    const WSDL_Binding* FindBinding(const std::string& name) const;
    // The first operation info, over all services, of that operation name.
    const WSDL_OperationInfo* FindOperationInfo(const std::string& name) const;
};

class WSDLAnalyzer {
public:
    WSDLAnalyzer(const void* bytes, size_t length);
    ~WSDLAnalyzer();
    WSDLAnalyzer(const WSDLAnalyzer&) = delete;
    WSDLAnalyzer& operator=(const WSDLAnalyzer&) = delete;

    // Parses and builds the definition; the status (kWsdl...).
    int32_t ParseWsdl();
    int32_t Status() const { return fStatus; }
    const WSDL_Definition* Definition() const { return fDefinition.get(); }
    // True when the document had no service (the wizard alerts).
    bool HadNoService() const { return fNoService; }
    // The fields of an element or type name flattened (document style).
    std::vector<WSDL_ArgumentInfo> ListArguments(const std::string& name) const;
    // The schema's targetNamespace (empty without a schema).
    std::string TargetNamespace() const;

    // Progress of the reading (the wizard's thermometer, 0 to 100).
    std::function<void(int32_t)> progress;

    struct Impl;

private:
    void ReadDefinitions(void* root);

    std::string fBytes;
    int32_t fStatus = kWsdlNoDocument;
    bool fNoService = false;
    std::unique_ptr<WSDL_Definition> fDefinition;
    std::unique_ptr<Impl> fImpl;
};
