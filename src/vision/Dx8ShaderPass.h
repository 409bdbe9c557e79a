// CDx8ShaderPass: one pass of a shader's device record: its closed state set
// and, per texture stage it uses, what the draw code needs each frame.
#pragma once

#include "foundation/base/MwTypes.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8StateSet.h"

class CPlugBitmapAddress;

struct SDx8ShaderStage
{
    enum : u32
    {
        ValueMask = 0xFFFF,
        Flag_NeedsTransform = 1u << 16,
        Flag_HasAddress = 1u << 17,
        Flag_IsMapIndex = 1u << 18,
    };
    // The shader's map index (Flag_IsMapIndex) or, without that flag, the address itself.
    u32 m_MapIndex = 0;
    CPlugBitmapAddress* m_Address = nullptr;
    u32 m_Flags = 0;

    bool HasFlag(u32 flag) const { return (m_Flags & flag) != 0; }
    u32 GetValue() const { return m_Flags & ValueMask; }
};

class CDx8ShaderPass
{
public:
    static constexpr u32 StageCount = Dx8StateCache::StageCount;

    CDx8StateSet m_StateSet;
    u32 m_StageCount = 0;
    SDx8ShaderStage m_Stages[StageCount];

    bool IsClosed() const { return m_StateSet.GetState() == CDx8StateSet::State_Closed; }
    void ClearStages()
    {
        m_StageCount = 0;
        for (SDx8ShaderStage& stage : m_Stages)
            stage = SDx8ShaderStage();
    }
};
