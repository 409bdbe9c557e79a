// CHmsZone: one space of the managed scene (a room, the open sea, a 2D
// overlay). Everything placed in it is kept in lists sorted by kind so that
// the frame pass, the collision manager and the rigid-body zone walk exactly
// the kinds they need:
//   - corpuses (placements of items) in eight buckets by the item's
//     category (EHmsCorpusCategory);
//   - corpus lights in six buckets by light type (0 ambient, 1 directional,
//     2 point, 3 ball, 4 frustum, 5 spot);
//   - field corpuses (the force fields acting in the zone) and fog planes;
//   - the fog settings, the mirror plane, the environment reverb and the
//     sounds playing in the zone with the effects given to each.
// The zone owns its corpuses, corpus lights, field corpuses and fog planes.
// Buckets change only by the bucket buffer's three exchange steps (insert
// from the end, remove towards the end, move in place), so the order inside
// a bucket is the outcome of those exchanges.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBucketBuffer.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "hms/HmsStaticTree.h"

#include <functional>
#include <memory>
#include <vector>

class CHmsCollisionZone;
class CHmsCorpus;
class CHmsCorpusLight;
class CHmsFieldCorpus;
class CHmsFogPlane;
class CHmsForceField;
class CHmsItem;
class CHmsLight;
class CHmsPortal;
class CPlugAudioFx;
class CPlugAudioFxReverb;
class CPlugSound;
class CPlugTree;
class GxLightPoint;

enum EHmsFogFormula : u32
{
    EHmsFogFormula_None = 0,
    EHmsFogFormula_Exp = 1,
    EHmsFogFormula_Exp2 = 2,
    EHmsFogFormula_Linear = 3,
};

// An object the renderer keeps in one of a zone's caches; the zone never
// reads it.
class CHmsZoneCacheObject
{
public:
    virtual ~CHmsZoneCacheObject() = default;
};

class CHmsZone : public CMwNod
{
    MW_DECLARE_CLASS(CHmsZone, 0x06004000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 0x1, MwChunk_Read},
                  {ClassId + 0x2, MwChunk_ReadWrite}, {ClassId + 0x3, MwChunk_ReadWrite},
                  {ClassId + 0x4, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_IsVisible = ClassId,
        Member_Corpuss = ClassId + 0x1,
        Member_EnvironmentReverb = ClassId + 0x2,
        Member_FogByVertex = ClassId + 0x3,
        Member_FogRGB = ClassId + 0x4,
        Member_FogFormula = ClassId + 0x5,
        Member_FogLinearStart = ClassId + 0x6,
        Member_FogLinearEnd = ClassId + 0x7,
        Member_FogLinearDensity = ClassId + 0x8,
        Member_FogPlanes = ClassId + 0x9,
        Member_MRIsForced = ClassId + 0xA,
        Member_MRPoint = ClassId + 0xB,
        Member_MRNormal = ClassId + 0xC,
    };
    enum : u32
    {
        LightBucketCount = 6,
        CorpusRoomAtStart = 50,
        LightRoomAtStart = 10,
        FogWord_ByVertex = 0x1,
        FogWord_FormulaShift = 1,
        FogWord_FormulaMask = 0x6,
        FogWord_Default = 4, // Exp2, no vertex fog
        FogChunkVersion = 10,
        // The renderer's caches: two lists of nodes the viewport empties
        // each frame, three lists it manages itself, and two lists whose
        // objects the zone deletes when it dies.
        RendererListCount = 3,
        RendererObjectCacheCount = 2,
    };

    // A ball light as the flare pass reads it.
    struct SLight
    {
        const GxLightPoint* m_Light = nullptr;
        GmIso4 m_Location = GmIso4Identity; // in the zone
    };

    CHmsZone();
    ~CHmsZone() override;

    // ---- CMwNod ----
    void OnDependencyReleased(CMwNod* nod) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override;

    // ---- Overridable operations ----
    // A new corpus of the item at the location, filed by AddCorpus.
    virtual void AddItem(CHmsItem* item, const GmIso4& location);
    // Out of its bucket and its item's list, then deleted.
    virtual void RemoveCorpus(CHmsCorpus* corpus);
    virtual void OnCollisionGroupChanging(CHmsCorpus* corpus);
    virtual void OnCollisionGroupChanged(CHmsCorpus* corpus);
    virtual void OnContactInterestChanging(CHmsCorpus* corpus);
    virtual void OnContactInterestChanged(CHmsCorpus* corpus);
    // After the corpus's item turned its zombie flag on or off.
    virtual void OnZombieChanged(CHmsCorpus* corpus);
    // Rebuilds the static tree over the corpuses of buckets 0 then 1; the
    // tree is a snapshot until the next build.
    virtual void BuildStaticTree();
    // Out of the light buckets and deleted (the light's own list is left).
    virtual void RemoveCorpusLight(CHmsCorpusLight* corpusLight);
    // Out of its bucket and deleted; the item has already dropped it.
    virtual void DeleteCorpus(CHmsCorpus* corpus);
    // The collision record of the zone; none in the base zone.
    virtual CHmsCollisionZone* GetCollisionZone();
    // Into the bucket of its item's category; its Zone := this zone.
    virtual void AddCorpus(CHmsCorpus* corpus);

