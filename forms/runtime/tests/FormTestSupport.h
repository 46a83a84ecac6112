// Form records built in memory for the form runtime's tests, the way the
// loader leaves them: a form record with its page table and, per page, a
// chain of object records whose attribute blocks hold what the stored
// description would.
#pragma once

#include "structure/FormObjects.h"

#include <cstring>
#include <string>

namespace formtest {

class FormBuilder {
public:
    explicit FormBuilder(int16_t pageCount)
    {
        fForm = NewFormObjectRecord(FormObjectKind::kFormRecord);
        fForm->form->pageCount = pageCount;
        fForm->form->pages.resize(size_t(pageCount) + 1);
    }
    ~FormBuilder() { DisposeFormChain(&fForm); }
    FormBuilder(const FormBuilder&) = delete;
    FormBuilder& operator=(const FormBuilder&) = delete;

    // The record, handed on (the builder keeps nothing).
    FormObject* Release()
    {
        FormObject* form = fForm;
        fForm = nullptr;
        return form;
    }
    FormObject* Form() const { return fForm; }

    // An object of the kind on the page, its block of the kind's size with
    // the bounds in it.
    FormObject* Add(int16_t page, FormObjectKind kind, Rect bounds, const std::string& name)
    {
        FormObject* o = NewFormObjectRecord(kind);
        o->block.assign(size_t(BlockSize(kind)), 0);
        o->bounds = bounds;
        Set16(o, kBlockBounds, bounds.top);
        Set16(o, kBlockBounds + 2, bounds.left);
        Set16(o, kBlockBounds + 4, bounds.bottom);
        Set16(o, kBlockBounds + 6, bounds.right);
        o->name[0] = uint8_t(name.size());
        std::memcpy(o->name + 1, name.data(), name.size());
        o->foreColor = 0x000000;
        o->backColor = 0xFFFFFF;
        FormPageChain& chain = fForm->form->pages[size_t(page)];
        if (chain.last != nullptr)
            chain.last->next = o;
        else
            chain.first = o;
        chain.last = o;
        return o;
    }

    // An active object bound to the process variable.
    FormObject* AddActive(int16_t page, Rect bounds, const std::string& variable, uint8_t displayKind,
        bool entry = false)
    {
        FormObject* o = Add(page, FormObjectKind::kActive, bounds, variable);
        o->block[kActiveName] = uint8_t(variable.size());
        std::memcpy(o->block.data() + kActiveName + 1, variable.data(), variable.size());
        o->objectType = displayKind;
        o->block[kActiveType] = displayKind;
        o->block[kActiveEntryByte] = entry ? 1 : 0;
        return o;
    }

    // A shape's pen, fill flag (direction for lines) and patterns.
    static void Pen(FormObject* o, int16_t width, int16_t height, uint8_t fill, uint64_t fillRows, uint64_t frameRows)
    {
        Set16(o, kShapeLineWidth, width);
        Set16(o, kShapeLineHeight, height);
        o->block[kShapeDirection] = fill;
        for (int i = 0; i < 8; ++i) {
            o->block[size_t(kShapeFillPattern + i)] = uint8_t(fillRows >> (56 - 8 * i));
            o->block[size_t(kShapeFramePattern + i)] = uint8_t(frameRows >> (56 - 8 * i));
        }
    }

    static void Set16(FormObject* o, int32_t offset, int16_t value)
    {
        std::memcpy(o->block.data() + offset, &value, 2);
    }

    // A display format (Pascal text after the format block).
    static void Format(FormObject* o, const std::string& format)
    {
        o->hasFormat = true;
        o->format.assign(size_t(kDisplayFormatBlockSize), 0);
        o->format.push_back(uint8_t(format.size()));
        o->format.insert(o->format.end(), format.begin(), format.end());
    }

private:
    static int32_t BlockSize(FormObjectKind kind)
    {
        switch (kind) {
        case FormObjectKind::kField:
            return kFieldObjectBlockSize;
        case FormObjectKind::kStaticText:
        case FormObjectKind::kGroupBox:
            return kTextBlockSize;
        case FormObjectKind::kActive:
            return kActiveBlockSize;
        case FormObjectKind::kPicture:
            return kPictureBlockSize;
        case FormObjectKind::kMatrix:
            return kMatrixBlockSize;
        default:
            return kShapeBlockSize;
        }
    }

    FormObject* fForm = nullptr;
};

inline std::string NameOf(const FormObject* o)
{
    return o != nullptr ? std::string(reinterpret_cast<const char*>(o->name + 1), o->name[0]) : std::string("-");
}

} // namespace formtest
