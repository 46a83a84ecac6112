// Formula files.
#include "user/FormulaFiles.h"

// Writes the layout ReadFormulaFileBytes reads back; a text refused for its length leaves *out
// untouched.
bool WriteFormulaFileBytes(const std::string& text, std::vector<uint8_t>* out, std::string* reason)
{
    if (text.size() > kMaxFormulaFileText) {
        *reason = "the formula has " + std::to_string(text.size()) + " characters; a formula file holds at most "
            + std::to_string(kMaxFormulaFileText);
        return false;
    }
    out->clear();
    // The limit checked above makes two bytes enough: 300 characters give 0x01, then 0x2C.
    out->push_back(uint8_t(text.size() >> 8));
    out->push_back(uint8_t(text.size()));
    out->insert(out->end(), text.begin(), text.end());
    return true;
}

bool ReadFormulaFileBytes(const uint8_t* bytes, size_t size, std::string* text, std::string* reason)
{
    if (size < 2) {
        *reason = "the formula file has no length";
        return false;
    }
    const size_t length = size_t(bytes[0]) << 8 | bytes[1];
    // Size is at least 2 here, so the subtraction cannot wrap. Bytes after the stated length are
    // ignored, and a length of 0 gives an empty text.
    if (size - 2 < length) {
        *reason = "the formula file holds " + std::to_string(size - 2) + " characters of the " + std::to_string(length)
            + " its length says";
        return false;
    }
    text->assign(reinterpret_cast<const char*>(bytes + 2), length);
    return true;
}
