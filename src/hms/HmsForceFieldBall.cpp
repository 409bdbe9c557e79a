/*
 * Ball field. GetForce pushes along the line from the centre, which is cached from the placement.
 * TouchesBox tests against the box that SetInfluenceRadius builds. The radius member is set
 * through VirtualSet so that the box stays in step with it.
 */
#include "hms/HmsForceFieldBall.h"

#include "hms/HmsCollisionZone.h"
#include "light/GxLightAccess.h"

#include <cmath>

MW_REGISTER_CLASS(CHmsForceFieldBall, CHmsForceField)

struct CHmsForceFieldBall::SMwMembers
{
    using C = CHmsForceFieldBall;
    static inline CMwMemberInfo InfluenceRadius =
        MwMemberValue(EMwType_Real, Member_InfluenceRadius, "InfluenceRadius", MW_FIELD(C, m_InfluenceRadius),
                      "Influence Radius", MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo Intensity =
        MwMemberValue(EMwType_Real, Member_Intensity, "Intensity", MW_FIELD(C, m_Intensity), "Intensity",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&InfluenceRadius, &Intensity};
};
MW_REGISTER_MEMBERS(CHmsForceFieldBall, CHmsForceFieldBall::SMwMembers::Table)

CHmsForceFieldBall::CHmsForceFieldBall() = default;

CHmsForceFieldBall::~CHmsForceFieldBall() = default;

u32 CHmsForceFieldBall::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Only the radius needs its setter; the intensity is a plain field written directly.
    if (MwCurrentMemberId(path) != Member_InfluenceRadius)
        return CHmsForceField::VirtualSet(path, value);
    f32 radius = 0.0f;
    if (!MwTakeValue(path, value, radius))
        return MwParam_NullOrRange;
    SetInfluenceRadius(radius);
    return MwParam_Ok;
}

void CHmsForceFieldBall::SetInfluenceRadius(f32 radius)
{
    m_InfluenceRadius = radius;
    m_Box = {{0.0f, 0.0f, 0.0f}, {radius, radius, radius}};
}

void CHmsForceFieldBall::OnLocationChanged()
{
    m_Centre = GetLocation().m_Trans;
}

bool CHmsForceFieldBall::GetForce(const GmVec3& position, GmVec3& force)
{
    const GmVec3 d = m_Centre - position;
    // Example: centre at the origin, position (2,0,0), intensity 1. Then d = (-2,0,0), r2 = 4 and
    // force = (0.5,0,0), of magnitude 1/2, pointing away from the centre. A position at or beyond
    // the radius, at the centre itself, or at a non-finite distance gives false.
    const f32 r2 = d.GetSquaredLength();
    if (!(r2 < m_InfluenceRadius * m_InfluenceRadius) || !(r2 > 1e-10f))
        return false;
    force = d * -(m_Intensity / r2);
    return true;
}

bool CHmsForceFieldBall::TouchesBox(const GmBox& box)
{
    // The box is the one SetInfluenceRadius last built; a placement change does not move it.
    return HmsBoxesOverlap(box, m_Box);
}
