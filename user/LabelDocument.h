// The label document: how the records of one table are printed on sheets
// of labels (the sheet's margins, how many labels lie across and down and
// the gaps between them, the order they are filled in, the first label
// used) and what one label shows (drawn objects, or one of the table's
// forms). One current document for the whole client.
//
// Its file (Mac type 'KQET') is one IFF group 'FORM' of form type 'ETIK':
// 'Desc' (version, object count), 'Bloc' (the settings), 'PRNT' (the print
// record, when the document has one), then per object its optional 'PICT',
// 'FFTS' (field list) and 'TEXT' chunks and its 'Elem'. Numbers are in the
// writer's byte order (this client writes little-endian, so the group's
// identifier reads "MROF"); a reader takes either. The older fixed label
// records of 978 or 986 bytes (big-endian) are converted. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LabelRect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    bool operator==(const LabelRect&) const = default;
};

// Object kinds.
constexpr int16_t kLabelText = 1;
constexpr int16_t kLabelRectangle = 2;
constexpr int16_t kLabelRoundRect = 3;
constexpr int16_t kLabelOval = 4;
constexpr int16_t kLabelLine = 5;
constexpr int16_t kLabelPicture = 6;
constexpr int16_t kLabelField = 7;

// Where the label's top-left corner lies in the editing area's coordinates,
// in which objects keep their bounds.
constexpr int16_t kLabelOriginLeft = 70;
constexpr int16_t kLabelOriginTop = 18;

constexpr int16_t kMaxLabelObjects = 499;
constexpr int16_t kMaxLabelsAcrossOrDown = 25;

struct LabelFieldRef {
    int16_t table = 0;
    int16_t field = 0;   // negative: the field begins a new line
    bool operator==(const LabelFieldRef&) const = default;
};

struct LabelObject {
    uint8_t selected = 0;
    uint8_t mark = 0;
    LabelRect bounds;
    uint8_t framePattern[8] = {};
    uint8_t fillPattern[8] = {};
    uint8_t style = 0;          // 1 bold, 2 italic, 4 underline, 8 outline, 16 shadow
    std::string text;           // a static text, or a field object's caption (Mac Roman)
    std::string format;         // at most 41 characters
    std::string fontName;       // at most 41 characters
    int16_t font = 1;
    int16_t thickness = 0;
    int16_t frameColour = 0;
    int16_t frameBackground = 0;   // negative: no frame
    int16_t reserved = 0;
    int16_t size = 9;
    int16_t justification = 2;     // texts: 0 left, 1 centre, -1 right, 2 the system's; lines: direction
    int16_t kind = kLabelText;
    int16_t textColour = 0;
    int16_t fillBackground = 0;    // negative: not filled
    int16_t fieldType = 0;
    std::vector<LabelFieldRef> fields;
    std::vector<uint8_t> picture;
    int32_t reservedValues[4] = {1, 2, 3, 4};

    bool operator==(const LabelObject&) const = default;
};

struct LabelDocument {
    LabelRect portraitPreview;
    LabelRect landscapePreview;
    LabelRect paper;
    LabelRect page;
    LabelRect previewBlock;
    LabelRect labelOutline;
    LabelRect editingArea;
    double previewScale = 1.0;
    double editingZoom = 1.0;
    uint8_t areaFocused = 0;
    uint8_t areaDrawn = 0;
    uint8_t previewDrawn = 0;
    uint8_t layoutChanged = 0;
    uint8_t marginsMode = 0;
    uint8_t landscape = 0;
    uint8_t fillDownFirst = 0;
    uint8_t methodPerLabel = 0;
    int16_t currentTool = 1;
    int16_t dropHighlight = 0;
    int16_t lastClicked = 0;
    int16_t labelWidth = 255;
    int16_t labelHeight = 113;
    int16_t firstLabel = 1;
    int16_t labelsDown = 7;
    int16_t labelsAcross = 2;
    int16_t topMargin = 0;
    int16_t bottomMargin = 0;
    int16_t leftMargin = 0;
    int16_t rightMargin = 0;
    int16_t horizontalGap = 0;
    int16_t verticalGap = 0;
    int16_t labelsPerRecord = 1;
    int16_t formNumber = -1;
    std::string formName;        // at most 41 characters
    std::string reservedName;
    std::string methodName;
    std::vector<uint8_t> printRecord;   // the print record it was made for (raw); empty: none
    int32_t reservedValues[3] = {1, 2, 3};
    int32_t unit = 1;            // 1 points, 2 millimetres, 3 centimetres, 4 inches
    std::string documentName;    // at most 255 characters
    // Element 0 is the template; 1 .. objects.size() - 1 the label's objects, back to front.
    std::vector<LabelObject> objects;

    int16_t ObjectCount() const { return int16_t(objects.empty() ? 0 : objects.size() - 1); }
};

// The client's current document; null until one is made.
LabelDocument* CurrentLabelDocument();
// Makes the current document with the defaults, the paper and page from
// the current print settings.
LabelDocument& NewLabelDocument();
void DisposeLabelDocument();

// The template element of a new document.
LabelObject LabelTemplateObject();

// The label's size from the paper, margins, gaps and counts (with
// recompute); the first label kept within the sheet.
void ComputeLabelSize(LabelDocument& document, bool recompute);

double PointsToLabelUnit(double points, int16_t unit);
int32_t LabelUnitToPoints(double value, int16_t unit);

// Writes the document as its file's bytes.
std::vector<uint8_t> WriteLabelDocument(const LabelDocument& document);
// Reads a label file's bytes into the document: 0, or a negative error with
// *reason saying what is wrong (the document is then left as it was). The
// older records of 978 and 986 bytes are converted (ConvertOldLabelRecord).
constexpr int16_t kLabelErrDamaged = -1;
int16_t ReadLabelDocument(const uint8_t* bytes, size_t size, LabelDocument* document, std::string* reason);
// Reads the named label file into the current document (made when there
// is none); false with *reason when it cannot be read.
bool LoadLabelDocumentFile(const std::string& path, std::string* reason);
bool SaveLabelDocumentFile(const LabelDocument& document, const std::string& path, std::string* reason);

// An older label record (978 or 986 bytes, big-endian) converted into the
// document: its counts, its lines of fields as field objects.
constexpr size_t kOldLabelRecordShort = 978;
constexpr size_t kOldLabelRecordLong = 986;
bool ConvertOldLabelRecord(const uint8_t* bytes, size_t size, LabelDocument* document, std::string* reason);

// A standard label format (resource 'EtiK', as loaded): 8 words in the
// host's order (big-endian in the file) then its name.
struct StandardLabelFormat {
    int16_t labelsDown = 0;
    int16_t labelsAcross = 0;
    int16_t labelWidth = 0;
    int16_t labelHeight = 0;
    int16_t leftMargin = 0;
    int16_t topMargin = 0;
    int16_t horizontalGap = 0;
    int16_t verticalGap = 0;
    std::string name;
};
bool ReadStandardLabelFormat(const uint8_t* bytes, size_t size, StandardLabelFormat* out);
// The formats of the open resource files ('EtiK' 128 to 255), in order;
// damaged ones are left out.
std::vector<StandardLabelFormat> StandardLabelFormats();
// The format's settings taken into the document.
void ApplyStandardLabelFormat(const StandardLabelFormat& format, LabelDocument* document);
