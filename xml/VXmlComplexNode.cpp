/*
 * Stores what identifies a record, turning a null name into "" and a negative count into 0.
 */
#include "xml/VXmlComplexNode.h"

VXmlComplexNode::VXmlComplexNode(const char* elementName, int32_t fieldCount)
    : fFieldCount(fieldCount < 0 ? 0 : fieldCount)
{
    fElementName.FromAnsiCString(elementName != nullptr ? elementName : "");
}

VXmlComplexNode::~VXmlComplexNode() = default;
