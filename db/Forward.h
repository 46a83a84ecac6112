// Forward declarations of the database client layer's types, for headers
// that only pass them along.
#pragma once

struct FieldSlot;
struct FieldValue;
struct RecordBuffer;
