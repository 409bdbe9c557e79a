// CSceneObjectLink: a placement of a scene object relative to a mobil. Least
// form, kept until the scene objects' own work completes it in place: the
// mobil and the attached object (neither counted), the relative location and
// the switch of its per-frame placement.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"

class CSceneObject;

class CSceneObjectLink : public CMwNod
{
    MW_DECLARE_CLASS(CSceneObjectLink, 0x0A014000)
public:
    CSceneObjectLink();
    ~CSceneObjectLink() override;

    // Links the object to the mobil: the object records the link.
    void Attach(CSceneObject* mobil, CSceneObject* object);
    // Called by the object when it drops the link or dies.
    void ForgetObject(CSceneObject* object);

    CSceneObject* GetMobil() const { return m_Mobil; }
    CSceneObject* GetObject() const { return m_Object; }
    void SwitchOn() { m_IsOn = true; }
    void SwitchOff() { m_IsOn = false; }
    bool IsOn() const { return m_IsOn; }
    void SetRelativeLocation(const GmIso4& location) { m_RelativeLocation = location; }
    const GmIso4& GetRelativeLocation() const { return m_RelativeLocation; }

private:
    CSceneObject* m_Mobil = nullptr;
    CSceneObject* m_Object = nullptr;
    GmIso4 m_RelativeLocation;
    bool m_IsOn = false;
};
