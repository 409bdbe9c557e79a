// CScenePocEmitter: the common base of the scene's lights, sound sources and
// force fields; a point of contact that adds nothing.
#pragma once

#include "scene/ScenePoc.h"

class CScenePocEmitter : public CScenePoc
{
    MW_DECLARE_CLASS(CScenePocEmitter, 0x0A00C000)
public:
    CScenePocEmitter();
    ~CScenePocEmitter() override;
};
