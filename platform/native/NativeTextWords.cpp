// Word starts through ICU's word break iterator.
#include "platform/native/NativeTextWords.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

std::vector<int32_t> NativeTextWordStarts(const uint16_t* text, int32_t count)
{
    std::vector<int32_t> starts;
    if (text == nullptr || count <= 0)
        return starts;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words)
        return starts;
    const icu::UnicodeString string(false, reinterpret_cast<const char16_t*>(text), count);
    words->setText(string);
    int32_t start = words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
        // The status of the boundary at end describes the segment before it.
        if (words->getRuleStatus() != UBRK_WORD_NONE)
            starts.push_back(start);
    }
    return starts;
}
