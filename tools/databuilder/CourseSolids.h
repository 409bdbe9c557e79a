// The solids of the course, made from simple procedural meshes: the buoy of
// the marks and line ends, the committee boat, the left and right passing
// indicators and the finish indicator. Every node of a solid's tree is
// rooted and named, so that the mobils of a regatta can use an instance of
// the solid (its nodes refer to the file's solid instead of copying it).
#pragma once

#include "foundation/base/MwTypes.h"

class CPlugSolid;

enum class ECourseSolid : u32
{
    Buoy,
    Committee,
    LeftIndicator,
    RightIndicator,
    FinishIndicator,
    Count,
};

// The file name below "OrqCommon\Media\Solid\".
const char* GetCourseSolidName(ECourseSolid solid);
// A new solid (no reference held).
CPlugSolid* NewCourseSolid(ECourseSolid solid);
