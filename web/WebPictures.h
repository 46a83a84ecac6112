// The pictures a page shows through "/KQimg/" links: pictures of the
// structure and of the program's own resources, and the menu bars'
// pictures, sent to the browser as JPEG when the picture exports to it,
// else as GIF. A link that names no picture gets an empty reply. One
// thread.
#pragma once

#include <cstdint>
#include <string>

// What the chart module gives the pages: the picture of a chart area,
// asked in the process that owns the area (the running one). The null one
// is a program without the module.
class WebChartDelegate {
public:
    virtual ~WebChartDelegate() = default;
    // The 'PICT' bytes of the chart the area shows; false when it gives none.
    virtual bool ChartPicture(int32_t area, std::string* pict) = 0;
};
class NullWebChartDelegate final : public WebChartDelegate {
public:
    bool ChartPicture(int32_t, std::string*) override { return false; }
};
void SetWebChartDelegate(WebChartDelegate& delegate);
void ResetWebChartDelegate();
// The picture of the chart area of that reference; false for none (an
// area reference of 0 names none).
bool WebChartPicture(int32_t area, std::string* pict);
// The picture number a chart area's link carries: 0 when the area
// reference is 0 or its chart gives no picture (the link then names no
// picture), else a new picture number. Asked in the process that owns the
// area.
int32_t ChartPictureNumber(int32_t area);

// A picture reply: found false sends a reply with no body.
struct WebPicture {
    bool found = false;
    bool expires = false;   // the reply may be kept a day
    std::string type;       // "image/jpeg" or "image/gif"
    std::string data;
};

// The 'PICT' bytes as an image file a browser shows; false when the
// picture neither exports nor converts.
bool WebPictureAsImage(const std::string& pict, WebPicture* out);

// The width and height of the picture's frame, its header in either byte
// order; false when the bytes are shorter than the header.
bool WebPictureFrameSize(const std::string& pict, int32_t* width, int32_t* height);

// A picture resource of the structure (type 'PICT' or 'MEPI') or of the
// program's own resource files ('PICT'); false when there is none.
bool WebStructurePicture(uint32_t type, int16_t id, std::string* bytes);
bool WebProgramPicture(int16_t id, std::string* bytes);

// The picture the segments after "/KQimg" name (the path without the
// session's reference): "KQres/N", "KQtrueres/N", "KQmbarpict/N" and
// "KQstatic/N" (a negative N: the program's own). Segments that name
// pictures of a form, a record or a variable give none here.
WebPicture WebPictureOfPath(const std::string& path);

// What such a path asks for: the picture's source and number; none for
// the pictures of a form, a record or a variable, and for a number
// outside 16 bits.
enum class WebPictureSource { kNone, kStructure, kProgram, kMenuBar };
struct WebPictureRequest {
    WebPictureSource source = WebPictureSource::kNone;
    int16_t id = 0;
};
WebPictureRequest WebPictureRequestOfPath(const std::string& path);

// The decimal number of a URL segment: digits in order, the others
// skipped, a leading "-" kept; at most 80 characters read, 0 when none.
int32_t WebSegmentNumber(const std::string& segment);

// What a picture field's segment "T-F" or "T.F" names, "*R" after it for
// record R: the table (0: the form's), the field and the record (-1: the
// current one). False for anything else: numbers of at most 9 digits, a
// field from 1, both within 16 bits.
struct WebFieldPictureRequest {
    int16_t table = 0;
    int16_t field = 0;
    int32_t record = -1;
};
bool WebFieldPictureRequestOf(const std::string& segment, WebFieldPictureRequest* request);

// What the rest of an image-field URL "/KQImgField/" names: "T.F.R-"
// and anything after the "-": table T, picture field F of record R, all
// decimal numbers of at most 9 digits, T and F from 1 within 16 bits.
bool WebImageFieldRequestOf(const std::string& rest, WebFieldPictureRequest* request);

// --- picture tags of pages ---
//
// A picture variable or field a page shows is an IMG whose URL the server
// answers later with the picture. Each tag carries a new picture number
// (so that a browser never shows a picture it kept from an earlier page)
// right before the sequence number of the session's reference. In cookie
// mode the URLs are relative (below the page's BASE) and carry no
// reference.
struct WebImageTagSession {
    bool cookies = false;
    int32_t contextSession = 0;
    int32_t sequenceNumber = 0;
};
// The name by which a page names a variable: "KQVar-" before an
// interprocess variable's (scope set), else "KQVar.", at most 80
// characters; copyOnly: the name alone.
std::string WebVariableName(const std::string& name, bool scope, bool copyOnly = false);
// "<IMG Src="/KQimg/KQVar.NAME/%23%23SESSION.PICTURESEQUENCE" alt="Image Variable">".
std::string MakeVariableImageTag(const std::string& name, bool scope, int32_t pictureNumber,
    const WebImageTagSession& session);
// The image-field URL, of a page served without a session:
// "<IMG SRC="/KQImgField/T.F.R-PICTURE" alt="Image Field">".
std::string MakeFieldImageTag(int16_t table, int16_t field, int32_t record, int32_t pictureNumber);
// A field's picture in a session's page: "KQField-T-F*R" in place of the
// variable's name, alt "Image Field".
std::string MakeContextFieldImageTag(int16_t table, int16_t field, int32_t record, int32_t pictureNumber,
    const WebImageTagSession& session);
