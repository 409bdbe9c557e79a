/*
 * Registers CMotion as abstract; its two out-of-line virtuals collect no skeletons and ignore
 * camera renders.
 */
#include "anim/Motion.h"

MW_REGISTER_ABSTRACT(CMotion, CMwNod)

void CMotion::CollectSkels(CFastBuffer<CMwNod*>&) {}

void CMotion::OnCameraRender(CHmsCamera*, bool*) {}
