// CGameEngine: the engine object of engine byte 0x03 (class id 0x03000000). Least form:
// constructed without arguments, 0 instance list(s), an Init that does
// nothing and the default Shutdown; the engine's own module completes it in
// place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"
#include "foundation/nod/MwClassInfo.h"

class CGameEngine : public CMwEngine
{
    MW_DECLARE_CLASS(CGameEngine, 0x03000000)
public:
    static constexpr u32 EngineId = 0x03000000;

    CGameEngine();
    ~CGameEngine() override;

    u32 GetInstanceListCount() const override;
    u32 Init() override;
};
