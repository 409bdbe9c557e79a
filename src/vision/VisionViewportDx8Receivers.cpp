// CVisionViewportDx8: the receivers of shadows and projectors among the
// queued draw records, the fog-plane draws, the per-zone memo, the cube
// projectors and the view-dependent shadows of a zone.
//
// The shadow and projector textures are not drawn yet: these passes walk
// what was queued in their sorted order and note each draw in the draw
// trace, so that the zone's order of passes holds before they draw.
#include "hms/HmsZone.h"
#include "plug/shader/PlugShader.h"
#include "vision/Dx8ShaderConstants.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>

namespace
{
const CDx8ShaderRecord* RecordOf(CVisionViewportDx8& viewport, const SDx8DrawRecord& record)
{
    return static_cast<const CDx8ShaderRecord*>(viewport.FindShaderRecord(record.m_Shader));
}

bool IsSecondForm(const CDx8ShaderRecord* record)
{
    return record != nullptr && record->HasFlag(CDx8ShaderRecord::Flag_VertexShaderPass);
}
} // namespace

void CVisionViewportDx8::RegisterReceiver(u32 number)
{
    const SDx8DrawRecord& record = m_DrawRecords[number];
    const CHmsZone* zone = m_CurrentZone;
    if (zone == nullptr || record.m_Shader == nullptr)
        return;
    const CDx8ShaderRecord* shaderRecord = RecordOf(*this, record);
    if (record.m_Shader->HasFlag(CPlugShader::Flag_ShadowReceiver))
    {
        const u32 shadows =
            std::min<u32>(static_cast<u32>(zone->m_FrameShadows.size()), Dx8DrawKey::MaxPlanes);
        for (u32 i = 0; i < shadows; ++i)
            m_ShadowReceiverList.push_back(Dx8DrawKey::Plane(i, IsSecondForm(shaderRecord), number));
    }
    if (record.m_Shader->HasFlag(CPlugShader::Flag_ProjectorReceiver) && !zone->m_FrameProjectors.empty())
        TraceDraw(EDx8DrawOp::ProjectorReceiver, shaderRecord, -1, &record);
}

void CVisionViewportDx8::DrawShadowReceivers()
{
    if (m_ShadowReceiverList.empty())
        return;
    const u32* ranks = SortDrawKeys(m_ShadowReceiverList);
    for (size_t i = 0; i < m_ShadowReceiverList.size(); ++i)
    {
        const u32 key = m_ShadowReceiverList[ranks[i]];
        const SDx8DrawRecord& record = m_DrawRecords[Dx8DrawKey::Record(key)];
        TraceDraw(EDx8DrawOp::ShadowReceiver, RecordOf(*this, record),
                  static_cast<s32>(key & (Dx8DrawKey::MaxPlanes - 1)), &record);
    }
}

void CVisionViewportDx8::DrawFogPlanes()
{
    if (m_FogPlaneList.empty())
        return;
    const u32* ranks = SortDrawKeys(m_FogPlaneList);
    for (size_t i = 0; i < m_FogPlaneList.size(); ++i)
    {
        const u32 key = m_FogPlaneList[ranks[i]];
        const SDx8DrawRecord& record = m_DrawRecords[Dx8DrawKey::Record(key)];
        TraceDraw(EDx8DrawOp::FogPlane, RecordOf(*this, record),
                  static_cast<s32>(key & (Dx8DrawKey::MaxPlanes - 1)), &record);
    }
}

void CVisionViewportDx8::ResetZoneMemo()
{
    Dx8ShaderConstants::ResetPassBuffer();
    TraceDraw(EDx8DrawOp::Other, nullptr, -1, nullptr);
}

void CVisionViewportDx8::RenderCubeProjectors(CHmsZone*)
{
    TraceDraw(EDx8DrawOp::Other, nullptr, -1, &m_CubeProjectors);
}

void CVisionViewportDx8::RenderViewShadows(CHmsZone*, CHmsCamera* camera)
{
    TraceDraw(EDx8DrawOp::Other, nullptr, -1, camera);
}

u32 CVisionViewportDx8::CountViewShadows(const CHmsZone* zone) const
{
    const auto it = m_ViewShadowCounts.find(zone);
    return it == m_ViewShadowCounts.end() ? 0 : it->second;
}
