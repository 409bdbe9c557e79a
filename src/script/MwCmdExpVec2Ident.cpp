// CMwCmdExpVec2Ident: registration.
#include "script/MwCmdExpVec2Ident.h"

// Registered under CMwCmdExpVec2, so it counts as a Vec2 expression.
MW_REGISTER_CLASS(CMwCmdExpVec2Ident, CMwCmdExpVec2)
