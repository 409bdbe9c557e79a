// CFuncEngine: the engine object of engine byte 0x05. Least form: constructed
// without arguments, 0 instance list(s), the default Init and Shutdown; the
// engine's own module completes it in place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CFuncEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x05000000;

    CFuncEngine();
    ~CFuncEngine() override;

    u32 GetInstanceListCount() const override;
};
