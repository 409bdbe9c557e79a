// CMwCmdExpVec3Function: registration.
#include "script/MwCmdExpVec3Function.h"

// Registered under CMwCmdExpVec3, so it counts as a Vec3 expression.
MW_REGISTER_CLASS(CMwCmdExpVec3Function, CMwCmdExpVec3)
