// CVisionVisualSlot: a slot of the viewport's visual list noted by the buffer
// code. Made with a visual, it takes the current count of the viewport's
// visuals as its slot; when destroyed while that slot is still inside the
// list, it writes the slot number back into the buffer record of the visual
// now at that slot.
#pragma once

#include "foundation/base/MwTypes.h"

class CMwNod;
class CVisionViewportDx8;

class CVisionVisualSlot
{
public:
    CVisionVisualSlot(CVisionViewportDx8* viewport, CMwNod* visual);
    CVisionVisualSlot(const CVisionVisualSlot&) = delete;
    CVisionVisualSlot& operator=(const CVisionVisualSlot&) = delete;
    ~CVisionVisualSlot();

    u32 GetSlot() const { return m_Slot; }
    CMwNod* GetVisual() const { return m_Visual; }

private:
    CVisionViewportDx8* m_Viewport;
    CMwNod* m_Visual;
    u32 m_Slot;
};
