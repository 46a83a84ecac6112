// The error handler of the preference files' parser: keeps the text of the
// last error ("message [line: L, column: C]") and whether an error or a
// fatal error was seen. Warnings let the parse go on and are not kept.
#pragma once

#include "framework/core/VText.h"

#include <xercesc/dom/DOMErrorHandler.hpp>

class DOMXPathLightErrorHandler : public xercesc::DOMErrorHandler {
public:
    DOMXPathLightErrorHandler() = default;
    DOMXPathLightErrorHandler(const DOMXPathLightErrorHandler&) = delete;
    DOMXPathLightErrorHandler& operator=(const DOMXPathLightErrorHandler&) = delete;

    // False (stop) for errors and fatal errors, true (go on) for warnings.
    bool handleError(const xercesc::DOMError& error) override;

    bool SawError() const { return fSawError != 0; }
    const VText& ErrorText() const { return fErrorText; }

private:
    VText fErrorText;
    uint8_t fSawError = 0;
};
