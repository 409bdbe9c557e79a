/*
 * Registers the carousel list's layer, whose layout step does nothing.
 */
#include "regatta/ControlLayer3DList.h"

MW_REGISTER_CLASS(CControlLayer3DList, CControlLayerCommon)

CControlLayer3DList::CControlLayer3DList() = default;

CControlLayer3DList::~CControlLayer3DList() = default;

void CControlLayer3DList::DoLayout(bool) {}
