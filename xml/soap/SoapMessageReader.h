// The reader of one SOAP 1.1 or 1.2 message: the version its Envelope's
// namespace names, the fault the Body holds (its kind and text), up to 100
// named values (scalars or one-dimensional arrays, SOAP-encoding
// multi-reference arrays included), and an error state with a readable
// text. Texts are kept in the Mac character set. A message may carry no
// document type declaration (SOAP forbids it): no entity of any kind is
// read, so a hostile message costs no more than its own bytes. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t kSoapMaxValues = 100;
// The deepest nesting of elements a message may have.
constexpr int32_t kSoapDeepestMessage = 256;
// The most items one array value keeps.
constexpr int32_t kSoapMaxItems = 1000000;
// The namespace of SOAP 1.2's RPC result element.
constexpr const char* kSoapRpcNamespace = "http://www.w3.org/2003/05/soap-rpc";

struct SoapValueEntry {
    std::string name;   // local name, lower case
    uint8_t kind = 0;   // value-cell type; 0 while no type was given
    bool typed = false;
    bool isArray = false;
    bool hasValue = false;
    std::string value;
    std::vector<std::string> items;
};

class SOAP_Handlers {
public:
    // Reader states.
    enum State : int32_t {
        kOutside = 0, kEnvelope = 1, kHeader = 2, kBody = 3, kFault = 4, kFaultCode = 5, kFaultCodeValue = 6,
        kFaultString = 7, kResponse = 8, kValue = 9, kMultiRef = 10, kMultiRefItem = 11, kItem = 12
    };
    // Error states.
    static constexpr int32_t kNoError = 0;
    static constexpr int32_t kNotWellFormed = 1;
    static constexpr int32_t kUnsupported = 2;

    SOAP_Handlers();
    ~SOAP_Handlers();
    SOAP_Handlers(const SOAP_Handlers&) = delete;
    SOAP_Handlers& operator=(const SOAP_Handlers&) = delete;

    int32_t Version() const { return fVersion; }
    int32_t FaultKind() const { return fFaultKind; }
    const std::string& FaultText() const { return fFaultText; }
    bool HasFaultText() const { return fHasFaultText; }
    int32_t ErrorState() const { return fErrorState; }
    const std::string& ErrorText() const { return fErrorText; }
    int32_t CountEntries() const { return fEntryCount; }
    const SoapValueEntry& EntryAt(int32_t i) const { return fEntries[size_t(i)]; }
    const std::string& ResponseName() const { return fResponseName; }
    const std::string& ResponseNamespace() const { return fResponseNamespace; }
    bool TooMany() const { return fTooMany; }

    // The fault the web server answers its own SOAP request with (kind 3
    // client, 4 server).
    void SetFault(int32_t kind, const std::string& text);
    int32_t GetFaultKind() const { return fSendFaultKind; }
    const std::string& GetFaultText() const { return fSendFaultText; }

    // The library's events, in the library's UTF-16 (the SAX2 bridge).
    void StartElement(const char16_t* uri, const char16_t* localName, const std::vector<std::u16string>& attributeNames,
        const std::vector<std::u16string>& attributeUris, const std::vector<std::u16string>& attributeValues);
    void EndElement(const char16_t* uri, const char16_t* localName);
    void Characters(const char16_t* text, size_t length);
    void FatalError(int64_t line, int64_t column, const std::u16string& message);

private:
    SoapValueEntry& Current() { return fEntries[size_t(fCurrent)]; }
    void Unsupported(const char* text);
    bool InEnvelopeNamespace(const char16_t* uri) const;

    int32_t fState = kOutside;
    int32_t fVersion = 0;
    int32_t fErrorState = kNoError;
    std::string fErrorText;
    int32_t fFaultKind = 0;
    std::string fFaultText;
    bool fHasFaultText = false;
    std::string fResponseName;
    std::string fResponseNamespace;
    std::vector<SoapValueEntry> fEntries;
    int32_t fCurrent = 0;
    int32_t fEntryCount = 0;
    int32_t fItem = 0;
    bool fTooMany = false;
    std::vector<std::pair<std::string, std::string>> fReferences;
    bool fRpcResult = false;
    int32_t fSendFaultKind = 0;
    std::string fSendFaultText;
};

// Reads the message; null only when no reader could be made.
std::unique_ptr<SOAP_Handlers> ParseSoapMessage(const void* bytes, size_t length);

// The Body's content as XML text (UTF-8, "\r\n" line ends): its one
// element child, or the Body itself when it has several; empty when the
// message does not parse or has no Body or no child. False when it does
// not parse.
bool ExtractSoapBody(const void* bytes, size_t length, std::string* out);
