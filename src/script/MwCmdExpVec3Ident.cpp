// CMwCmdExpVec3Ident: registration.
#include "script/MwCmdExpVec3Ident.h"

// Registered under CMwCmdExpVec3, so it counts as a Vec3 expression.
MW_REGISTER_CLASS(CMwCmdExpVec3Ident, CMwCmdExpVec3)
