// CControl: the base of the user-interface controls, a scene toy. Least form,
// kept until the controls' own work completes it in place: the class record
// and the mouse operations, which do nothing here.
#pragma once

#include "scene/SceneToy.h"

class CControl : public CSceneToy
{
    MW_DECLARE_CLASS(CControl, 0x07001000)
public:
    CControl();
    ~CControl() override;

    void OnMouseEnter(CScenePickEvent* event) override;
    void OnMouseLeave(CScenePickEvent* event) override;
    void OnSelect(CScenePickEvent* event) override;
    void OnUnselect(CScenePickEvent* event) override;
    void OnPress(CScenePickEvent* event) override;
    void OnDrag(CScenePickEvent* event) override;
    void OnRelease(CScenePickEvent* event) override;
};
