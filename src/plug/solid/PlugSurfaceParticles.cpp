/*
 * Implements the particle surface. SetCapacity allocates both position buffers and clears the
 * active count, and SetParticle writes a point into both buffers. SwapPositions exchanges the
 * buffers each step, and UpdateBBox fits the box around the active points of both.
 */
#include "plug/solid/PlugSurfaceParticles.h"

#include <algorithm>
#include <utility>

MW_REGISTER_CLASS(CPlugSurfaceParticles, CPlugSurface)

CPlugSurfaceParticles::CPlugSurfaceParticles() = default;

CPlugSurfaceParticles::~CPlugSurfaceParticles() = default;

u32 CPlugSurfaceParticles::GetSurfType() const
{
    return SurfType_Particles;
}

void CPlugSurfaceParticles::UpdateBBox()
{
    // The box keeps its old value when nothing is active. SetActiveCount clamps to the capacity,
    // so a non-zero count also means m_Positions[0] below exists.
    if (m_ActiveCount == 0)
        return;
    GmVec3 low = m_Positions[0];
    GmVec3 high = low;
    // Both buffers are scanned so the box covers each particle's whole move over the step. For
    // example, x = 0 before and x = 2 now gives a box from 0 to 2, widened by BoxMargin on each
    // side.
    for (const GmVec3* buffer : {m_Positions.get(), m_PreviousPositions.get()})
    {
        for (u32 i = 0; i < m_ActiveCount; ++i)
        {
            const GmVec3& p = buffer[i];
            low.Set(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high.Set(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    }
    const GmVec3 margin{BoxMargin, BoxMargin, BoxMargin};
    m_BBox.m_Center = (low + high) * 0.5f;
    m_BBox.m_HalfSize = (high - low) * 0.5f + margin;
}

void CPlugSurfaceParticles::SetCapacity(u32 n)
{
    m_Positions.reset();
    m_PreviousPositions.reset();
    m_Capacity = n;
    m_ActiveCount = 0;
    // Value-initialised: every position at the origin.
    m_Positions = std::make_unique<GmVec3[]>(n);
    m_PreviousPositions = std::make_unique<GmVec3[]>(n);
}

void CPlugSurfaceParticles::SetParticle(u32 index, const GmVec3& position)
{
    if (index >= m_Capacity)
        return;
    m_Positions[index] = position;
    m_PreviousPositions[index] = position;
}

void CPlugSurfaceParticles::SetActiveCount(u32 n)
{
    // Clamping keeps the loops in UpdateBBox inside the allocated buffers.
    m_ActiveCount = std::min(n, m_Capacity);
}

void CPlugSurfaceParticles::SwapPositions()
{
    std::swap(m_Positions, m_PreviousPositions);
}
