/*
 * Keeps the texts of one cache entry as UTF-8 and offers them in two ways: as VString by field
 * number for the generic XML code, and directly as std::string for the cache list. Both ways share
 * the same array and the same range check.
 */
#include "xml/VXmlCSCacheNode.h"

#include "framework/files/PathText.h"

namespace {

constexpr int32_t kFieldCount = 4;
constexpr const char* kElementName = "File";
// The order defines the field numbers: field 1 is at index 0, field 4 at index 3.
constexpr const char* kFieldNames[kFieldCount] = { "ArchiveName", "Name", "Type", "Contents" };

bool IsField(int32_t index)
{
    return index >= 1 && index <= kFieldCount;
}

} // namespace

VXmlCSCacheNode::VXmlCSCacheNode()
    : VXmlComplexNode(kElementName, kFieldCount)
{
}

VXmlComplexNode* VXmlCSCacheNode::NewInstance() const
{
    return new VXmlCSCacheNode();
}

bool VXmlCSCacheNode::GetFieldName(int32_t index, VString& name) const
{
    if (!IsField(index))
        return false;
    name.FromAnsiCString(kFieldNames[index - 1]);
    return true;
}

bool VXmlCSCacheNode::GetFieldValue(int32_t index, VString& value) const
{
    if (!IsField(index))
        return false;
    const std::string& text = fFields[index - 1];
    value.FromChars(text.data(), 0, int32_t(text.size()), kCharSetUTF8);
    return true;
}

bool VXmlCSCacheNode::SetFieldValue(int32_t index, const VString& value)
{
    if (!IsField(index))
        return false;
    std::u16string units = PathUnitsOf(value);
    std::string text;
    if (!units.empty()) {
        // A UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair 4 for its two units.
        // Five units thus get 16 bytes, terminator included.
        std::string buffer(units.size() * 3 + 1, '\0');
        if (!NativePathOfUnits(units, buffer.data(), int32_t(buffer.size())))
            return false;
        // Going through c_str() cuts off the unused zeros of the buffer.
        text = buffer.c_str();
    }
    // Reached only after a successful conversion, so a failed one leaves the former text.
    fFields[index - 1] = text;
    return true;
}

const std::string& VXmlCSCacheNode::Field(int32_t index) const
{
    // Static, so the reference returned for a wrong number stays valid.
    static const std::string kNone;
    return IsField(index) ? fFields[index - 1] : kNone;
}

void VXmlCSCacheNode::SetField(int32_t index, const std::string& utf8)
{
    if (IsField(index))
        fFields[index - 1] = utf8;
}
