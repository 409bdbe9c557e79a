// CMwCmdExpIso4Ident: registration.
#include "script/MwCmdExpIso4Ident.h"

// Registered with CMwCmdExpIso4 as its parent class, so it is created and archived as a transform
// expression.
MW_REGISTER_CLASS(CMwCmdExpIso4Ident, CMwCmdExpIso4)
