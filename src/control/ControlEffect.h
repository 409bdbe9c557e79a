// CControlEffect: a behaviour that runs on one control while it has focus.
// The control starts it when it gains focus, updates it every frame of the
// focus and stops it when the focus goes (when it is active).
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CControl;

class CControlEffect : public CMwNod
{
    MW_DECLARE_CLASS(CControlEffect, 0x07005000)
public:
    CControlEffect();
    ~CControlEffect() override;

    // Active on.
    virtual void Start();
    // The per-frame step; nothing here.
    virtual void Update();
    // Active off.
    virtual void Stop();
    // Remembers the control (not counted); true. A subclass may refuse a
    // control by answering false (it then stays unattached).
    virtual bool Attach(CControl* control);

    bool IsActive() const { return m_Active != 0; }
    CControl* GetControl() const { return m_Control; }

protected:
    CControl* m_Control = nullptr; // weak
    u32 m_Active = 0;
};
