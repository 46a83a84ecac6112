// A record stored as one element whose child elements are its fields, each
// holding the field's text. Subclasses (the keyboard-mapping entries, the
// build log entries and others) live with their users and answer the four
// operations below for field numbers 1 to the field count.
#pragma once

#include "framework/core/VText.h"

class VXmlComplexNode : public VObject {
public:
    VXmlComplexNode(const char* elementName, int32_t fieldCount);
    ~VXmlComplexNode() override;

    VXmlComplexNode(const VXmlComplexNode&) = delete;
    VXmlComplexNode& operator=(const VXmlComplexNode&) = delete;

    // A new, empty record of the same kind (the caller owns it), or null.
    virtual VXmlComplexNode* NewInstance() const = 0;
    // The element name of field index (1-based) into name; true on success.
    virtual bool GetFieldName(int32_t index, VString& name) const = 0;
    // The text of field index into value; true on success.
    virtual bool GetFieldValue(int32_t index, VString& value) const = 0;
    // Stores the text read for field index; true on success.
    virtual bool SetFieldValue(int32_t index, const VString& value) = 0;

    const VText& ElementName() const { return fElementName; }
    int32_t FieldCount() const { return fFieldCount; }

private:
    VText fElementName;
    int32_t fFieldCount;
};
