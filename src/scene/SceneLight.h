// CSceneLight: a scene object owning one managed-scene light and its
// description (a GxLight of any kind). A scene light starts switched on; an
// ambient light has no location. Its archive chunk carries the light's own
// chunk stream inline.
#pragma once

#include "scene/ScenePocEmitter.h"

class CHmsLight;
class CPlugBitmap;
class GxLight;
struct GmFrustum;

class CSceneLight : public CScenePocEmitter
{
    MW_DECLARE_CLASS(CSceneLight, 0x0A00B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CScenePoc, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Light = ClassId,
    };

    CSceneLight();
    ~CSceneLight() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Light reads the description; a path into it reads its members.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // A path into Light changes the description; a whole description
    // written to Light changes nothing.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // None for an ambient light; else the light's place in the sector's zone.
    const GmIso4* GetLocation(CSceneSector* sector = nullptr) override;
    // The box of the mobil of its active link; a unit box at the origin
    // without one.
    void GetBBox(GmBox& out) override;
    // The light leaves the sector's zone.
    void ClearSector(CSceneSector* sector) override;

    CHmsLight* GetLight() const;
    GxLight* GetGxLight() const;
    u32 GetLightKind() const;
    u32 GetUpdateType() const;
    void SetUpdateType(u32 value);
    // Moves the light to the position, unturned, in its own sector.
    void SetPosition(const GmVec3& position);
    void SetGxLight(GxLight* light);
    // The colour at intensity 1.
    void SetColor(const GmVec3& colour);
    // A ball (or spot) description: its radius and the level reached at half
    // of it.
    void SetBallRange(f32 radius, f32 level);
    // A spot description: its cone angles in degrees and falloff.
    void SetSpotCone(f32 inner, f32 outer, f32 falloff);
    // A projector description's frustum, and the light's bitmap.
    void SetProjector(const GmFrustum& frustum, CPlugBitmap* bitmap);

    // A new description of each kind.
    void CreateAmbient(const GmVec3& colour);
    void CreatePoint(const GmVec3& colour);
    // Range 5, level 0.33.
    void CreateBall(const GmVec3& colour);
    void CreateDirectional(const GmVec3& colour);
    void CreateFrustum(const GmFrustum& frustum, CPlugBitmap* bitmap);
    // Range 5, level 0.33, cone 20 and 30 degrees, falloff 1.
    void CreateSpot();
};
