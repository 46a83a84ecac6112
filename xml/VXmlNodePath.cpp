/*
 * Splits a slash-separated path into names, one per call, using up its remaining text.
 */
#include "xml/VXmlNodePath.h"

// Positions count from 1, so 0 means that no slash was found.
VXmlNodePath::VXmlNodePath(const VString& path)
    : fRemaining(path)
    , fSingleName(path.FindUniChar('/', 1, /*backwards=*/false) == 0)
{
}

bool VXmlNodePath::NextComponent(VString& component)
{
    ++fTaken;
    if (fRemaining.GetLength() > 0 && fRemaining.GetUniChar(1) == '/')
        fRemaining.Remove(1, 1);
    const int32_t length = fRemaining.GetLength();
    if (length == 0)
        return false;
    const int32_t slash = fRemaining.FindUniChar('/', 1, /*backwards=*/false);
    // For "/a/b" the leading slash is gone, leaving "a/b" with its slash at 2: "a" is returned and
    // "b" remains.
    if (slash > 0) {
        VText head(fRemaining);
        head.KeepRange(1, slash - 1);
        component.FromString(head);
        fRemaining.Remove(1, slash);
    } else {
        component.FromString(fRemaining);
        fRemaining.ClearChars(/*shrink=*/false);
    }
    return true;
}
