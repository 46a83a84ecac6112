// One entry of "KeyboardMapping.xml" as an XML record: the element "Keyboard"
// with the fields DialectCode, DialectName, MappingMode, KeyboardID and
// KeyboardName (field numbers 1 to 5, in that order).
#pragma once

#include "framework/intl/KeyboardMapping.h"
#include "xml/VXmlComplexNode.h"

class VXmlKeyboardMapping : public VXmlComplexNode {
public:
    VXmlKeyboardMapping();
    explicit VXmlKeyboardMapping(const VKeyboardInfo& entry);

    VXmlComplexNode* NewInstance() const override;
    bool GetFieldName(int32_t index, VString& name) const override;
    bool GetFieldValue(int32_t index, VString& value) const override;
    bool SetFieldValue(int32_t index, const VString& value) override;

    const VKeyboardInfo& Entry() const { return fEntry; }

private:
    VKeyboardInfo fEntry;
};
