// CMwCmdExpEnumIdent: registration.
#include "script/MwCmdExpEnumIdent.h"

// Registered under CMwCmdExpEnum, the typed base behind CMwCmdExpIdentOf.
MW_REGISTER_CLASS(CMwCmdExpEnumIdent, CMwCmdExpEnum)
