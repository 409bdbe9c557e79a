// CSceneObject: the base of everything that can be placed in a scene: the
// scene it is in (not counted: the scene holds the object), its identifier,
// its motion (counted), the link driving it and the object links that hold
// it (not counted: each link's mobil holds the link). Scenes and sectors
// place, move and remove any object through its twelve virtual operations
// without knowing its class; a bare object has no place of its own.
//
// Member and chunk enumeration, kept by every subclass: index 0 is CMwNod's,
// then each ancestor's ids in order, then the class's own.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"

class CMotion;
class CScene;
class CSceneObjectLink;
class CSceneSector;

class CSceneObject : public CMwNod
{
    MW_DECLARE_CLASS(CSceneObject, 0x0A005000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_ReadWrite},
                  {ClassId + 4, MwChunk_ReadWrite})
public:
    static constexpr u32 MemberScene = ClassId;
    static constexpr u32 MemberSetLocation = ClassId + 1;
    static constexpr u32 MemberMotion = ClassId + 2;

    CSceneObject();
    // Releases the motion, then has the mobil of every holding link drop its
    // links to this object.
    ~CSceneObject() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // The motion is given this object as its owner and reinstalls its commands.
    void OnLoaded() override;

    // ---- The placement operations (slot order) ----
    // The sector whose zone holds the object; none here.
    virtual CSceneSector* GetSector() const { return nullptr; }
    // The object's location in the sector's zone (its own sector's with
    // none); null when it is not there. Points into the object.
    virtual const GmIso4* GetLocation(CSceneSector* sector = nullptr);
    // Places the object at the position facing the target where its class
    // can; here nothing changes. Answers GetLocation(none).
    virtual const GmIso4* SetPositionAndTarget(const GmVec3& position, const GmVec3& target);
    // Moves the object to a location of the sector (its current one with none).
    virtual void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr);
    virtual void SetVelocity(const GmVec3& velocity);
    // Writes the object's bounding box; nothing here.
    virtual void GetBBox(GmBox& out);
    // The scene's last step of adding the object and first of removing it.
    virtual void OnAddedToScene();
    // Clears the scene.
    virtual void OnRemovedFromScene();
    // Takes the object out of its scene (it may lose its last reference).
    virtual void Detach();
    // The sector tells the object it was put in or taken from it.
    virtual void SetSector(CSceneSector* sector);
    virtual void ClearSector(CSceneSector* sector);
    // Attaches a motion: a player or a list as it is, any other node through
    // the motion builder. With combine the new motion joins the current one
    // in a list (old then new); otherwise it replaces it.
    virtual void AddMotion(CMwNod* motion, bool combine);

    // ---- Holding links (called by the object links) ----
    // Appends the link unless listed.
    void AddHoldingLink(CSceneObjectLink* link);
    // Removes the link (order kept; the active link cleared when it is that
    // one). Left without links, an object in a scene is detached and one in
    // no scene is collected when nothing else holds it; an object whose
    // release is under way (count 0, dependants left) is left to that
    // release. The object is held until the removal is over.
    void RemoveHoldingLink(CSceneObjectLink* link);
    u32 GetHoldingLinkCount() const { return m_HoldingLinks.GetCount(); }
    CSceneObjectLink* GetHoldingLink(u32 index) const { return m_HoldingLinks[index]; }
    CSceneObjectLink* GetActiveLink() const { return m_ActiveLink; }
    void SetActiveLink(CSceneObjectLink* link) { m_ActiveLink = link; }

    CMotion* GetMotion() const { return m_Motion.Get(); }
    CScene* GetScene() const { return m_Scene; }
    // Set by the scene when it takes the object in or lets it go.
    void SetScene(CScene* scene) { m_Scene = scene; }

    // ---- Older forms still used by the cameras and the game ----
    // The link forgets the object, then RemoveHoldingLink.
    void RemoveLink(CSceneObjectLink* link);
    u32 GetLinkCount() const { return GetHoldingLinkCount(); }
    CSceneObjectLink* GetLink(u32 index) const { return GetHoldingLink(index); }
    // Detaches the object from every mobil it is linked to (with the flag,
    // those mobils leave their scenes too), then from its own scene.
    void DetachAll(bool withMobils);

private:
    bool EraseHoldingLink(CSceneObjectLink* link);
    // Writing the member SetLocation: moves to the target object's place.
    void MoveToObject(CSceneObject* target);

    CScene* m_Scene = nullptr;
    MwId m_Id;
    CMwNodRef<CMotion> m_Motion;
    CSceneObjectLink* m_ActiveLink = nullptr;
    CFastBuffer<CSceneObjectLink*> m_HoldingLinks;
};
