// Helpers of the value-control tests: a node with one member of each kind a
// check, slider or entry binds to, a script that counts its runs, a keyboard
// fed with key events as the window procedure would, and a font that lays
// out boxes.
#pragma once

#include "control/ControlEngine.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwNod.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "script/MwCmdBlockMain.h"
#include "system/SystemKeyboard.h"

#include <string>

class CValueTarget : public CMwNod
{
    MW_DECLARE_CLASS(CValueTarget, 0x07FFD000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberFlag = ClassId,
        MemberTenth, // natural range [0, 10]
        MemberFull,  // integer range over the whole 32 bits
        MemberEmpty, // natural range [5, 5]
        MemberHalf,  // real range [-1, 1]
        MemberNatural,
        MemberInteger,
        MemberReal,
        MemberText,
    };

    u32 m_Flag = 0;
    u32 m_Tenth = 0;
    s32 m_Full = 0;
    u32 m_Empty = 5;
    f32 m_Half = 0.f;
    u32 m_Natural = 0;
    s32 m_Integer = 0;
    f32 m_Real = 0.f;
    CFastString m_Text;
};

// A script that counts its runs.
class CCountingScript : public CMwCmdBlockMain
{
public:
    void Run() override { ++m_Runs; }
    u32 m_Runs = 0;
};

// A keyboard published as the controls' current keyboard for the test.
class CTestKeyboard
{
public:
    CTestKeyboard() { CControlEngine::SetCurrentKeyboard(m_Keyboard.Get()); }
    ~CTestKeyboard() { CControlEngine::SetCurrentKeyboard(nullptr); }

    // Characters typed (records without a key code).
    void Type(const std::string& text)
    {
        for (char c : text)
            m_Keyboard->GetEvents().Add(SSystemKeyEvent{-1, static_cast<u8>(c), 0});
    }
    void Key(s32 code) { m_Keyboard->GetEvents().Add(SSystemKeyEvent{code, 0, 0}); }
    // The Return key goes down (its own scan code): struck this frame, with
    // its key event.
    void Return() { SystemKeyboardOnKeyDown(m_Keyboard.Get(), GetSystemKeyVk(0), 0x1C << 16); }
    // The next frame: no event, nothing struck.
    void NextFrame()
    {
        m_Keyboard->GetEvents().Clear();
        m_Keyboard->Reset();
    }
    CSystemKeyboard& operator*() const { return *m_Keyboard; }

private:
    CMwNodRef<CSystemKeyboard> m_Keyboard = new CSystemKeyboard;
};

// A font that lays each character out as one child tree holding a quad,
// size.x high and size.x * size.y / 2 wide, advancing towards -x from the
// origin; it keeps the last text it was given and counts its calls.
class CBoxFont : public CPlugFont
{
public:
    void FillTextVisual(CPlugTree*, u32, const char*, const GmVec2&, const f32 (&)[4], bool) override {}
    void FillTextTree(CPlugTree* tree, u32 count, const char* text, const GmVec2& size, const f32 (&color)[4],
                      bool) override
    {
        ++m_Fills;
        m_Text.assign(text, count);
        const f32 width = size.x * size.y / 2;
        for (u32 i = 0; i < count; ++i)
        {
            CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
            quad->SetQuadCount(1);
            quad->SetQuadCentered(-(i + 0.5f) * width, size.x / 2, width, size.x, color, 0);
            auto* glyph = new CPlugTree;
            glyph->SetVisual(quad.Get(), nullptr, false);
            tree->AddChild(glyph);
        }
        tree->UpdateBBox(true);
    }
    u32 m_Fills = 0;
    std::string m_Text;
};
