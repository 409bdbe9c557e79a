// CVisionViewportDx8: screen quads, coloured and twice-textured rectangles
// in normalised screen coordinates, written into the dynamic quad buffer
// and drawn with a state set.
#include "platform/render/RenderTypes.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8StateSet.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>

// Prepares the dynamic vertex buffer for up to count quads and locks it with discard. Returns 1
// with the write pointers set, or 0 with them null when there is no device or creation or lock
// fails. Each successful call is paired with FlushQuads, which unlocks and draws.
u32 CVisionViewportDx8::BeginQuads(u32 count)
{
    m_QuadBase = nullptr;
    m_QuadWrite = nullptr;
    m_QuadVertexCount = 0;
    if (!m_Device)
        return 0;
    const u32 bytes = count * QuadBytes;
    // The buffer only grows: it is recreated when missing or smaller than asked, and its size is
    // kept as the largest ever asked for.
    if (m_QuadVBBytes < bytes || !m_QuadVB)
    {
        m_QuadVBBytes = std::max(m_QuadVBBytes, bytes);
        m_QuadVB = nullptr;
        if (!RenderSucceeded(m_Device->CreateVertexBuffer(m_QuadVBBytes,
                                                          RenderUsage_WriteOnly | RenderUsage_Dynamic,
                                                          QuadVertexFormat, RenderPool_Default, m_QuadVB)))
        {
            m_QuadVB = nullptr;
            return 0;
        }
        m_QuadVBFormat = QuadVertexFormat;
    }
    u8* data = nullptr;
    if (!RenderSucceeded(m_QuadVB->Lock(0, bytes, &data, RenderLock_Discard)))
        return 0;
    m_QuadBase = data;
    m_QuadWrite = data;
    return 1;
}

// Writes six vertices, two triangles, at the write pointer and moves it on by one quad. Corners
// map from -1..1 to the top render target's pixels with x = (0.5 - 0.5 r) w. For example, with w
// 640, r -1 gives 640 and r 1 gives 0. The returned vertices let SetQuadUV2 fill in the second
// coordinates.
CVisionViewportDx8::SQuadVertex* CVisionViewportDx8::AddQuad(u32 color, const f32 rect[4], f32 z, f32 rhw,
                                                             const f32 uv[4])
{
    const SDx8RenderTarget& target = m_RenderTargets.back();
    const f32 w = static_cast<f32>(target.m_Width);
    const f32 h = static_cast<f32>(target.m_Height);
    const f32 xs[2] = {(0.5f - 0.5f * rect[0]) * w, (0.5f - 0.5f * rect[2]) * w};
    const f32 ys[2] = {(0.5f - 0.5f * rect[1]) * h, (0.5f - 0.5f * rect[3]) * h};
    // Corner of each vertex: (which x: 1 = x1, which y: 0 = y0); the texture
    // corner pairs x1 with u0 and y0 with v0.
    static constexpr u8 s_Corners[6][2] = {{1, 0}, {0, 0}, {1, 1}, {1, 1}, {0, 0}, {0, 1}};
    auto* quad = reinterpret_cast<SQuadVertex*>(m_QuadWrite);
    for (u32 i = 0; i < 6; ++i)
    {
        SQuadVertex& v = quad[i];
        const u32 cx = s_Corners[i][0];
        const u32 cy = s_Corners[i][1];
        v.m_X = xs[cx];
        v.m_Y = ys[cy];
        v.m_Z = z;
        v.m_Rhw = rhw;
        v.m_Color = color;
        v.m_U0 = cx == 1 ? uv[0] : uv[2];
        v.m_V0 = cy == 0 ? uv[1] : uv[3];
    }
    m_QuadWrite += QuadBytes;
    return quad;
}

// Its table differs from AddQuad's but picks the same uv entries for each vertex. Vertex 0 gets
// (uv[0], uv[1]) in both, so the second set lines up with the first.
void CVisionViewportDx8::SetQuadUV2(SQuadVertex* quad, const f32 uv[4])
{
    static constexpr u8 s_Corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (u32 i = 0; i < 6; ++i)
    {
        quad[i].m_U1 = s_Corners[i][0] == 0 ? uv[0] : uv[2];
        quad[i].m_V1 = s_Corners[i][1] == 0 ? uv[1] : uv[3];
    }
}

// Passes the cached material through -1 before restoring it, so the restore is a change from the
// cached value. A negative earlier material is left at -1.
void CVisionViewportDx8::ForgetStateMemos()
{
    const s32 material = Dx8StateCache::GetMaterial();
    Dx8StateCache::SetMaterial(-1);
    if (material >= 0)
        Dx8StateCache::SetMaterial(material);
}

void CVisionViewportDx8::FlushQuads(const CDx8StateSet* stateSet)
{
    // Vertices written since BeginQuads, or 0 when it failed. For example, two quads give 12
    // vertices and so 4 triangles.
    const u32 count = m_QuadBase ? u32(m_QuadWrite - m_QuadBase) / QuadVertexBytes : 0;
    m_QuadVertexCount = count;
    if (m_QuadBase)
        m_QuadVB->Unlock();
    m_QuadBase = nullptr;
    m_QuadWrite = nullptr;
    const u32 quads = count / 6;
    // Nothing is drawn unless at least one whole quad was written.
    if (quads == 0)
        return;
    ForgetStateMemos();
    // In mixed vertex processing, software processing is switched off for the quads unless that
    // state is locked. The active caps follow the switch to the hardware ones.
    if (m_VertexProcessing == Processing_Mixed &&
        Dx8StateCache::GetRenderState(State_SoftwareVertexProcessing) != 0 &&
        !Dx8StateCache::IsRenderStateLocked(State_SoftwareVertexProcessing))
    {
        Dx8StateCache::SetRenderState(State_SoftwareVertexProcessing, 0);
        m_ActiveCaps = &m_DeviceCaps.m_HalCaps;
    }
    Dx8StateCache::SetStreamSource(0, m_QuadVB.Get(), QuadVertexBytes);
    m_Device->SetVertexShader(QuadVertexFormat);
    // Stream 0 and the vertex shader are the quads' now: the visual prepared
    // last must bind its own again.
    m_PreparedVisual = nullptr;
    if (stateSet)
        stateSet->Apply();
    m_Device->DrawPrimitive(RenderPrim_TriangleList, 0, quads * 2);
}
