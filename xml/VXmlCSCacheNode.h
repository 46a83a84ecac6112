// One entry of a server file cache list ("Cache.xml"): the element "File"
// with the text fields ArchiveName, Name, Type and Contents (field numbers
// 1 to 4, in that order).
#pragma once

#include "xml/VXmlComplexNode.h"

#include <string>

class VXmlCSCacheNode : public VXmlComplexNode {
public:
    VXmlCSCacheNode();

    VXmlComplexNode* NewInstance() const override;
    bool GetFieldName(int32_t index, VString& name) const override;
    bool GetFieldValue(int32_t index, VString& value) const override;
    bool SetFieldValue(int32_t index, const VString& value) override;

    // Field index (1 to 4) as UTF-8; "" for another index.
    const std::string& Field(int32_t index) const;
    void SetField(int32_t index, const std::string& utf8);

private:
    std::string fFields[4];
};
