// Registrations of the script classes (see MwCmdScriptClasses.h).
#include "script/MwCmdScriptClasses.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdBlockProcedure, CMwCmdBlock)
MW_REGISTER_CLASS(CMwCmdBlockFunction, CMwCmdBlockProcedure)
MW_REGISTER_CLASS(CMwCmdProc, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdLog, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdSleep, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdWait, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdCall, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdArrayAdd, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdArrayRemove, CMwCmdInst)
MW_REGISTER_CLASS(CMwCmdExpBoolFunction, CMwCmdExpBool)
MW_REGISTER_CLASS(CMwCmdExpClassFunction, CMwCmdExpClass)
MW_REGISTER_CLASS(CMwCmdExpIso4Function, CMwCmdExpIso4)
MW_REGISTER_CLASS(CMwCmdExpStringFunction, CMwCmdExpString)
MW_REGISTER_CLASS(CMwCmdExpVec2Function, CMwCmdExpVec2)
MW_REGISTER_CLASS(CMwCmdExpVec3Function, CMwCmdExpVec3)
MW_REGISTER_CLASS(CMwCmdExpNumFunction, CMwCmdExpNum)
