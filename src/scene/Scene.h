// CScene: holds the objects placed in a scene. Least form, kept until the
// scenes' own work completes it in place: the objects (counted, in order of
// addition), taken in by the sectors and let go by Detach.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CSceneObject;
class CSceneSector;

class CScene : public CMwNod
{
    MW_DECLARE_CLASS(CScene, 0x0A001000)
public:
    CScene();
    // Lets every object go (out of its zone) before the sectors die.
    ~CScene() override;

    // Takes the object in (counted) when it is not already in.
    void AddObject(CSceneObject* object);
    // Takes the object out of its zone, clears its scene and drops it.
    void DetachObject(CSceneObject* object);
    u32 GetObjectCount() const { return m_Objects.GetCount(); }
    CSceneObject* GetObject(u32 index) const { return m_Objects[index].Get(); }
    bool HasObject(const CSceneObject* object) const;

protected:
    void DetachAllObjects();

private:
    CFastBuffer<CMwNodRef<CSceneObject>> m_Objects;
};
