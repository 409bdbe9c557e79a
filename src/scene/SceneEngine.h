// CSceneEngine: the engine object of engine byte 0x0A (class id 0x0A000000). Least form:
// constructed without arguments, 3 instance list(s), an Init that installs
// the motions' scene access and a Shutdown that removes it before the
// default one; the engine's own module completes it in place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"
#include "foundation/nod/MwClassInfo.h"

class CSceneEngine : public CMwEngine
{
    MW_DECLARE_CLASS(CSceneEngine, 0x0A000000)
public:
    static constexpr u32 EngineId = 0x0A000000;

    CSceneEngine();
    ~CSceneEngine() override;

    u32 GetInstanceListCount() const override;
    // Installs the motions' scene access.
    u32 Init() override;
    // Removes it again.
    void Shutdown() override;
};
