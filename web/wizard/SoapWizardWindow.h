// The SOAP wizard: a modeless dialog of the program's form "SoapWizard"
// that reads the WSDL document of a web service (typed, taken from the URL
// history, or a local file), shows its services and operations as a tree,
// the selected operation's details and its parameters (editable), and
// turns the operation into a project method that calls it (the proxy of
// SoapProxyMethod.h, created through CodeGenerator.h). At most one is
// open; the URL typed last and the history of the 15 URLs read last
// (newest first) stay for the program's life.
//
// Every action writes a "soap wizard: ..." line of what the window shows,
// so that a test can follow it. One thread: the fiber of the process that opened it.
#pragma once

#include "framework/ui/VDialKQ.h"

#include <cstdint>
#include <string>
#include <vector>

struct WSDL_ArgumentInfo;
struct WSDL_Definition;
struct WSDL_OperationInfo;

constexpr const char* kSoapWizardForm = "SoapWizard";
// The history's length.
constexpr size_t kSoapUrlHistoryMax = 15;
// The string lists of its texts.
constexpr int16_t kSoapWizardMessages = 94;
constexpr int16_t kSoapWizardStatuses = 1110;
constexpr int16_t kSoapWizardFileTexts = 90;

// A URL read: first in the history unless it is there already or empty;
// the 16th then goes.
void AddUrlToHistory(std::vector<std::string>* history, const std::string& url);

class ASOAPWizardWindow final : public VDialKQ {
public:
    ASOAPWizardWindow();
    ~ASOAPWizardWindow() override;

    // Fetches and reads the WSDL of the typed URL.
    void DiscoverWsdl();
    // Shows the service or operation selected in the tree.
    void ShowOperation();
    // Adds the argument (or, for a document-style operation, its element's
    // flattened fields) to the parameter lists from *index on.
    void ListParameters(const WSDL_Definition& definition, const WSDL_OperationInfo& info,
        const WSDL_ArgumentInfo& argument, const char* direction, int32_t* index);
    // The HTTP client's progress: the percent (at most 100) on the
    // thermometer, kinds 1 to 6 a status text.
    void ShowDiscoveryProgress(int32_t kind, int32_t percent);
    // Element 0 of the URL list: the URL being typed.
    void SetTypedURL(const std::string& url);

protected:
    bool PrepareOpen() override;
    bool InitDialog() override;
    void DoObjectAction(const std::string& objectName, int32_t page) override;
    void DoMenuItem(int16_t /*menu*/, int16_t /*item*/) override {}
    // The dialog layer tells of the keys typed into an entry, not of the
    // entry's change: a name or type typed into the parameter editor goes
    // to the selected parameter at the next action.
    void OnBeforeKeystroke(const std::string& objectName, int32_t page, uint16_t character,
        uint16_t modifiers) override;

private:
    void ShowProgress(bool shown);
    void SetStatus(int16_t item);
    void SetThermometer(int32_t percent);
    void Alert(const std::string& text);
    void ClearOperationFields();
    void SelectParameter();
    void EnableParameterEditor(bool enabled);
    void SetSelectedParameter(int32_t column, const std::string& text);
    // What the window shows, on the output.
    void Report(const std::string& what);

    // Applies what was typed into the parameter editor.
    void TakeTypedParameter();

    std::string fOperationName;
    bool fNameTyped = false;
    bool fTypeTyped = false;
    const WSDL_OperationInfo* fSelected = nullptr;
};

// Brings the open wizard to the front, or opens a new one.
void OpenSoapWizard();
// The open wizard; null when none.
ASOAPWizardWindow* OpenSoapWizardWindow();

// --show-dialog "SoapWizard[;URL]": the wizard with the URL typed, until it
// closes (nobody to answer: closed at once); false when the value names
// another dialog.
bool ShowSoapWizardFromOption(const std::string& value);
