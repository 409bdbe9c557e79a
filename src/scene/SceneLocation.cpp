/*
 * Holds a place and an uncounted sector pointer and nothing else; its bounding box is fixed.
 */
#include "scene/SceneLocation.h"

#include "scene/Scene.h"

MW_REGISTER_CLASS(CSceneLocation, CSceneObject)

struct CSceneLocation::SMwMembers
{
    static inline CMwMemberInfo Location =
        MwMemberValue(EMwType_Iso4, Member_Location, "Location", MW_FIELD(CSceneLocation, m_Location),
                      "Location", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&Location};
};
MW_REGISTER_MEMBERS(CSceneLocation, CSceneLocation::SMwMembers::Table)

CSceneLocation::CSceneLocation()
{
    m_Location.SetIdentity();
}

CSceneLocation::~CSceneLocation() = default;

const GmIso4* CSceneLocation::GetLocation(CSceneSector* sector)
{
    // Asked for a sector other than its own, it gives null, so the place is read only in its own
    // sector or with no sector.
    return !sector || sector == m_Sector ? &m_Location : nullptr;
}

void CSceneLocation::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    // A null sector keeps the current one.
    if (sector)
        m_Sector = sector;
    m_Location = location;
}

void CSceneLocation::GetBBox(GmBox& out)
{
    out.m_Center = GmVec3{0.f, 0.f, 0.f};
    out.m_HalfSize = GmVec3{1.f, 1.f, 1.f};
}

void CSceneLocation::Detach()
{
    if (CScene* scene = GetScene())
        scene->DetachObject(this);
}
