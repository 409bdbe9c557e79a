// CSceneObject: the base of everything that can be placed in a scene. Least
// form, kept until the scene objects' own work completes it in place: the
// identifier (and its chunk), the scene and sector the object is in (not
// counted: the scene holds the object while it is in it), the links that
// attach the object to mobils, and the placement operations that scenes and
// sectors call without knowing the object's class.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"

class CScene;
class CSceneObjectLink;
class CSceneSector;

class CSceneObject : public CMwNod
{
    MW_DECLARE_CLASS(CSceneObject, 0x0A005000)
    MW_CHUNK_LIST(CMwNod, {ClassId + 1, MwChunk_ReadWrite})
public:
    CSceneObject();
    ~CSceneObject() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    // Chunk ClassId + 1: the identifier in its archive form.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Places the object at the location in the sector's zone (the sector has
    // already taken it into its scene).
    virtual void PlaceInSector(CSceneSector* sector, const GmIso4& location);
    // Takes the object out of its sector's zone.
    virtual void LeaveSector();
    // The sector the object is placed in, or null.
    virtual CSceneSector* GetSector() const { return m_Sector; }

    // Asks the object's scene to let it go; nothing when it is in no scene.
    void Detach();
    // Detaches the object from every mobil it is linked to (with the flag,
    // those mobils leave their scenes too), then from its own scene.
    void DetachAll(bool withMobils);
    // Records a link that attaches this object (not counted: the link's
    // owner holds it).
    void AddLink(CSceneObjectLink* link);
    // Forgets the link; with no link left the object leaves its scene.
    void RemoveLink(CSceneObjectLink* link);
    // Forgets a link that is going away, without leaving the scene.
    void ForgetLink(CSceneObjectLink* link);
    u32 GetLinkCount() const { return m_Links.GetCount(); }
    CSceneObjectLink* GetLink(u32 index) const { return m_Links[index]; }

    CScene* GetScene() const { return m_Scene; }
    // Set by the scene when it takes the object in or lets it go.
    void SetScene(CScene* scene) { m_Scene = scene; }

protected:
    CSceneSector* m_Sector = nullptr;

private:
    bool EraseLink(CSceneObjectLink* link);

    MwId m_Id;
    CScene* m_Scene = nullptr;
    CFastBuffer<CSceneObjectLink*> m_Links;
};
