// Registrations of the script classes (see MwCmdScriptClasses.h).
#include "script/MwCmdScriptClasses.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptArchive.h"

