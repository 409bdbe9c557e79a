// CAudioPort: the audio engine's one output port. Least form: a registered
// node (made only by the audio engine, so without factory) that knows the
// window it was made for; the audio module completes it in place.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CSystemWindow;

class CAudioPort : public CMwNod
{
    MW_DECLARE_CLASS(CAudioPort, 0x10001000)
public:
    explicit CAudioPort(CSystemWindow* window);
    ~CAudioPort() override;

    CSystemWindow* GetWindow() const { return m_Window; }

private:
    CSystemWindow* m_Window; // not counted
};
