// CScenePocLinkTarget: the camera link that keeps its point of contact
// (normally a camera) aimed at a target mobil. It places the camera as its
// base does (relative location or chase mode), then:
//   - refreshes a look-at point from the target, seen from the camera's zone
//     (across a portal when they stand apart), optionally at the centre of
//     the target's bounding box, plus an offset;
//   - pulls the camera in toward the look-at point when scenery of the
//     "Build" collision group lies between them (dynamic zones only);
//   - optionally limits the speed at which the shown position follows the
//     desired one;
//   - turns the camera to face the look-at point, upright about +Y or about
//     a given up vector.
// Every scene camera's default link is one of these; the smooth and path
// links derive from it.
#pragma once

#include "scene/ScenePocLink.h"

class CHmsPoc;
class CHmsZone;

class CScenePocLinkTarget : public CScenePocLink
{
    MW_DECLARE_CLASS(CScenePocLinkTarget, 0x0A010000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Target = ClassId,
        Member_RelativeTargetPos = ClassId + 1,
        Member_NeedCollisionDetection = ClassId + 2,
        Member_Interpolate = ClassId + 3,
        Member_MaxSpeed = ClassId + 4,
        Member_UseTargetBBox = ClassId + 5,
        Member_CollisionRadiusTest = ClassId + 6,
        Member_CameraRadius = ClassId + 7,
    };

    CScenePocLinkTarget();
    // Stops depending on the target and the previous target.
    ~CScenePocLinkTarget() override;

    void OnDependencyReleased(CMwNod* nod) override;
    // A target deleted outright is forgotten.
    void OnDependencyDestroyed(CMwNod* nod) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The base placement (through ApplyLocation), the look-at refresh when
    // there is a target, then the interpolation and the aiming.
    void Update() override;
    // Primes the interpolation (when asked) before switching on.
    void SwitchOn() override;
    // The collision test (with a target, in a dynamic zone, when asked);
    // otherwise the location is applied unchanged.
    void ApplyLocation(const GmIso4& location) override;
    // The location's translation moved to the look-at point plus fraction
    // times the way from it (onto the look-at point itself when that is
    // closer than MinDist), then applied. The hit count and the reverse
    // value are not used here.
    virtual void ApplyLocationBlended(const GmIso4& location, f32 fraction, u32 hitCount, f32 reverse);

    // Looks at the target from now on (the link depends on it and still on
    // the target before it); the offset is added to the look-at point.
    void SetTarget(CSceneMobil* target, const GmVec3& offset);
    CSceneMobil* GetTarget() const { return m_Target; }
    CSceneMobil* GetPreviousTarget() const { return m_PreviousTarget; }
    // Game clock of the last SetTarget, in seconds.
    f32 GetSwitchTime() const { return m_SwitchTime; }

    // The look-at location from the target's corpus in (or carried into) the
    // camera's zone; its translation is the look-at point.
    void UpdateLookAt();
    // The speed-limited position (when interpolating), then the aiming at
    // the look-at point (when there is a target).
    void AimAndInterpolate();
    const GmIso4& GetLookAtLocation() const { return m_LookAtLocation; }
    bool IsInterpolating() const { return m_Interpolating != 0; }

    u32 m_NeedCollisionDetection = 0;
    f32 m_CollisionRadiusTest = 0.6f;
    f32 m_CameraRadius = 0.6f;
    GmVec3 m_RelativeTargetPos{0.f, 0.f, 0.f};
    // Aim with the up vector (UpVectorRef, else the look-at location's
    // second axis) rather than +Y (no member).
    u32 m_UseUpVector = 0;
    // Take m_RelativeTargetPos in the target's own axes (a point ahead of a
    // walker, whichever way it faces) rather than the scene's (no member;
    // off by default).
    u32 m_TargetOffsetInTargetAxes = 0;
    u32 m_Interpolate = 0;
    f32 m_MaxSpeed = 30.f;
    u32 m_UseTargetBBox = 0;

protected:
    // The point object's managed-scene point, or none.
    CHmsPoc* GetPoc() const;
    // Its zone, or none.
    CHmsZone* GetPocZone() const;
    // Shows the location as the link's desired location (the object link's
    // ApplyLocation); the interpolation starts from it.
    void PlaceDesired(const GmIso4& location);
    // The speed-limited step of the shown position toward the desired
    // location the placement gave last (which stays while the mobil stands
    // still and nothing is placed).
    void Interpolate();
    // Turns the object toward the look-at point.
    void Aim();

    CSceneMobil* m_Target = nullptr;         // not counted: the link is its dependant
    CSceneMobil* m_PreviousTarget = nullptr; // likewise
    f32 m_SwitchTime = 0.f;
    u32 m_LastAimTick = 0;
    u32 m_Interpolating = 0;
    GmIso4 m_InterpolatedLocation;
    u32 m_LastInterpolationTime = 0;
    u32 m_FirstInterpolationFrame = 0;
    GmIso4 m_PreviousDesiredLocation;
    // The location the base placement (after the collision test) gave last.
    GmIso4 m_DesiredLocation;
    GmIso4 m_LookAtLocation;
};
