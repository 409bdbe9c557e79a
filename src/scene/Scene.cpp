#include "scene/Scene.h"

#include "scene/SceneObject.h"

#include <utility>

MW_REGISTER_ABSTRACT(CScene, CMwNod)

CScene::CScene() = default;

CScene::~CScene()
{
    DetachAllObjects();
}

void CScene::DetachAllObjects()
{
    while (m_Objects.GetCount() > 0)
        DetachObject(m_Objects[m_Objects.GetCount() - 1].Get());
}

bool CScene::HasObject(const CSceneObject* object) const
{
    for (const CMwNodRef<CSceneObject>& known : m_Objects)
        if (known.Get() == object)
            return true;
    return false;
}

void CScene::AddObject(CSceneObject* object)
{
    if (!object || HasObject(object))
        return;
    m_Objects.Add(CMwNodRef<CSceneObject>(object));
    object->SetScene(this);
}

void CScene::DetachObject(CSceneObject* object)
{
    const u32 count = m_Objects.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (m_Objects[i].Get() != object)
            continue;
        CMwNodRef<CSceneObject> held = std::move(m_Objects[i]);
        if (i + 1 < count)
            m_Objects[i] = std::move(m_Objects[count - 1]);
        m_Objects.RemoveLast();
        object->LeaveSector();
        object->SetScene(nullptr);
        return; // held goes last: the object may die here
    }
}
