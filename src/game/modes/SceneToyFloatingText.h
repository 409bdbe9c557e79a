// CSceneToyFloatingText: a text toy of the second racing mode's HUD whose
// letters bob and pulse: each character is a child tree of the toy's tree,
// and the animation command (per frame, in the toy's own container) gives
// each one a placement of its own. It has no class id of its own: the mode
// makes it in code and no file holds one.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "scene/SceneToy.h"

class CPlugFont;

class CSceneToyFloatingText : public CSceneToy
{
public:
    static constexpr u32 AnimationScheme = 22;

    CSceneToyFloatingText();
    ~CSceneToyFloatingText() override;

    // Keeps the font (counted) and the two size values, then builds the text.
    void SetFontAndText(CPlugFont* font, f32 size0, f32 size1, const char* text);
    // A new tree with one child tree per character, white, made by the font
    // at the size values, becomes the toy's tree (nothing without a font).
    void BuildText(const char* text);
    // The animation command, made once in the toy's container, installed.
    void StartAnimation();
    // When the animation command is installed: uninstalled, and every letter
    // stops using its own placement.
    void StopAnimation();
    // One frame of the animation: letter i of n, with d = 2 pi / n and t the
    // frame timer's time in seconds, is scaled by 0.92 + 0.08 sin(i d + 1.3 pi t)
    // and moved by (0.005 sin(2 i d + 2 pi t), 0.03 sin(i d + t), 0).
    void Animate();
    // The placement of letter i of n at t seconds (the formula above).
    static GmIso4 LetterLocation(u32 index, u32 count, f32 seconds);

    CPlugFont* GetFont() const { return m_Font.Get(); }
    GmVec2 GetSize() const { return {m_Size0, m_Size1}; }
    CMwCmdFastCall* GetAnimationCommand() const { return m_AnimationCommand; }

private:
    CMwCmdFastCall* m_AnimationCommand = nullptr; // held by m_Mechs
    CMwNodRef<CPlugFont> m_Font;
    f32 m_Size0 = 0.f;
    f32 m_Size1 = 0.f;
};
