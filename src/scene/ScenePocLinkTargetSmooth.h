// CScenePocLinkTargetSmooth: a target link whose camera position follows the
// desired position through a critically damped spring, stepped in fixed
// steps of 0.01 s for the frame's duration (so it moves alike at any frame
// rate). With a collision mobil (a proxy body collided by the dynamic zone)
// the spring's value follows the proxy, and a proxy in contact makes the
// camera slide along the contact's tangent instead of entering the wall.
// When the camera changes zone the spring's value is carried through the
// portal it crossed, so the position stays continuous.
#pragma once

#include "geometry/GmSpringVec3.h"
#include "scene/ScenePocLinkTarget.h"

class CScenePocLinkTargetSmooth : public CScenePocLinkTarget
{
    MW_DECLARE_CLASS(CScenePocLinkTargetSmooth, 0x0A060000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Ki = ClassId,
        Member_Ka = ClassId + 1,
    };
    // The spring's step, in seconds.
    static constexpr f32 SpringStep = 0.01f;
    // Steps that cover the frame but for this much (far below the frame
    // timer's millisecond) are enough: a 20 ms frame takes two steps even
    // though two float steps of 0.01 fall short of 20 x 0.001 by a hair.
    static constexpr f32 StepTolerance = 1e-4f;

    CScenePocLinkTargetSmooth();

    // Ki is the spring's stiffness, Ka its damping.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Runs every frame while on (no skip test); see the class comment.
    void Update() override;

    // Steps the spring by SpringStep until the steps cover dt (at least one
    // step); answers the number of steps.
    static u32 StepSpring(GmSpringVec3& spring, f32 dt);

    const GmSpringVec3& GetSpring() const { return m_Spring; }
    GmSpringVec3& GetSpring() { return m_Spring; }

    // Take the mobil's full rotation; off keeps only the direction of its
    // forward axis, upright about +Y (no member).
    u32 m_UseMobilRotation = 1;

private:
    // The desired location of the camera this frame.
    GmIso4 ComputeDesiredLocation();
    // The collision mobil's first contact normal (in the zone's axes) where
    // the camera is; a proxy away from the camera's zone is put back at the
    // camera. False without contact.
    bool FindContact(CHmsZone* pocZone, GmVec3& normal);
    // Puts the collision mobil into the camera's sector at the location.
    void PlaceCollisionMobil(const GmIso4& location);
    // The spring step with the collision mobil; true when the camera stays
    // where it is this frame (a contact).
    bool StepWithCollisionMobil(const GmIso4& desired, f32 dt, bool contact, const GmVec3& normal);

    GmSpringVec3 m_Spring;
    CHmsZone* m_RememberedZone = nullptr; // compared only
};
