// CMwCmdExpVec2Function: registration.
#include "script/MwCmdExpVec2Function.h"

// Registered under CMwCmdExpVec2, so it counts as a Vec2 expression.
MW_REGISTER_CLASS(CMwCmdExpVec2Function, CMwCmdExpVec2)
