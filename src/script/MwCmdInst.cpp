// CMwCmdInst: registration and the neutral statement operations.
#include "script/MwCmdInst.h"

MW_REGISTER_ABSTRACT(CMwCmdInst, CMwCmdScript)

void CMwCmdInst::Resume(u32) {}

void CMwCmdInst::Break(CMwCmdInst*) {}

void CMwCmdInst::Continue(CMwCmdInst*) {}
