// A chain of form object records made by a test, freed with it: objects
// of a kind and rectangle, static texts and objects bound to variables.
#pragma once

#include "structure/FormObjects.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace webtest {

struct Chain {
    FormObject* first = nullptr;
    FormObject* last = nullptr;
    ~Chain() { DisposeFormChain(&first); }
    FormObject* Add(FormObjectKind kind, Rect bounds)
    {
        FormObject* o = NewFormObjectRecord(kind);
        o->bounds = bounds;
        o->fontSize = 12;
        (last != nullptr ? last->next : first) = o;
        last = o;
        return o;
    }
    FormObject* Text(Rect bounds, const std::string& text)
    {
        FormObject* o = Add(FormObjectKind::kStaticText, bounds);
        o->title = text;
        return o;
    }
    FormObject* Active(Rect bounds, const std::string& variable, uint8_t type, const std::string& title)
    {
        FormObject* o = Add(FormObjectKind::kActive, bounds);
        o->block.assign(kActiveBlockSize, 0);
        o->block[kActiveName] = uint8_t(variable.size());
        std::memcpy(o->block.data() + kActiveName + 1, variable.data(), variable.size());
        o->objectType = type;
        o->title = title;
        return o;
    }
};

} // namespace webtest
