/*
 * Holds only the base bookkeeping: Start and Stop set the active flag to 1 and 0, and Attach
 * accepts any control.
 */
#include "control/ControlEffect.h"

MW_REGISTER_ABSTRACT(CControlEffect, CMwNod)

CControlEffect::CControlEffect() = default;

CControlEffect::~CControlEffect() = default;

void CControlEffect::Start()
{
    m_Active = 1;
}

void CControlEffect::Update() {}

void CControlEffect::Stop()
{
    m_Active = 0;
}

bool CControlEffect::Attach(CControl* control)
{
    m_Control = control;
    return true;
}
