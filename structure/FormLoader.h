// The form description loader: a form's stored description (resource
// 'FOKQ' with the form id, version 13: a page count and one object list per
// page) read into a form record and its chains of form object records
// (FormObjects.h), with its colours converted, its rectangles normalised,
// string-list titles resolved, font numbers mapped through the form's font
// list 'FON#' and an inherited form linked in. Every count, offset and
// length of the stored bytes is checked against them: a description that
// runs past its bytes is refused with kErrFormDamaged and nothing is kept.
// What the loader needs of the form runtime, the form editor, the language,
// the web server and the debugger comes through FormLoaderDelegate. One thread.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/StructureFormat.h"

#include "platform/toolbox/TbTypes.h"

class VFormList;
class VTableDef;
struct FormObject;
struct FormPageChain;

constexpr uint32_t kFormDescriptionType = FourCC("FOKQ");
constexpr uint32_t kFormFontListType = FourCC("FON#");
constexpr uint8_t kFormDescriptionVersion = 14;
// The version before active objects' names grew to 31 characters; still read.
constexpr uint8_t kFormDescriptionShortNamesVersion = 13;
// A description in the form editor's chunk format begins with this magic.
constexpr uint32_t kFormChunkMagic = FourCC("FORM");

// The version's low-order byte is not 13.
constexpr int16_t kErrFormVersion = 9001;
// A count, length or nesting that does not fit the description's bytes.
constexpr int16_t kErrFormDamaged = kErrStructureDamaged;
// A chunk-format description while no form editor is there to read it.
constexpr int16_t kErrFormChunkFormat = -10510;
// Groups nest at most this deep in a stored description.
constexpr int32_t kMaxFormGroupDepth = 32;

