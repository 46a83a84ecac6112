// Forward declarations of the drawing library's classes and records, for
// headers that only pass them by pointer or reference.
#pragma once

class VPoint;
class VShape;
class VRect;
class VOval;
class VRoundRect;
class VPolygon;
class VLine;
class VPolyLine;
class VArc;
class VPie;
class VChord;
class VIcon;
class VRegion;
class VPicture;
class VPainter;
struct WinRect;
struct ColorIconRecords;
