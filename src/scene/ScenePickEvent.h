// CScenePickEvent: what a mouse operation of a scene mobil is told about the
// pick that concerns it. The application fills the fields that each event
// kind carries and leaves the others 0.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

class CHmsCorpus;
class CHmsPicker;
class CPlugTree;
class CSceneSector;

struct CScenePickEvent
{
    // The button mask of a drag: bits 1 to 8 translate, 16 to 128 rotate.
    static constexpr u32 DragTranslateMask = 0x0F;
    static constexpr u32 DragRotateMask = 0xF0;
    // The flag word's click bit.
    static constexpr u32 ClickFlag = 4;

    CHmsPicker* m_Picker = nullptr;
    CSceneSector* m_Sector = nullptr; // the sector of the mobil that receives the event
    CHmsCorpus* m_Corpus = nullptr;   // the picked corpus the event is about
    CPlugTree* m_Tree = nullptr;      // the picked tree the event is about
    GmVec2 m_CursorPos = {0.f, 0.f};
    f32 m_Reals[3] = {0.f, 0.f, 0.f};
    CHmsPicker* m_PickerAgain = nullptr;
    u32 m_Reserved = 0;
    GmVec2 m_CursorDelta = {0.f, 0.f}; // the cursor position minus the previous frame's
    // Drags: the buttons held, the movement in the scene's space and the
    // rotation angles (radians, about x, y and z).
    u32 m_ButtonMask = 0;
    GmVec3 m_Move3d = {0.f, 0.f, 0.f};
    f32 m_Angles[3] = {0.f, 0.f, 0.f};
    // Clicks: the flag word (ClickFlag marks a click).
    u32 m_ClickFlags = 0;
};
