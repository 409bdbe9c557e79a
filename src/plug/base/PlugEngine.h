// CPlugEngine: the engine object of engine byte 0x09. Least form: constructed
// without arguments, 1 instance list(s), the default Init and Shutdown; the
// engine's own module completes it in place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CPlugEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x09000000;

    CPlugEngine();
    ~CPlugEngine() override;

    u32 GetInstanceListCount() const override;
};
