// CMotionEngine: the engine object of engine byte 0x08. Least form: constructed
// without arguments, 3 instance list(s), the default Init and Shutdown; the
// engine's own module completes it in place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CMotionEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x08000000;

    CMotionEngine();
    ~CMotionEngine() override;

    u32 GetInstanceListCount() const override;
};
