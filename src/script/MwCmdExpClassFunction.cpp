// CMwCmdExpClassFunction: registration.
#include "script/MwCmdExpClassFunction.h"

// Registered under CMwCmdExpClass, the typed base, not under the CMwCmdExpFunctionOf template.
MW_REGISTER_CLASS(CMwCmdExpClassFunction, CMwCmdExpClass)
