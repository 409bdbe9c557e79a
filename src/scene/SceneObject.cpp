#include "scene/SceneObject.h"

#include "foundation/base/ClassicArchive.h"
#include "scene/Scene.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CSceneObject, CMwNod)

CSceneObject::CSceneObject() = default;

CSceneObject::~CSceneObject()
{
    for (CSceneObjectLink* link : m_Links)
        link->ForgetObject(this);
}

u32 CSceneObject::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId + 1)
        return CMwNod::ArchiveChunk(ar, chunkId);
    m_Id.Archive(ar);
    return 0;
}

void CSceneObject::PlaceInSector(CSceneSector* sector, const GmIso4&)
{
    m_Sector = sector;
}

void CSceneObject::LeaveSector()
{
    m_Sector = nullptr;
}

void CSceneObject::Detach()
{
    if (m_Scene)
        m_Scene->DetachObject(this);
}

void CSceneObject::DetachAll(bool withMobils)
{
    CMwNodRef<CSceneObject> keep(this); // the scene may hold the last reference
    while (m_Links.GetCount() > 0)
    {
        CSceneObjectLink* link = m_Links[m_Links.GetCount() - 1];
        m_Links.RemoveLast();
        CSceneObject* mobil = link->GetMobil();
        link->ForgetObject(this);
        if (withMobils && mobil)
            mobil->Detach();
    }
    Detach();
}

void CSceneObject::AddLink(CSceneObjectLink* link)
{
    for (CSceneObjectLink* known : m_Links)
        if (known == link)
            return;
    m_Links.Add(link);
}

bool CSceneObject::EraseLink(CSceneObjectLink* link)
{
    const u32 count = m_Links.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (m_Links[i] != link)
            continue;
        m_Links[i] = m_Links[count - 1];
        m_Links.RemoveLast();
        return true;
    }
    return false;
}

void CSceneObject::RemoveLink(CSceneObjectLink* link)
{
    if (!EraseLink(link))
        return;
    link->ForgetObject(this);
    if (m_Links.GetCount() == 0)
        Detach();
}

void CSceneObject::ForgetLink(CSceneObjectLink* link)
{
    EraseLink(link);
}
