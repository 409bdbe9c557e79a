// CGameProcess: a set of scheduler commands of the game that start and stop
// together (InstallAll, UninstallAll); exactly a command container.
#pragma once

#include "foundation/cmd/MwCmdContainer.h"
#include "foundation/nod/MwClassInfo.h"

class CGameProcess : public CMwCmdContainer
{
    MW_DECLARE_CLASS(CGameProcess, 0x03004000)
public:
    CGameProcess();
    ~CGameProcess() override;
};
