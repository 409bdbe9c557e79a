// CMwCmdExpBoolIdent: registration.
#include "script/MwCmdExpBoolIdent.h"

// Registers the class with CMwCmdExpBool as its base, matching the Bool chunk list it extends.
MW_REGISTER_CLASS(CMwCmdExpBoolIdent, CMwCmdExpBool)
