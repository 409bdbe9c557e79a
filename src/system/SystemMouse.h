// CSystemMouse: the state of the mouse as the window's messages give it.
// The window mouse is written by the window procedure; the game mouse copies
// it once a frame and computes the motion since the previous frame and the
// buttons released since then.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/param/MwMemberInfo.h"
#include "system/NodSystem.h"

class CSystemWindow;

class CSystemMouse : public CNodSystem
{
    MW_DECLARE_CLASS(CSystemMouse, 0x0B001000)
    MW_DECLARE_MEMBERS();

public:
    // Bits of the button and pressed words.
    enum : u32
    {
        Button_Left = 1,
        Button_Middle = 2,
        Button_Right = 4,
    };

    CSystemMouse();
    ~CSystemMouse() override;

    // The source mouse is the source window's; without one nothing happens.
    // Deltas and wheel from it, then CopyState; its pressed word is cleared.
    void Update() override;
    // Copies the first word, the coordinates, the button and pressed words;
    // released = buttons held here and no longer there.
    void CopyState(CSystemMouse* source);
    // Buttons, pressed values and wheel to 0; the coordinates are kept.
    void Reset();

    CSystemWindow* GetSourceWindow() const { return m_SourceWindow; }
    void SetSourceWindow(CSystemWindow* window) { m_SourceWindow = window; }

    u32 m_FirstWord; // copied from the source, written by nothing
    f32 m_DeltaX;
    f32 m_DeltaY;
    f32 m_CoordX; // 0 at the left, 1 at the right of the client area
    f32 m_CoordY; // 0 at the bottom, 1 at the top
    f32 m_DeltaWheel;
    f32 m_TotalWheel;
    u32 m_Buttons;
    u32 m_Unused;
    u32 m_Pressed;
    u32 m_IsDownLeft;
    u32 m_IsDownMiddle;
    u32 m_IsDownRight;
    u32 m_ReleasedLeft; // the bit value of the button when released since the last update
    u32 m_ReleasedMiddle;
    u32 m_ReleasedRight;
    u32 m_PressedLeft;
    u32 m_PressedMiddle;
    u32 m_PressedRight;

private:
    CSystemWindow* m_SourceWindow; // not owned
};

// Window procedure entry point: the cursor at (x, y) (the signed halves of
// the message) in an area of width x height (the client area, or the whole
// window in full screen, as the caller measures it). An area without width
// or height leaves the coordinates as they are.
void SystemMouseOnMove(CSystemMouse* windowMouse, s32 x, s32 y, u32 width, u32 height);
