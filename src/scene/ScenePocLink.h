// CScenePocLink: the link that carries a point of contact (a camera, a
// listener, a light, a sound source, a field) along with a mobil; what a
// mobil makes when a point of contact is attached to it. Over the plain
// object link it:
//   - follows the mobil across portals: a point object that crossed into
//     another zone is placed from the mobil's corpus on the far side,
//     carried through the portal between them;
//   - can keep the object upright along a caller's up vector, or at a fixed
//     height;
//   - follows light nodes of the mobil's tree (the relative location then
//     moves the node itself, and the mobil does not write the link);
//   - gives a linked scene camera its field of view;
//   - places a camera by the chase rules: behind and above the mobil, within
//     a cone about the ideal direction, on a plane above the mobil and within
//     a distance band, aimed at a point above the mobil.
#pragma once

#include "scene/SceneObjectLink.h"

class CHmsCamera;
class CHmsPortal;

class CScenePocLink : public CSceneObjectLink
{
    MW_DECLARE_CLASS(CScenePocLink, 0x0A00F000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneObjectLink, {ClassId, MwChunk_Read})
public:
    enum : u32
    {
        Member_PlaneDist = ClassId,
        Member_MinDist = ClassId + 1,
        Member_MaxDist = ClassId + 2,
        Member_LookAtFactor = ClassId + 3,
        Member_ConeAperture = ClassId + 4,
        Member_CollisionMobil = ClassId + 5,
        Member_CameraFov = ClassId + 6,
        Member_FixedMobilY = ClassId + 7,
        Member_FixedMobilYVal = ClassId + 8,
    };
    // A cone aperture at or above this disables the cone.
    static constexpr f32 NoConeAperture = 0.99f;

    CScenePocLink();
    ~CScenePocLink() override;

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // The old chunk is read as the object link's first one.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // A light-tree link moves the light node by the location (the link's
    // own relative location stays the identity); others keep it. Dirty.
    void SetRelativeLocation(const GmIso4& location) override;
    // The object link's, then whether the node is a tree light.
    void SetTree(CPlugTree* tree) override;
    // The object link's, then a linked camera takes the field of view.
    void SwitchOn() override;
    // The mobil's location on the point object's side of any portal between
    // them; see the class comment.
    void ComputeMobilLocation(GmIso4& location, GmVec3& velocity) override;

    // Stores the field of view (degrees); a switched-on link gives it to its
    // camera at once.
    void SetCameraFov(f32 degrees);
    f32 GetCameraFov() const { return m_CameraFov; }
    void SetCollisionMobil(CSceneMobil* mobil);
    CSceneMobil* GetCollisionMobil() const { return m_CollisionMobil; }
    bool IsLightTreeLink() const { return m_IsLightTree != 0; }

    // The chase placement from the mobil's location and the object's
    // current position: the location the object takes.
    GmIso4 ComputeChaseLocation(const GmIso4& mobil, const GmVec3& position) const;
    // Its first step: the position brought into the cone (unchanged with the
    // cone disabled).
    GmVec3 ApplyChaseCone(const GmIso4& mobil, const GmVec3& position) const;

    // The managed-scene camera of a scene camera, else none.
    static CHmsCamera* GetLinkedCamera(CSceneObject* object);

    f32 m_MinDist = 0.1f;
    f32 m_MaxDist = 3.5f;
    f32 m_PlaneDist = 4.f;
    f32 m_ConeAperture = 1.f;
    f32 m_LookAtFactor = 0.5f;
    // Set by game code (no member).
    u32 m_UseChaseMode = 0;
    // The caller's up vector, which must outlive its use here (no member).
    const GmVec3* m_UpVectorRef = nullptr;
    u32 m_IsFixedMobilY = 0;
    f32 m_FixedMobilYVal = 0.f;

protected:
    // The object link's placement, or the chase placement in chase mode.
    void PlaceFromMobil(GmIso4& location) override;
    // A light node found again gives its description to the linked light.
    void OnTreeFoundAgain(CPlugTree* tree) override;

private:
    void ClearLightTreeFlagFor(CMwNod* nod);

    u32 m_IsLightTree = 0;
    f32 m_CameraFov = 90.f;
    CSceneMobil* m_CollisionMobil = nullptr; // counted
};
