// CMwCmdExpClassThis: registration.
#include "script/MwCmdExpClassThis.h"

// Registered under CMwCmdExpClass, which is also its direct base.
MW_REGISTER_CLASS(CMwCmdExpClassThis, CMwCmdExpClass)
