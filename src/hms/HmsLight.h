// CHmsLight: a light placed in the managed scene. Its description (colour,
// type, radius, cone) is a GxLight; the light links itself into every zone
// it lights through one corpus light per zone, which that zone keeps in its
// light buckets and owns. Directional, ball, frustum and spot lights are
// linked one portal deep; ball, frustum and spot lights that never crossed
// a portal also reach into the zone behind a portal within their radius.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "hms/HmsPocEmitter.h"

class CHmsCorpusLight;
class CPlugBitmap;
class GxLight;

class CHmsLight : public CHmsPocEmitter
{
    MW_DECLARE_CLASS(CHmsLight, 0x0600C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CHmsPocEmitter, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_UpdateType = ClassId,
        Member_MainGxLight = ClassId + 1,
        Member_ProjectorBitmap = ClassId + 2,
        Member_CorpusLights = ClassId + 3,
    };

    CHmsLight();
    ~CHmsLight() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Moves every corpus light with the one of the light's own zone.
    void SetLocation(const GmIso4& location) override;
    // Drops every link, then links into the zone and one portal deep.
    void SetZoneAndLocation(CHmsZone* zone, const GmIso4& location) override;
    // Re-places the light after a change of its zone's portals.
    void Update() override;
    void SwitchOn() override;
    void SwitchOff() override;
    void UpdatePortalCrossing() override;

    // As SetLocation with the corpus light of that zone; nothing without one.
    void SetLocationInZone(const GmIso4& location, CHmsZone* zone);
    // The corpus light's location in that zone, else the light's own.
    const GmIso4& GetLocationInZone(CHmsZone* zone) const;

    GxLight* GetGxLight() const { return m_GxLight; }
    void SetGxLight(GxLight* light);
    CPlugBitmap* GetProjectorBitmap() const { return m_ProjectorBitmap; }
    void SetProjectorBitmap(CPlugBitmap* bitmap);
    u32 GetUpdateType() const { return m_UpdateType; }
    void SetUpdateType(u32 value) { m_UpdateType = value; }
    // The description's type; ambient (0) without one.
    u32 GetLightType() const;
    u32 GetUpdateTick() const { return m_UpdateTick; }

    // Not counted: the scene object owning the light.
    CMwNod* GetOwner() const { return m_Owner; }
    void SetOwner(CMwNod* owner) { m_Owner = owner; }

    // The light's links; the zones own them.
    const CFastBuffer<CHmsCorpusLight*>& GetCorpusLights() const { return m_CorpusLights; }
    void AddCorpusLight(CHmsCorpusLight* corpusLight);
    // The last entry takes the removed one's place.
    void RemoveCorpusLightFromList(CHmsCorpusLight* corpusLight);
    CHmsCorpusLight* FindCorpusLight(const CHmsZone* zone) const;

private:
    // Every corpus light leaves its zone and is deleted.
    void RemoveAllCorpusLights();
    void LinkThroughPortals(CHmsZone* zone, const GmIso4& location);
    // C := location, every other corpus light D := D * C_old^-1 * location.
    void MoveCorpusLights(CHmsCorpusLight* moved, const GmIso4& location);

    CFastBuffer<CHmsCorpusLight*> m_CorpusLights;
    CMwNod* m_Owner = nullptr;
    u32 m_UpdateType = 1;
    // Counted, through MwStoreRef: reflection reads the slots.
    GxLight* m_GxLight = nullptr;
    u32 m_UpdateTick = 0;
    CPlugBitmap* m_ProjectorBitmap = nullptr;
};
