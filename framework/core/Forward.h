// Forward declarations of the framework core's classes, for headers that
// only pass them by pointer or reference.
#pragma once

class VObject;
class VStreamableObject;
class IRefCountable;
class VMemoryMgr;
class VMemoryMgr_Mac;
class VMemBlock;
class VAutoDispose;
class VValue;
class VValueSingle;
class VEmpty;
class VString;
class VStream;
class VIntlMgr;
struct VDateRecord;
