#include "scene/SceneObjectLink.h"

#include "scene/SceneObject.h"

MW_REGISTER_CLASS(CSceneObjectLink, CMwNod)

CSceneObjectLink::CSceneObjectLink()
{
    m_RelativeLocation.SetIdentity();
}

CSceneObjectLink::~CSceneObjectLink()
{
    if (CSceneObject* object = m_Object)
    {
        m_Object = nullptr;
        object->ForgetLink(this);
    }
}

void CSceneObjectLink::Attach(CSceneObject* mobil, CSceneObject* object)
{
    m_Mobil = mobil;
    m_Object = object;
    if (object)
        object->AddLink(this);
}

void CSceneObjectLink::ForgetObject(CSceneObject* object)
{
    if (m_Object == object)
        m_Object = nullptr;
}
