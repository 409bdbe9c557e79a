// CHmsForceFieldBall: a field around a centre, within InfluenceRadius: a
// body at distance r is pushed by Intensity / r away from the centre (pulled
// towards it for a negative intensity). It acts whether or not it is
// switched on; its centre follows its placement.
#pragma once

#include "geometry/GmBox.h"
#include "hms/HmsForceField.h"

class CHmsForceFieldBall : public CHmsForceField
{
    MW_DECLARE_CLASS(CHmsForceFieldBall, 0x06015000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_InfluenceRadius = ClassId,
        Member_Intensity = ClassId + 1,
    };

    CHmsForceFieldBall();
    ~CHmsForceFieldBall() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The centre := the position of the placement.
    void OnLocationChanged() override;
    bool GetForce(const GmVec3& position, GmVec3& force) override;
    // Whether the box overlaps the field's box (centred on the origin).
    bool TouchesBox(const GmBox& box) override;

    f32 GetInfluenceRadius() const { return m_InfluenceRadius; }
    // Also resets the box: centre 0, half extents the radius.
    void SetInfluenceRadius(f32 radius);
    const GmVec3& GetCentre() const { return m_Centre; }
    const GmBox& GetBox() const { return m_Box; }

    f32 m_Intensity = 1.0f;

private:
    f32 m_InfluenceRadius = 2.0f;
    GmVec3 m_Centre{0.0f, 0.0f, 0.0f};
    GmBox m_Box{{0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}};
};
