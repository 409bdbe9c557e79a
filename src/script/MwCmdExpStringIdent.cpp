// CMwCmdExpStringIdent: registration.
#include "script/MwCmdExpStringIdent.h"

// Registers the class under CMwCmdExpString.
MW_REGISTER_CLASS(CMwCmdExpStringIdent, CMwCmdExpString)
