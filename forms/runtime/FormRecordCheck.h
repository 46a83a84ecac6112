// The check a form record passes before the form runtime builds objects
// for it: the record comes from a stored description, which arrives from
// the structure (outside bytes), so its object kinds, its object count and
// every object's rectangle are checked against what the runtime can hold.
#pragma once

#include <cstdint>
#include <string>

struct FormObject;

// The most objects a form takes, all pages and groups counted (an
// object's index is a 16-bit number).
constexpr int32_t kMaxFormObjects = 32767;
// The range of an object's coordinates; its width and height must fit the
// runtime's 16-bit coordinates as well.
constexpr int16_t kMinFormCoordinate = -16384;
constexpr int16_t kMaxFormCoordinate = 32767;
constexpr int32_t kMaxFormObjectExtent = 32767;

// True when the record is fit to show; otherwise false, with the reason
// (naming the object) in *reason.
bool CheckFormRecord(const FormObject* form, std::string* reason);
