// CSceneObjectLink: carries one scene object (a point of contact, a light,
// another mobil) along with a mobil. While switched on, every frame in which
// the mobil has moved (or the link is dirty, or it follows a named node of
// the mobil's tree) the object is placed at the mobil's location composed
// with a fixed relative location. The mobil owns its links (its Links list)
// and the link knows it by a plain pointer; the link is one of its object's
// holding links and depends on the object (and on the tree node it follows)
// without holding it. At most one link of an object, its active link, is on.
//
// A link without an object (one read with a null object, or one whose object
// went away) stays idle: switching it on and updating it do nothing.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

class CPlugTree;
class CSceneMobil;
class CSceneObject;

class CSceneObjectLink : public CMwNod
{
    MW_DECLARE_CLASS(CSceneObjectLink, 0x0A014000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_UseOnlyMobilTreePosition = ClassId,
        Member_RelativeLocation = ClassId + 1,
        Member_Object = ClassId + 2,
        Member_Mobil = ClassId + 3,
        Member_SwitchOn = ClassId + 4,
        Member_SwitchOff = ClassId + 5,
    };

    CSceneObjectLink();
    // Stops depending on the tree, switches off, and the object loses the
    // link (which detaches an object left without links from its scene).
    ~CSceneObjectLink() override;

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Overridable operations ----
    virtual void SetMobil(CSceneMobil* mobil);
    virtual void SetRelativeLocation(const GmIso4& location);
    // Follows that node of the mobil's tree (the link depends on it and
    // remembers its identifier).
    virtual void SetTree(CPlugTree* tree);
    // None without a remembered identifier. The stored node while it still
    // hangs below the mobil's tree; otherwise the node of that identifier,
    // looked up again in the mobil's tree and stored (possibly none).
    virtual CPlugTree* GetTree();
    // The fast call of per-frame buffer 30 while switched on.
    virtual void Update();
    // Switches the object's other active link off, becomes the active link
    // (on and dirty) and installs its update command.
    virtual void SwitchOn();
    // No longer the object's active link; off and dirty; the update command
    // uninstalled and dropped.
    virtual void SwitchOff();
    // The object moved there (in its own sector), then dirty.
    virtual void ApplyLocation(const GmIso4& location);
    // The node the link holds as it is (GetTree answers none for an unnamed
    // node); the mobil's tree-light pass compares by it.
    CPlugTree* GetStoredTree() const { return m_Tree; }
    // The mobil's location in the object's zone (the mobil's corpus there; a
    // mobil placed elsewhere pulls the object into the sector of its first
    // corpus), at the followed tree node when there is one, and the
    // velocity of that corpus's rigid body (zero without body).
    virtual void ComputeMobilLocation(GmIso4& location, GmVec3& velocity);

    // The link joins the object's holding links and depends on it; the old
    // object (if any) loses both.
    void SetObject(CSceneObject* object);
    // SetMobil, then SetObject (what the mobil's AttachObject does).
    void Attach(CSceneMobil* mobil, CSceneObject* object);
    // Called by the object when it drops the link or dies: when it is the
    // link's object, the link no longer depends on it and has no object.
    void ForgetObject(CSceneObject* object);
    CSceneObject* GetObject() const { return m_Object; }
    CSceneMobil* GetMobil() const { return m_Mobil; }
    const GmIso4& GetRelativeLocation() const { return m_RelativeLocation; }
    bool IsOn() const { return m_IsOn != 0; }
    bool IsDirty() const { return m_Dirty != 0; }
    void SetDirty() { m_Dirty = 1; }
    const MwId& GetTreeId() const { return m_TreeId; }
    bool HasUpdateCmd() const { return static_cast<bool>(m_UpdateCmd); }

    // Take only the translation of the mobil's corpus, with an identity
    // rotation (no member).
    u32 m_UseOnlyMobilPosition = 0;
    // Take only the position of the followed tree node.
    u32 m_UseOnlyMobilTreePosition = 0;

protected:
    // Whether the link can place its object (a blend also needs its links).
    virtual bool CanRun() const { return m_Object != nullptr; }
    // Called by GetTree when the node was looked up again by its identifier
    // and found; nothing here.
    virtual void OnTreeFoundAgain(CPlugTree* tree);
    // The first steps of an update: false (nothing to place) when the link
    // cannot run, its mobil is in no scene, or the mobil has not moved since
    // the last update while the link is clean and follows no tree node. The
    // last update tick becomes the scheduler's tick.
    bool BeginUpdate();
    // Carries a mobil location on to the linked tree node, when there is one.
    void ApplyTreeLocation(GmIso4& location);
    // Turns the mobil's location into the object's during an update: here
    // the relative location is applied.
    virtual void PlaceFromMobil(GmIso4& location);
    // The object's current location in its own sector, or null.
    static const GmIso4* CurrentLocationOf(CSceneObject* object);

    u32 m_IsOn = 0;
    CSceneObject* m_Object = nullptr; // not counted: the link is its dependant
    CSceneMobil* m_Mobil = nullptr;   // not counted: the mobil holds the link
    GmIso4 m_RelativeLocation;
    u32 m_Dirty = 0;
    u32 m_LastUpdateTick = 0;

private:
    // Reads the object, the relative location and the on-state of a chunk.
    void ArchiveBody(CClassicArchive& ar, bool asInstance);

    CPlugTree* m_Tree = nullptr; // not counted: the link is its dependant
    MwId m_TreeId;
    CMwNodRef<CMwCmdFastCall> m_UpdateCmd;
};
