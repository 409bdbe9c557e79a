/*
 * Shows a line of text whose letters bob and pulse. SetFontAndText stores the font and sizes and
 * builds a tree with one child per character. StartAnimation installs a per-frame command in the
 * toy's command container that calls Animate. Animate gives each child a placement computed by
 * LetterLocation from its index and the frame timer, and StopAnimation uninstalls the command and
 * returns the letters to their unplaced state.
 */
#include "game/modes/SceneToyFloatingText.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmIso4.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"

#include <cmath>
#include <cstring>
#include <numbers>

CSceneToyFloatingText::CSceneToyFloatingText() = default;

CSceneToyFloatingText::~CSceneToyFloatingText() = default;

void CSceneToyFloatingText::SetFontAndText(CPlugFont* font, f32 size0, f32 size1, const char* text)
{
    m_Font = font;
    m_Size0 = size0;
    m_Size1 = size1;
    BuildText(text);
}

void CSceneToyFloatingText::BuildText(const char* text)
{
    // Without a font or text, the current tree is kept as it is.
    if (!m_Font || !text)
        return;
    static constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};
    auto* tree = new CPlugTree; // the solid owns it once set
    // The length passed is the byte count of the string.
    m_Font->FillTextTree(tree, static_cast<u32>(std::strlen(text)), text, GmVec2{m_Size0, m_Size1}, White,
                         false);
    SetTree(tree);
}

void CSceneToyFloatingText::StartAnimation()
{
    // The command is created on the first call only; later calls install the same command again.
    if (!m_AnimationCommand)
        m_AnimationCommand = m_Mechs.AddFastCall(this, &CSceneToyFloatingText::Animate, AnimationScheme);
    m_AnimationCommand->Install();
}

void CSceneToyFloatingText::StopAnimation()
{
    if (!m_AnimationCommand || !m_AnimationCommand->IsInstalled())
        return;
    m_AnimationCommand->Uninstall();
    CPlugTree* tree = GetTree();
    for (u32 i = 0; tree && i < tree->GetChildCount(); ++i)
        if (CPlugTree* letter = tree->GetChild(i))
            letter->SetUseLocation(false);
}

GmIso4 CSceneToyFloatingText::LetterLocation(u32 index, u32 count, f32 seconds)
{
    constexpr f32 Pi = std::numbers::pi_v<f32>;
    // count must be nonzero; Animate returns before calling this when there are no letters.
    const f32 d = 2.f * Pi / static_cast<f32>(count);
    const f32 i = static_cast<f32>(index);
    // Example: count 4 gives d = π/2, and letter 1 at t = 0 gets scale 0.92 + 0.08·sin(π/2) = 1.0
    // and offset (0.005·sin π, 0.03·sin(π/2), 0) ≈ (0, 0.03, 0). The scale always stays between
    // 0.84 and 1.0.
    const f32 scale = 0.92f + 0.08f * std::sin(i * d + 1.3f * Pi * seconds);
    GmIso4 location;
    location.m_Rot = GmMat3{{scale, 0.f, 0.f, 0.f, scale, 0.f, 0.f, 0.f, scale}};
    location.m_Trans = {0.005f * std::sin(2.f * i * d + 2.f * Pi * seconds),
                        0.03f * std::sin(i * d + seconds), 0.f};
    return location;
}

void CSceneToyFloatingText::Animate()
{
    CPlugTree* tree = GetTree();
    const u32 count = tree ? tree->GetChildCount() : 0;
    if (count == 0)
        return;
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // The timer value is scaled by 0.001 to seconds; without a command core, the time stays at 0
    // and the letters hold their t = 0 pose.
    const f32 seconds = core ? static_cast<f32>(core->GetTimer().GetElapsedTime()) * 0.001f : 0.f;
    for (u32 i = 0; i < count; ++i)
    {
        CPlugTree* letter = tree->GetChild(i);
        if (!letter)
            continue;
        letter->SetUseLocation(true);
        letter->SetLocation(LetterLocation(i, count, seconds));
    }
}
