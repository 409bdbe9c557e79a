// CGameStage: a level of a game with the objects that live and die with it. Least form, kept until
// the stages' own work completes it in place: the abstract class record.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CGameStage : public CMwNod
{
    MW_DECLARE_CLASS(CGameStage, 0x03038000)
public:
    CGameStage();
    ~CGameStage() override;
};
