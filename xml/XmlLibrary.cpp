#include "xml/XmlLibrary.h"

#include "framework/core/VText.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

namespace {

enum class LibraryState { kDown, kUp, kFailed };
LibraryState gState = LibraryState::kDown;

} // namespace

bool XmlLibraryInitialize()
{
    if (gState == LibraryState::kDown) {
        try {
            xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale);
            gState = LibraryState::kUp;
        } catch (...) {
            gState = LibraryState::kFailed;
        }
    }
    return gState == LibraryState::kUp;
}

std::u16string ToXmlText(const VString& text)
{
    std::u16string out;
    if (text.GetLength() <= 0)
        return out;
    if (text.IsUnicode()) {
        VStringCharsLock lock(text);
        const UniChar* units = lock.Units();
        out.assign(reinterpret_cast<const char16_t*>(units), size_t(text.GetLength()));
    } else {
        VText copy(text);
        VStringCharsLock lock(copy);
        out.assign(reinterpret_cast<const char16_t*>(lock.Units()), size_t(copy.GetLength()));
    }
    // A zero unit would end the text early inside the library.
    std::u16string::size_type zero = out.find(u'\0');
    if (zero != std::u16string::npos)
        out.resize(zero);
    return out;
}

std::u16string AnsiToXmlText(const char* text)
{
    VText converted;
    converted.FromAnsiCString(text != nullptr ? text : "");
    return ToXmlText(converted);
}

void FromXmlText(const XMLCh* text, VString& out)
{
    static const UniChar kEmpty[1] = {0};
    out.FromUniCString(text != nullptr ? reinterpret_cast<const UniChar*>(text) : kEmpty);
}
