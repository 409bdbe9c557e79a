// CGameStageProps: a set of objects that live and die with a stage. Least form, kept until
// the stage props' own work completes it in place: the abstract class record.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CGameStageProps : public CMwNod
{
    MW_DECLARE_CLASS(CGameStageProps, 0x03039000)
public:
    CGameStageProps();
    ~CGameStageProps() override;
};
