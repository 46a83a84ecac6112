// One dialect's settings of a conversion-table project as an XML record:
// the element "UNICODE_SETTING" with its nine fields (Platform, DialectCode,
// DialectName, MacCodePage, WinCodePage, UMacTrash, UWinTrash, AutoCheck,
// PatchEuro), whose names and text forms are the UnicodeProject's.
#pragma once

#include "framework/intl/UnicodeProject.h"
#include "xml/VXmlComplexNode.h"

class VXmlUnicodeProject : public VXmlComplexNode {
public:
    VXmlUnicodeProject();
    explicit VXmlUnicodeProject(const UnicodeProject& project);

    VXmlComplexNode* NewInstance() const override;
    bool GetFieldName(int32_t index, VString& name) const override;
    bool GetFieldValue(int32_t index, VString& value) const override;
    bool SetFieldValue(int32_t index, const VString& value) override;

    const UnicodeProject& Project() const { return fProject; }

private:
    UnicodeProject fProject;
};