// What loading asks of the form runtime, the form editor, the web server,
// compiled code and the debugger. The null one is a program without them.
// (A title's interprocess variables are the language's: TokensToText.h.)
class FormLoaderDelegate {
public:
    virtual ~FormLoaderDelegate() = default;
    // The form runtime keeps groups as records with their objects as a
    // sub-list (otherwise a group's objects take its place).
    virtual bool KeepsGroups() = 0;
    // The form runtime's two current defaults, copied into a new form.
    virtual void CurrentDefaults(int16_t* first, int16_t* second) = 0;
    // The form editor's user copy of the form: a new block with its
    // description (the caller disposes it), or null for none.
    virtual Handle UserCopy(int16_t formId, const unsigned char* name) = 0;
    // The form editor's loader of the chunk format: 0 and a new form
    // record, or its error (the null one: kErrFormChunkFormat).
    virtual int16_t LoadChunkDescription(const uint8_t* data, int32_t size, FormObject** form) = 0;
    // The process runs its own dialog (titles are then taken as they are).
    virtual bool InOwnDialog() = 0;
    // The process serves a web connection (a flag of its process context).
    // Its forms' pictures then get picture numbers (NextPictureNumber), by
    // which the web server names their images.
    virtual bool ServesWeb() = 0;
    // The display name of a field (the application's title, else its name).
    virtual bool FieldDisplayName(int16_t table, int16_t field, unsigned char* name) = 0;
    // The height of a line of text in the font (ascent + descent +
    // leading); 0 when not measured (a common face's estimate then).
    virtual int16_t LineHeight(int16_t font, int16_t size, uint8_t style) = 0;
    // Compiled code runs: the form's objects are bound to it.
    virtual bool CompiledMode() = 0;
    virtual void BindCompiled(FormObject* form) = 0;
    // The debugger's registry of form descriptions.
    virtual void RegisterForm(int16_t formId, FormObject* form) = 0;
};
class NullFormLoaderDelegate : public FormLoaderDelegate {
public:
    bool KeepsGroups() override { return false; }
    void CurrentDefaults(int16_t*, int16_t*) override {}
    Handle UserCopy(int16_t, const unsigned char*) override { return nullptr; }
    int16_t LoadChunkDescription(const uint8_t*, int32_t, FormObject**) override { return kErrFormChunkFormat; }
    bool InOwnDialog() override { return false; }
    bool ServesWeb() override { return false; }
    bool FieldDisplayName(int16_t, int16_t, unsigned char*) override { return false; }
    int16_t LineHeight(int16_t, int16_t, uint8_t) override { return 0; }
    bool CompiledMode() override { return false; }
    void BindCompiled(FormObject*) override {}
    void RegisterForm(int16_t, FormObject*) override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetFormLoaderDelegate(FormLoaderDelegate& delegate);
void ResetFormLoaderDelegate();
FormLoaderDelegate& CurrentFormLoaderDelegate();

// The next load fetches the description fresh from the server (once).
void SetFormFreshFetch();

// Loads the form into a new form record, left in the last-loaded-form
// slot (null on failure). The slot owns its form until it is taken: a form
// not taken is freed by the next load. loading lists the form ids being loaded (null
// for a new top-level load); with resolveInheritance an inherited form is
// linked in. name (Pascal, or null) helps find a user copy. 0,
// kErrFormVersion, kErrFormDamaged, the memory error or the resource
// layer's error.
[[nodiscard]] int16_t LoadFormResource(int16_t formId, std::vector<int16_t>* loading, bool resolveInheritance,
    const unsigned char* name);
// The description the loader takes for the form (a user copy, the
// structure's, or in dialog context the open resource files'), as it is
// stored: 0 or the resource layer's error.
[[nodiscard]] int16_t FormDescriptionBytes(int16_t formId, const unsigned char* name, std::vector<uint8_t>* bytes);
// The form of the last load, still in the slot (valid until the next load).
FormObject* LastLoadedForm();
// The same, the slot emptied: the caller owns the form (DisposeFormChain).
FormObject* TakeLastLoadedForm();

// Reads a version-13 description (host order) into a new form record
// (*form, null on failure). 0, kErrFormVersion, kErrFormDamaged or the
// memory error.
[[nodiscard]] int16_t ReadFormDescription(const uint8_t* data, int32_t size, FormObject** form);

// Reads the window size settings that may follow a description's page
// lists (host order): bytes that do not begin with the tag "FSET" leave the
// defaults; a tagged block shorter than its size, or an object name longer
// than 31 characters, is kErrFormDamaged.
struct FormSizeSettings;
[[nodiscard]] int16_t ReadFormSizeSettings(const uint8_t* data, int32_t size, FormSizeSettings* settings);
// The form method's event set ("FEVT") after the size block, or where that
// block would be: *events is left as it is without one.
[[nodiscard]] int16_t ReadFormEventSet(const uint8_t* data, int32_t size, uint64_t* events);

// The reading position in a description and the state of the list being
// read (the radio buttons of the group being read).
struct FormDescriptionStream {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t position = 0;
    int32_t depth = 0;
    FormObject* radioChain = nullptr;
    // The outermost groups read so far, and the one being read (0: none).
    int16_t groupCount = 0;
    int16_t currentGroup = 0;
    // A version 13 description: active objects' blocks of the short layout.
    bool shortNames = false;
};
// Appends the objects of one stored list to the chain: a kind byte 0, or
// one that is not stored, ends it. The byte after an object's kind byte is
// its row visibility (0, or a kRowVisibility value; any other is
// kErrFormDamaged). nested is set inside a group.
[[nodiscard]] int16_t ReadObjectList(FormDescriptionStream* stream, bool nested, FormPageChain* chain);

// Links the form's inherited form in front of its page-0 objects.
void LinkInheritedForm(FormObject* form, std::vector<int16_t>* loading);

// --- the form's font list ---
struct FormFontEntry {
    int16_t storedNumber = 0;
    unsigned char name[256] = {};
    int16_t localNumber = 0;
};
// Reads 'FON#' bytes (host order): an i16 count, then per entry an i16
// number and a Pascal name, padded to an even length. kErrFormDamaged when
// the count is negative or an entry runs past the bytes. Local numbers come
// from the installed fonts.
[[nodiscard]] int16_t ReadFormFontList(const uint8_t* data, int32_t size, std::vector<FormFontEntry>* fonts);
// Replaces the font numbers of every object of every page (kinds 1, 5, 9
// and 20; groups' members too) by the local number of their entry.
void RemapFormFonts(FormObject* form, const std::vector<FormFontEntry>& fonts);
// A number without an entry stays.
void MapFontNumber(const std::vector<FormFontEntry>& fonts, int16_t* number);

// --- titles ---
// A title ":list,item" (Pascal, in place) becomes item of the structure's
// 'STR#' list when both parts give numbers other than 0.
void ResolveStringRef(unsigned char* title);
// The interprocess variable named after a prefix ('◊', "<>" or the
// language's interprocess lead), else the text as a decimal integer.
int16_t ResolveNumberOrVariable(const unsigned char* text);

// --- objects and form lists ---
// The object's code id (kinds 1, 9 and 22), else 0.
int16_t GetObjectCodeId(const FormObject* object);
// The object's name (Pascal) cut to maxLength: a field's display name,
// an active object's variable, a grid's name with its record's.
void GetObjectName(const VTableDef* table, const FormObject* object, unsigned char* out, int16_t maxLength);
// The 1-based position of the form of that name in the table's form list
// (refreshed from the structure file first); 0 for an empty name or none.
int16_t FindNameInNameList(VTableDef* table, const unsigned char* name);
// The position of the first form of the list with the name, else the
// default.
int16_t FindFormByName(const unsigned char* name, int16_t defaultPosition, const VFormList* list);

// --- change stamps ---
// True when the structure's stamp of 'FOKQ' (or 'CCKQ') with the id
// differs from *stamp; *stamp becomes the current one.
bool FormResourceChanged(int32_t* stamp, int16_t formId);
bool CodeResourceChanged(int32_t* stamp, int16_t codeId);
