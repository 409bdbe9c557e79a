// CPlugSurfaceParticles: the collision surface of a particle emitter, a set
// of points. Two position buffers hold the positions of this step and of the
// previous one; whoever moves the particles writes the current buffer, swaps
// the two each step and updates the box. The surface never makes contacts
// (its type's pair entries are the no-contact routine).
#pragma once

#include "geometry/GmVec3.h"
#include "plug/solid/PlugSurface.h"

#include <memory>

class CPlugSurfaceParticles : public CPlugSurface
{
    MW_DECLARE_CLASS(CPlugSurfaceParticles, 0x09044000)

public:
    // Half of the margin the box keeps around the points, on every side.
    static constexpr f32 BoxMargin = 0.001f;

    CPlugSurfaceParticles();
    ~CPlugSurfaceParticles() override;

    u32 GetSurfType() const override;
    // With no active particle, nothing; else the box of the active
    // particles' current and previous positions, moved out by BoxMargin.
    void UpdateBBox() override;

    // Frees the buffers and makes both of n positions, all at the origin;
    // no particle is active.
    void SetCapacity(u32 n);
    // The current and previous positions of the particle; an index at or
    // beyond the capacity is ignored.
    void SetParticle(u32 index, const GmVec3& position);
    // The number of live particles (the first ones); at most the capacity.
    void SetActiveCount(u32 n);
    // Exchanges the current and previous buffers.
    void SwapPositions();

    u32 GetActiveCount() const { return m_ActiveCount; }
    u32 GetCapacity() const { return m_Capacity; }
    const GmVec3* GetPositions() const { return m_Positions.get(); }
    GmVec3* GetPositions() { return m_Positions.get(); }
    const GmVec3* GetPreviousPositions() const { return m_PreviousPositions.get(); }
    GmVec3* GetPreviousPositions() { return m_PreviousPositions.get(); }

private:
    u32 m_ActiveCount = 0;
    u32 m_Capacity = 0;
    std::unique_ptr<GmVec3[]> m_Positions;
    std::unique_ptr<GmVec3[]> m_PreviousPositions;
};