    // ---- Corpuses ----
    void RemoveItem(CHmsItem* item);
    // Moves a corpus of this zone to the bucket of the category (in place).
    void MoveCorpusToCategory(CHmsCorpus* corpus, u32 category);
    CFastBucketBuffer<CHmsCorpus*>& GetCorpusBuckets() { return m_Corpuss; }
    const CFastBucketBuffer<CHmsCorpus*>& GetCorpusBuckets() const { return m_Corpuss; }
    // Bucket of a corpus of this zone, or -1.
    s32 FindCorpusBucket(const CHmsCorpus* corpus) const;

    // ---- Lights ----
    void AddLight(CHmsLight* light, const GmIso4& location);
    void RemoveLight(CHmsLight* light);
    void DeleteCorpusLight(CHmsCorpusLight* corpusLight);
    CFastBucketBuffer<CHmsCorpusLight*>& GetLightBuckets() { return m_LightBuckets; }
    const CFastBucketBuffer<CHmsCorpusLight*>& GetLightBuckets() const { return m_LightBuckets; }

    // ---- Force fields ----
    CHmsFieldCorpus* AddFieldEmitter(CHmsForceField* field);
    void RemoveFieldCorpus(CHmsFieldCorpus* fieldCorpus);
    const CFastBuffer<CHmsFieldCorpus*>& GetFieldCorpuses() const { return m_FieldCorpuses; }

    // ---- Fog ----
    const CFastBuffer<CHmsFogPlane*>& GetFogPlanes() const { return m_FogPlanes; }
    // Appends an owned fog plane.
    void AddFogPlane(CHmsFogPlane* fogPlane);
    // Deletes fog plane index; the list closes up in order.
    void RemoveFogPlane(u32 index);
    bool GetFogByVertex() const { return (m_FogWord & FogWord_ByVertex) != 0; }
    void SetFogByVertex(bool on);
    u32 GetFogFormula() const { return (m_FogWord & FogWord_FormulaMask) >> FogWord_FormulaShift; }
    // Nothing when unchanged; switching to Linear clamps End into [0, 1],
    // then Start to min(start, end), and to 0 unless positive.
    void SetFogFormula(u32 formula);
    u32 GetFogWord() const { return m_FogWord; }
    GmVec3 m_FogRGB{1.0f, 1.0f, 1.0f};
    f32 m_FogLinearStart = 0.0f;
    f32 m_FogLinearEnd = 1.0f;
    f32 m_FogLinearDensity = 1.0f;

    // ---- Mirror plane ----
    u32 m_MirrorRenderIsForced = 0;
    GmVec3 m_MirrorRenderPoint{0.0f, 0.0f, 0.0f};
    const GmVec3& GetMirrorNormal() const { return m_MirrorRenderNormal; }
    // Normalised when its squared length exceeds 1e-10, else (0, 1, 0).
    void SetMirrorNormal(const GmVec3& normal);

    // ---- Sounds, reverb, effects ----
    void AddSound(CPlugSound* sound);
    void RemoveSound(CPlugSound* sound);
    u32 GetSoundCount() const { return m_Sounds.GetCount(); }
    CPlugSound* GetSound(u32 index) const { return m_Sounds[index]; }
    void SetEnvironmentReverb(CPlugAudioFxReverb* reverb);
    CPlugAudioFxReverb* GetEnvironmentReverb() const { return m_EnvironmentReverb; }
    void SetReverbActive(bool active);
    bool IsReverbActive() const { return m_IsReverbActive != 0; }
    void AddAudioFx(CPlugAudioFx* effect);
    void RemoveAudioFx(u32 index);
    u32 GetAudioFxCount() const { return m_AudioFxs.GetCount(); }
    CPlugAudioFx* GetAudioFx(u32 index) const { return m_AudioFxs[index].Get(); }

    // ---- Ticks and slots of later passes ----
    u32 GetStructureTick() const { return m_StructureTick; }
    void SetStructureTick(u32 tick) { m_StructureTick = tick; }
    u32 GetCrossingTick() const { return m_CrossingTick; }
    void SetCrossingTick(u32 tick) { m_CrossingTick = tick; }
    // The item portal-crossing pass: items of the movable buckets that moved
    // since the last pass get, keep in step or lose their second corpus at
    // the passable portals of this zone's portal carriers.
    void UpdatePortalCrossings();
    // Whether the corpus's item is at the portal: its reference point less
    // than 5 units from the portal plane and its position inside the
    // rectangle. inFront: on the normal's side; position: the corpus
    // position in the portal frame. False for an item without a solid tree.
    bool TestPortalCrossing(const CHmsCorpus* corpus, const CHmsPortal* portal, bool& inFront,
                            GmVec3& position) const;
    // The reference point's distance to the portal plane over the length of
    // the tree's half diagonal, at most 1 (0 or 1 for a flat point box).
    f32 GetCrossingFraction(const CHmsCorpus* corpus, const CHmsPortal* portal) const;

