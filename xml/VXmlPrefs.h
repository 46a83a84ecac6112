// Small XML documents kept as trees of named values, read and written by
// slash-separated element paths: "/Root/Child/Item[2]" names the second Item
// child of Child under the root element Root. Values are texts, longs,
// booleans, dates and times; arrays are stored as ItemsCount and Item1..ItemN
// below their path, lists of records (VXmlComplexNode) as repeated elements.
// The object owns its DOM document (directly, or through the parser that
// made it), the bytes of its last serialisation, its namespace and its last
// parse error. Every operation answers true on success; nothing throws.
// The XML library stays behind the object's private implementation: this
// header names none of its types, and code inside xml/ reaches the document
// itself through Dom() (xml/VXmlPrefsImpl.h).
#pragma once

#include "framework/core/VListOf.h"
#include "framework/core/VText.h"
#include "platform/toolbox/OwnedHandle.h"

#include <memory>

class VArrayValue;
class VDate;
class VHour;
class VXmlComplexNode;

// The most elements one indexed path component may add to reach its index
// ("Item[N]" appends the missing Item elements before it).
constexpr int32_t kXmlMaxPathIndex = 100000;

class VXmlPrefs : public VObject {
public:
    // Brings the XML library up; no document.
    VXmlPrefs();
    ~VXmlPrefs() override;

    VXmlPrefs(const VXmlPrefs&) = delete;
    VXmlPrefs& operator=(const VXmlPrefs&) = delete;

    // --- documents ---
    // Parses bytes (the caller keeps them) into the held document. Null or
    // empty bytes release the document and answer true (no preferences).
    // False when the text does not parse: the error text ("message [line: L,
    // column: C]") is kept as the last error.
    virtual bool ParseBuffer(const void* bytes, int32_t length);
    // A zero-terminated text (null counts as empty).
    virtual bool ParseText(const char* text);
    // Frees the document (through its parser when one made it).
    void ReleaseDocument();
    // ReleaseDocument, then frees the serialised bytes.
    void Clear();
    // Writes the whole document into SerializedBytes(), pretty-printed when
    // asked, in the document's encoding (UTF-8 when it names none), with a
    // byte-order mark and CR LF line ends. False, with the bytes freed, when
    // there is no document or writing failed; then SerializedBytes() is null.
    // (One node alone: Dom().Serialize.)
    bool Serialize(bool prettyPrint);

    bool HasDocument() const;
    // The bytes of the last Serialize (null when none); the object owns them.
    Handle SerializedBytes() const { return fSerialized.Get(); }
    // The message of the last failed parse (null before any).
    const VText* LastError() const { return fLastError.get(); }
    const VText* NamespaceURI() const { return fNamespaceURI.get(); }
    // The namespace of the root element of a document created here.
    void SetNamespaceURI(const char* uri);

    // The XML library's side of the object: the document, node walks and
    // attaching a document (xml/VXmlPrefsImpl.h, for code inside xml/).
    struct Impl;
    Impl& Dom() const { return *fImpl; }

    // --- elements ---
    // Value is emptied (not null) first. True when the element exists; its
    // text then comes from its first child when that is a text node.
    bool GetValue(const VString& path, VString& value);
    bool GetValueAsText(const char* path, VString& value);
    bool GetLong(const VString& path, int32_t& value);
    bool GetValueAsLong(const char* path, int32_t& value);
    // "true" or "false" without regard to case; any other text answers false.
    bool GetBoolean(const VString& path, bool& value);
    bool GetBooleanAt(const char* path, bool& value);
    bool GetDate(const VString& path, VDate& value);
    bool GetDateAt(const char* path, VDate& value);
    bool GetTime(const VString& path, VHour& value);
    bool GetTimeAt(const char* path, VHour& value);

    // Create what is missing; the value replaces the element's first child.
    bool SetValue(const VString& path, const VString& value);
    bool SetTextAt(const char* path, const char* value);
    bool SetTextAt(const char* path, const VString& value);
    bool SetLong(const VString& path, int32_t value);
    bool SetLongAt(const char* path, int32_t value);
    bool SetBoolean(const VString& path, bool value);   // "True" or "False"
    bool SetBooleanAt(const char* path, bool value);
    bool SetDate(const VString& path, const VDate& value);
    bool SetDateAt(const char* path, const VDate& value);
    bool SetTime(const VString& path, const VHour& value);
    bool SetTimeAt(const char* path, const VHour& value);

    // --- arrays (path/ItemsCount, path/Item1 ... path/ItemN) ---
    // The array is emptied, then filled; false when the count is missing or
    // at the first missing item (the items read so far stay).
    bool GetStringArray(const VString& path, VArrayValue& array);
    bool GetStringArrayAt(const char* path, VArrayValue& array);
    bool GetLongArray(const VString& path, VArrayValue& array);
    bool GetLongArrayAt(const char* path, VArrayValue& array);
    bool GetDateArray(const VString& path, VArrayValue& array);
    bool GetDateArrayAt(const char* path, VArrayValue& array);
    bool GetTimeArray(const VString& path, VArrayValue& array);
    bool GetTimeArrayAt(const char* path, VArrayValue& array);
    // Items beyond the array's count left by a longer array stay.
    bool SetStringArray(const VString& path, const VArrayValue& array);
    bool SetStringArrayAt(const char* path, const VArrayValue& array);
    bool SetLongArray(const VString& path, const VArrayValue& array);
    bool SetLongArrayAt(const char* path, const VArrayValue& array);
    bool SetDateArray(const VString& path, const VArrayValue& array);
    bool SetDateArrayAt(const char* path, const VArrayValue& array);
    bool SetTimeArray(const VString& path, const VArrayValue& array);
    bool SetTimeArrayAt(const char* path, const VArrayValue& array);

    // --- records ---
    // True when at least one field received a value.
    bool ReadComplexNode(const VString& path, VXmlComplexNode& record);
    bool ReadComplexNode(const char* path, VXmlComplexNode& record);
    // True when the element was found or created.
    bool WriteComplexNode(const VString& path, const VXmlComplexNode& record);
    bool WriteComplexNode(const char* path, const VXmlComplexNode& record);
    // Appends path/recordName[1], [2], ... made by the prototype's
    // NewInstance, until one cannot be read. The list owns the records it
    // holds: when none could be read, it is emptied and its records deleted,
    // and the answer is false.
    bool ReadNodeList(const VString& path, const VString& recordName, const VXmlComplexNode& prototype,
        VListOf<VXmlComplexNode*>& list);
    bool ReadNodeList(const char* path, const char* recordName, const VXmlComplexNode& prototype,
        VListOf<VXmlComplexNode*>& list);
    // Writes record i as path/name[i] (name: the first record's element
    // name; null entries skipped). Records beyond the count left by a longer
    // list stay. Always true.
    bool WriteNodeList(const VString& path, const VListOf<VXmlComplexNode*>& list);
    bool WriteNodeList(const char* path, const VListOf<VXmlComplexNode*>& list);

    // Replaces the element's comments by one comment, placed first.
    bool SetComment(const VString& path, const VString& text);
    bool SetComment(const char* path, const char* text);

private:
    bool ReadArray(const VString& path, VArrayValue& array, int32_t elementKind);
    bool WriteArray(const VString& path, const VArrayValue& array, int32_t elementKind);
    void SetLastError(const VString& text);

    std::unique_ptr<Impl> fImpl;
    OwnedHandle fSerialized;
    std::unique_ptr<VText> fNamespaceURI;
    std::unique_ptr<VText> fLastError;
};
