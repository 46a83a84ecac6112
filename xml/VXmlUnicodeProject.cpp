/*
 * Lets the generic XML record code read and write a UnicodeProject field by field: the base class
 * receives the element name and field count, and each field call passes its index and answer
 * straight through to the project.
 */
#include "xml/VXmlUnicodeProject.h"

VXmlUnicodeProject::VXmlUnicodeProject()
    : VXmlComplexNode(kUnicodeProjectElementName, kUnicodeProjectFieldCount)
{
}

VXmlUnicodeProject::VXmlUnicodeProject(const UnicodeProject& project)
    : VXmlComplexNode(kUnicodeProjectElementName, kUnicodeProjectFieldCount)
    , fProject(project)
{
}

VXmlComplexNode* VXmlUnicodeProject::NewInstance() const
{
    // Starts with a default project, not a copy of this record's settings.
    return new VXmlUnicodeProject();
}

bool VXmlUnicodeProject::GetFieldName(int32_t index, VString& name) const
{
    return UnicodeProject::GetFieldName(index, name);
}

bool VXmlUnicodeProject::GetFieldValue(int32_t index, VString& value) const
{
    return fProject.GetFieldValue(index, value);
}

bool VXmlUnicodeProject::SetFieldValue(int32_t index, const VString& value)
{
    return fProject.SetFieldValue(index, value);
}
