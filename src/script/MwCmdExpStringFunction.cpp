// CMwCmdExpStringFunction: registration.
#include "script/MwCmdExpStringFunction.h"

// Registers the class under CMwCmdExpString.
MW_REGISTER_CLASS(CMwCmdExpStringFunction, CMwCmdExpString)
