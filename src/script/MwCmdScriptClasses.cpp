// Registrations of the script classes (see MwCmdScriptClasses.h).
#include "script/MwCmdScriptClasses.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdLog, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdSleep, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdWait, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdCall, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdArrayAdd, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdArrayRemove, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdExpNumFunction, CMwCmdExpNum)
