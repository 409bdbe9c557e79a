#include "control/Control.h"

MW_REGISTER_ABSTRACT(CControl, CSceneToy)

CControl::CControl() = default;

CControl::~CControl() = default;

void CControl::OnMouseEnter(CScenePickEvent*) {}
void CControl::OnMouseLeave(CScenePickEvent*) {}
void CControl::OnSelect(CScenePickEvent*) {}
void CControl::OnUnselect(CScenePickEvent*) {}
void CControl::OnPress(CScenePickEvent*) {}
void CControl::OnDrag(CScenePickEvent*) {}
void CControl::OnRelease(CScenePickEvent*) {}