    // ---- Static tree ----
    // A record of the location stack of the static-tree walk: a zone-space
    // placement and its index in the location table (-1 until used).
    struct SStaticTreeLocation
    {
        GmIso4 m_Location = GmIso4Identity;
        s32 m_Index = -1;
    };
    const CHmsStaticTree& GetStaticTree() const { return m_StaticTree; }
    CHmsStaticTree& GetStaticTree() { return m_StaticTree; }
    // Appends the nodes of the tree and its descendants (placed by the stack's
    // top record) for the corpus; returns how many it appended.
    u32 WalkStaticTree(CPlugTree* tree, CFastBuffer<SStaticTreeLocation>& stack, CHmsCorpus* corpus);
    // Appends to out the hierarchy over the listed subtrees of the node array:
    // up to three group nodes (below, straddling, above the split at the
    // centre of the box's largest axis), each followed by its split or
    // copied subtrees. Without a given box, the union of the listed boxes.
    void SplitStaticTree(CFastBuffer<CHmsStaticTreeNode>& out, const CFastBuffer<u32>& list, const GmBox& box,
                         bool boxGiven) const;

    // ---- Owner, visibility ----
    // The node that wraps the zone (not counted; it owns the zone).
    CMwNod* GetOwner() const { return m_Owner; }
    void SetOwner(CMwNod* owner) { m_Owner = owner; }
    bool IsVisible() const { return m_IsVisible != 0; }
    void SetVisible(bool visible) { m_IsVisible = visible ? 1u : 0u; }

    // True when the segment from start along segment meets something of the
    // collision group; nothing is met without a collision zone.
    bool CastSegment(u32 group, const GmVec3& start, const GmVec3& segment) const
    {
        return m_CastSegment ? m_CastSegment(group, start, segment) : false;
    }

    // ---- The renderer's caches ----
    // The frustum projectors and the shadows that touch the zone this
    // frame; the viewport empties them.
    std::vector<CMwNod*> m_FrameProjectors;
    std::vector<CMwNod*> m_FrameShadows;
    // Lists the renderer manages itself.
    std::vector<CHmsZoneCacheObject*> m_RendererLists[RendererListCount];
    // Lists whose objects the zone deletes when it dies.
    std::vector<CHmsZoneCacheObject*> m_RendererObjects[RendererObjectCacheCount];
    // The ball lights the flare pass reads.
    std::vector<SLight> m_BallLights;
    std::function<bool(u32 group, const GmVec3& start, const GmVec3& segment)> m_CastSegment;

protected:
    u32 m_IsVisible = 0;
    // Reflected by the rigid-body zone.
    CFastBuffer<CHmsFieldCorpus*> m_FieldCorpuses;

private:
    // The crossing step of a corpus at the portal: enter the far zone, or
    // bring the two corpuses of the item back in step.
    void CrossPortal(CHmsCorpus* corpus, const CHmsPortal* portal, CHmsZone* farZone, const GmVec3& position);
    // The item left the portal on this side: its corpus in the far zone goes.
    void LeavePortal(CHmsCorpus* corpus, CHmsZone* farZone);
    // Out of the corpus buckets (nothing when not there).
    void TakeOutCorpus(CHmsCorpus* corpus);
    void DeleteAllCorpusLights();
    void DeleteAllFieldCorpuses();
    static void ReleaseFogPlane(CHmsFogPlane* fogPlane);
    // Drops the sound's zone-given effects and gives it copies of the zone's.
    void GiveZoneEffects(CPlugSound* sound);
    void ApplyReverb();
    void ApplyReverbToSound(CPlugSound* sound);
    void ArchiveFogChunk(CClassicArchive& ar);
    void ArchiveMirrorChunk(CClassicArchive& ar);

    CMwNod* m_Owner = nullptr;
    u32 m_StructureTick = 0;
    u32 m_CrossingTick = 0;
    CFastBucketBuffer<CHmsCorpus*> m_Corpuss;
    CHmsStaticTree m_StaticTree;
    CFastBucketBuffer<CHmsCorpusLight*> m_LightBuckets;
    CFastBuffer<CHmsFogPlane*> m_FogPlanes; // each holds one reference: the zone owns its fog planes
    u32 m_FogWord = FogWord_Default;
    GmVec3 m_MirrorRenderNormal{0.0f, 1.0f, 0.0f};
    CFastBuffer<CPlugSound*> m_Sounds; // not counted; the zone is a dependant of each
    // Reflected: a plain slot holding one reference.
    CPlugAudioFxReverb* m_EnvironmentReverb = nullptr;
    u32 m_IsReverbActive = 0;
    CExactArray<CMwNodRef<CPlugAudioFx>> m_AudioFxs;
};
