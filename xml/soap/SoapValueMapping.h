// The XML Schema types of SOAP values and the language's value kinds (the
// value-cell types): the type name a kind is written with, the kind a type
// name is read as, the size an array type names, and the date of a
// date or date-time text. The texts themselves are converted with the
// values (language/xml/SoapValues.h). No state.
#pragma once

#include <cstdint>
#include <string>

// The type name of a kind (mode 1: the SOAP client's, which has no name for
// an unlisted kind; mode 0 and 2: the server's); null when none.
const char* XsdTypeName(uint8_t kind, int32_t mode);
// The kind of a type name (its prefix dropped), as a scalar or as the items
// of an array.
uint8_t XsdTypeToKind(const std::string& type, bool arrayItems);
// The count between the last "[" and "]" of an array type ("xsd:int[3]"
// gives 3); 0 when none, and never more than the limit.
int32_t ArraySizeFromBrackets(const std::string& type, int32_t limit);
// Year, month and day of "2004-02-29" or "2004-02-29T10:00:00"; false (out
// unchanged) for a text without "-".
bool ParseXsdDate(const std::string& text, int32_t* year, int32_t* month, int32_t* day);

// The envelope and encoding namespaces of SOAP 1.1 (version 0) and 1.2
// (version 1); which 0 the envelope, 1 the encoding; "" otherwise.
const char* SoapNamespaceUri(int32_t version, int32_t which);
extern const char kXsdNamespace2001[];
extern const char kXsiNamespace1999[];
extern const char kXsiNamespace2001[];
