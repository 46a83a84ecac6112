// Input filters: which characters an edit frame accepts at which position.
// An edit frame with a filter passes every keystroke and click through it
// (VFrameTextEdit::SetInputFilter). The numeric filters take digits, a
// leading minus sign and the locale's separators, one character at a time;
// the range filter one span of characters. VCompositeInputFilter reads a
// format text: '#' is an enterable position, "!x" sets the placeholder of
// the positions that follow, "&x" or "~x" their class (9 digits, A capitals,
// a letters, @ letters and digits, "..." a list of characters and ranges
// such as "a-c;x"), and any other character is fixed. Its mask (the text an
// empty value shows) keeps a one-character selection on the position being
// typed. Characters are UTF-16 units; positions count from 0.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <string>
#include <vector>

class VClic;
class VEditFrame;
class VFrameTextEdit;
class VKeySwitch;
class VNatifEditFrame;
class VString;

// Answers of OnEditFrameKey.
constexpr int16_t kFilterKeyHandled = 0;
constexpr int16_t kFilterKeyRefused = 1;
constexpr int16_t kFilterNoPositionRight = 2;
constexpr int16_t kFilterNoPositionLeft = 3;

// The mask keeps at most this many characters.
constexpr int32_t kInputFilterMaskMax = 63;

class VInputFilter : public VObject {
public:
    VInputFilter() = default;
    ~VInputFilter() override = default;

    // Moves a value into the frame, and the frame's text out as a value.
    virtual void SetEditFrameText(const VString& value, VFrameTextEdit& frame);
    virtual void GetEditFrameText(VString& value, const VFrameTextEdit& frame);
    // The same for the edit frame over a toolbox text-edit record.
    virtual void SetEditFrameText(const VString& value, VEditFrame& frame);
    virtual void GetEditFrameText(VString& value, const VEditFrame& frame);
    // The native edit frame's value is its text, for every filter.
    virtual void SetNativeText(const VString& value, VNatifEditFrame& frame);
    virtual void GetNativeText(VString& value, const VNatifEditFrame& frame);
    // The text shown for an empty value; empty for a filter without one.
    virtual const std::u16string& GetMask() const;
    // The first enterable position at or after p (-1: none), and the last
    // at or before it.
    virtual void NextEnterable(int32_t& position) const;
    virtual void PreviousEnterable(int32_t& position) const;
    // Whether the character may stand at the position (0 or less: the
    // first); a filter may change the character.
    virtual bool IsCharAccepted(char16_t& character, int32_t position) const = 0;

    // A keystroke for the frame: kFilterKeyHandled, kFilterKeyRefused (the
    // filter or the frame refused it), kFilterNoPositionRight or
    // kFilterNoPositionLeft.
    int16_t OnEditFrameKey(const VKeySwitch& key, VFrameTextEdit& frame);
    // A click: the frame places the caret, then the filter the selection.
    void OnEditFrameClick(VClic& click, VFrameTextEdit& frame);
    // The same routing for the edit frame over a toolbox text-edit record.
    int16_t OnEditFrameKey(const VKeySwitch& key, VEditFrame& frame);
    void OnEditFrameClick(VClic& click, VEditFrame& frame);
    // And for the native edit frame (the field of edit boxes and text
    // drop-downs), through the field's own key and click handling.
    int16_t OnNativeKey(const VKeySwitch& key, VNatifEditFrame& frame);
    void OnNativeClick(VClic& click, VNatifEditFrame& frame);
    // The character typed to clear a position.
    virtual char16_t GetClearChar(int32_t position) const;

protected:
    bool HasMask() const { return !GetMask().empty(); }

private:
    // The keystroke and click routing over either frame's operations.
    template <class Access>
    int16_t RouteKey(const VKeySwitch& key, Access frame);
    template <class Access>
    void RouteClick(VClic& click, Access frame);
};

// Digits, '-' first, the thousands separator after the first position.
class VIntegerInputFilter : public VInputFilter {
public:
    VIntegerInputFilter();
    bool IsCharAccepted(char16_t& character, int32_t position) const override;
protected:
    char16_t fThousands;
};

// Digits, the thousands separator after the first position.
class VPositiveIntegerInputFilter : public VIntegerInputFilter {
public:
    bool IsCharAccepted(char16_t& character, int32_t position) const override;
};

// Digits, '-' first, both separators after the first position.
class VRealInputFilter : public VInputFilter {
public:
    VRealInputFilter();
    bool IsCharAccepted(char16_t& character, int32_t position) const override;
protected:
    char16_t fThousands;
    char16_t fDecimal;
};

// Digits, both separators after the first position.
class VPositiveRealInputFilter : public VRealInputFilter {
public:
    bool IsCharAccepted(char16_t& character, int32_t position) const override;
};

// The characters from lowest to highest, inclusive.
class VRangeInputFilter : public VInputFilter {
public:
    VRangeInputFilter(char16_t lowest, char16_t highest) : fLowest(lowest), fHighest(highest) {}
    bool IsCharAccepted(char16_t& character, int32_t position) const override;
private:
    char16_t fLowest;
    char16_t fHighest;
};

class VCompositeInputFilter : public VInputFilter {
public:
    struct VCharRange {
        char16_t lowest;
        char16_t highest;
    };
    class VInputFilterElement : public VObject {
    public:
        VInputFilterElement(int32_t first, int32_t last) : fFirst(first), fLast(last) {}
        virtual bool IsStatic() const = 0;
        int32_t fFirst;
        int32_t fLast;   // inclusive
    };
    class VInputStaticElement : public VInputFilterElement {
    public:
        using VInputFilterElement::VInputFilterElement;
        bool IsStatic() const override { return true; }
    };
    class VInputDynamicElement : public VInputFilterElement {
    public:
        VInputDynamicElement(int32_t first, int32_t last, char16_t placeholder, std::vector<VCharRange> ranges)
            : VInputFilterElement(first, last), fPlaceholder(placeholder), fClass(std::move(ranges)) {}
        bool IsStatic() const override { return false; }
        bool Accepts(char16_t character) const;
        char16_t fPlaceholder;
        std::vector<VCharRange> fClass;
    };

    explicit VCompositeInputFilter(const std::u16string& format);
    ~VCompositeInputFilter() override;
    VCompositeInputFilter(const VCompositeInputFilter&) = delete;
    VCompositeInputFilter& operator=(const VCompositeInputFilter&) = delete;

    // Replaces the elements and the mask by those of the format (read as
    // at most 255 units).
    void ParseFormat(const std::u16string& format);
    void FormatValue(const std::u16string& value, std::u16string& text) const;
    void ExtractValue(const std::u16string& text, std::u16string& value) const;
    char16_t GetPlaceholderAt(int32_t position) const;
    int32_t GetElementCount() const { return int32_t(fElements.size()); }
    const VInputFilterElement& GetElement(int32_t index) const { return *fElements[size_t(index)]; }

    void SetEditFrameText(const VString& value, VFrameTextEdit& frame) override;
    void GetEditFrameText(VString& value, const VFrameTextEdit& frame) override;
    void SetEditFrameText(const VString& value, VEditFrame& frame) override;
    void GetEditFrameText(VString& value, const VEditFrame& frame) override;
    const std::u16string& GetMask() const override { return fMask; }
    void NextEnterable(int32_t& position) const override;
    void PreviousEnterable(int32_t& position) const override;
    bool IsCharAccepted(char16_t& character, int32_t position) const override;

private:
    const VInputFilterElement* ElementAt(int32_t position) const;
    void Clear();

    std::vector<VInputFilterElement*> fElements;   // owned, in position order
    std::u16string fMask;
};
