/*
 * Gives the parser's problems a readable text with its position, and decides from the severity
 * whether the parse goes on.
 */
#include "xml/DOMXPathLightErrorHandler.h"

#include "xml/XmlLibrary.h"

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMLocator.hpp>

#include <cstdio>

bool DOMXPathLightErrorHandler::handleError(const xercesc::DOMError& error)
{
    const bool serious = error.getSeverity() != xercesc::DOMError::DOM_SEVERITY_WARNING;
    try {
        VText text;
        FromXmlText(error.getMessage(), text);
        unsigned long long line = 0;
        unsigned long long column = 0;
        // Without a locator both numbers stay 0, and the text ends in " [line: 0, column: 0]".
        if (const xercesc::DOMLocator* location = error.getLocation()) {
            line = location->getLineNumber();
            column = location->getColumnNumber();
        }
        // Two numbers of 20 digits and the 19 fixed characters make 59, so 64 bytes hold the
        // longest result and its terminator.
        char where[64];
        std::snprintf(where, sizeof where, " [line: %llu, column: %llu]", line, column);
        text.AppendCString(where, kSourceAnsi);
        fErrorText.FromString(text);
    } catch (...) {
        // Nothing thrown while the text is built may pass through the library's parser; the parse
        // is stopped instead.
        return false;
    }
    if (!serious)
        return true;
    fSawError = 1;
    return false;
}
