// CAudioPort: the audio engine's one output port. Least form: a node that
// knows the window it was made for; the audio module completes it in place.
#pragma once

#include "foundation/nod/MwNod.h"

class CSystemWindow;

class CAudioPort : public CMwNod
{
public:
    explicit CAudioPort(CSystemWindow* window);
    ~CAudioPort() override;

    CSystemWindow* GetWindow() const { return m_Window; }

private:
    CSystemWindow* m_Window; // not counted
};
