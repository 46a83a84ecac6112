// An XML preference document bound to a file, loaded and saved whole. The
// file belongs to the caller, who frees it after this object. Saving never
// cuts or mixes the file on disk: the new contents are written beside it
// and renamed into place. A file that exists but could not be read or did
// not parse is never replaced by a save: it stays on disk as it is until a
// later load succeeds.
#pragma once

#include "xml/VXmlPrefs.h"

class VFile;

// Results of Save.
constexpr int16_t kXmlPrefsNoErr = 0;
constexpr int16_t kXmlPrefsErrNoFile = -1;          // no file bound, or its path is unusable
constexpr int16_t kXmlPrefsErrFileOpen = -2;        // the file is open
constexpr int16_t kXmlPrefsErrUnparsedFile = -3;    // the file on disk could not be read or parsed
constexpr int16_t kXmlPrefsErrSerialize = -4;       // the document could not be written out
constexpr int16_t kXmlPrefsErrWrite = -5;           // the new contents could not be put in place

class VXmlPrefsFile : public VXmlPrefs {
public:
    // namespaceURI: the namespace of a root element created here, or null.
    VXmlPrefsFile(VFile* file, const char* namespaceURI);
    ~VXmlPrefsFile() override;

    // Reads and parses the whole file. A missing or empty file gives an empty
    // document and true; a file that does not parse gives false, with the
    // error text in LastError().
    bool Load();
    // Writes the whole document, pretty-printed, as the file's contents (an
    // empty file when there is no document). 0, or a kXmlPrefsErr code with
    // the file on disk as it was.
    [[nodiscard]] int16_t Save();

    VFile* File() const { return fFile; }

private:
    VFile* fFile;
    bool fKeepFileOnDisk = false;   // the last load found a file it could not use
};
