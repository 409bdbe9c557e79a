/*
 * Tracks the mouse in two copies: a window mouse that SystemMouseOnMove writes from window
 * messages, and a game mouse whose Update pulls from the window's source mouse. Update derives the
 * coordinate motion, the wheel delta and running total, and the buttons released since the
 * previous update. It also clears the source's wheel delta and pressed word, so each is reported
 * only once. CopyState alone clears neither. The members are registered as read-only fields, with
 * the coordinates ranged 0..1.
 */
#include "system/SystemMouse.h"

#include "foundation/param/MwParam.h"
#include "system/SystemWindow.h"

MW_REGISTER_CLASS(CSystemMouse, CNodSystem)

struct CSystemMouse::SMwMembers
{
    using C = CSystemMouse;
    static constexpr u32 Read = MwAccess_Read;
    static inline CMwMemberInfoRealRange CoordX = MwMemberRealRange(
        0x0B001000, "CoordX", MW_FIELD(C, m_CoordX), "CoordX", Read, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfoRealRange CoordY = MwMemberRealRange(
        0x0B001001, "CoordY", MW_FIELD(C, m_CoordY), "CoordY", Read, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo IsDownLeft =
        MwMemberValue(EMwType_Bool, 0x0B001002, "IsDownLeft", MW_FIELD(C, m_IsDownLeft), "Left", Read);
    static inline CMwMemberInfo IsDownMiddle =
        MwMemberValue(EMwType_Bool, 0x0B001003, "IsDownMiddle", MW_FIELD(C, m_IsDownMiddle), "Middle", Read);
    static inline CMwMemberInfo IsDownRight =
        MwMemberValue(EMwType_Bool, 0x0B001004, "IsDownRight", MW_FIELD(C, m_IsDownRight), "Right", Read);
    static inline CMwMemberInfo DeltaWheel =
        MwMemberValue(EMwType_Real, 0x0B001005, "DeltaWheel", MW_FIELD(C, m_DeltaWheel), "Delta", Read);
    static inline CMwMemberInfo TotalWheel =
        MwMemberValue(EMwType_Real, 0x0B001006, "TotalWheel", MW_FIELD(C, m_TotalWheel), "Total", Read);
    static inline CMwMemberInfo* const Table[] = {&CoordX,      &CoordY,     &IsDownLeft, &IsDownMiddle,
                                                  &IsDownRight, &DeltaWheel, &TotalWheel};
};
MW_REGISTER_MEMBERS(CSystemMouse, CSystemMouse::SMwMembers::Table)

CSystemMouse::CSystemMouse()
    : m_FirstWord(0), m_DeltaX(0.0f), m_DeltaY(0.0f), m_CoordX(0.0f), m_CoordY(0.0f), m_DeltaWheel(0.0f),
      m_TotalWheel(0.0f), m_Buttons(0), m_Unused(0), m_Pressed(0), m_IsDownLeft(0), m_IsDownMiddle(0),
      m_IsDownRight(0), m_ReleasedLeft(0), m_ReleasedMiddle(0), m_ReleasedRight(0), m_PressedLeft(0),
      m_PressedMiddle(0), m_PressedRight(0), m_SourceWindow(nullptr)
{
}

CSystemMouse::~CSystemMouse() = default;

void CSystemMouse::Update()
{
    CSystemMouse* source = m_SourceWindow ? m_SourceWindow->GetSourceMouse() : nullptr;
    if (!source)
        return;
    // The deltas must be taken before CopyState overwrites the coordinates: a previous 0.25 and a
    // source 0.40 give 0.15.
    m_DeltaX = source->m_CoordX - m_CoordX;
    m_DeltaY = source->m_CoordY - m_CoordY;
    m_DeltaWheel = source->m_DeltaWheel;
    // The total only grows through Update; Reset is the only thing that sets it back to 0.
    m_TotalWheel += m_DeltaWheel;
    // Cleared at the source so the next update does not add the same wheel motion again.
    source->m_DeltaWheel = 0.0f;
    CopyState(source);
    // This comes after CopyState, so this mouse keeps the pressed bits for the frame while the
    // source starts collecting afresh.
    source->m_Pressed = 0;
}

void CSystemMouse::CopyState(CSystemMouse* source)
{
    m_FirstWord = source->m_FirstWord;
    m_CoordX = source->m_CoordX;
    m_CoordY = source->m_CoordY;
    // Computed against the old word: held 5 (left and right) with a source word of 1 gives
    // released 4, so m_ReleasedRight holds 4, not 1.
    const u32 released = m_Buttons & ~source->m_Buttons;
    m_ReleasedLeft = released & Button_Left;
    m_ReleasedMiddle = released & Button_Middle;
    m_ReleasedRight = released & Button_Right;
    m_Buttons = source->m_Buttons;
    m_Pressed = source->m_Pressed;
    m_IsDownLeft = (m_Buttons & Button_Left) ? 1 : 0;
    m_IsDownMiddle = (m_Buttons & Button_Middle) ? 1 : 0;
    m_IsDownRight = (m_Buttons & Button_Right) ? 1 : 0;
    m_PressedLeft = (m_Pressed & Button_Left) ? 1 : 0;
    m_PressedMiddle = (m_Pressed & Button_Middle) ? 1 : 0;
    m_PressedRight = (m_Pressed & Button_Right) ? 1 : 0;
}

void CSystemMouse::Reset()
{
    m_IsDownLeft = m_IsDownMiddle = m_IsDownRight = 0;
    m_PressedLeft = m_PressedMiddle = m_PressedRight = 0;
    m_Buttons = 0;
    m_Pressed = 0;
    m_DeltaWheel = 0.0f;
    // The coordinates are kept, so the next Update measures motion from the last known position.
    m_TotalWheel = 0.0f;
}

void SystemMouseOnMove(CSystemMouse* windowMouse, s32 x, s32 y, u32 width, u32 height)
{
    // A zero-sized area would divide by zero, so the coordinates are left as they are.
    if (!windowMouse || width == 0 || height == 0)
        return;
    // For example, x 200 and y 150 in an 800 x 600 area give CoordX 0.25 and CoordY 0.75, with y
    // flipped so the bottom is 0.
    windowMouse->m_CoordX = static_cast<f32>(x) / static_cast<f32>(width);
    windowMouse->m_CoordY = 1.0f - static_cast<f32>(y) / static_cast<f32>(height);
}
