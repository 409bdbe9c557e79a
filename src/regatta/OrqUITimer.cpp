/*
 * Shows a time counted from the game clock in a 2D scene. Init builds a one-character text tree
 * that serves as the toy's tree. Start records the clock and installs Tick as a per-frame command
 * in m_Mechs. Tick calls Refresh once a shown unit can have changed. Refresh derives the value
 * from m_DeltaTime plus or minus the elapsed time, formats it through FormatValue, writes it into
 * the quad text visual and recentres the tree on its box. Member writes arrive through VirtualSet,
 * and Stop or Halt remove the command again.
 */
#include "regatta/OrqUITimer.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmIso4.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/Scene2d.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

MW_REGISTER_CLASS(COrqUITimer, CSceneToy)

namespace
{
const char* const s_TimerCountModeNames[] = {"Normal", "CountDown"};
constexpr u32 TimerRwSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr f32 TimerWhite[4] = {1.f, 1.f, 1.f, 1.f};
} // namespace

struct COrqUITimer::SMwMembers
{
    using C = COrqUITimer;
    static inline CMwMemberInfoEnum CountMode =
        MwMemberEnum(MemberCountMode, "CountMode", MW_FIELD(C, m_CountMode), "Count Mode", TimerRwSet,
                     MwToolFlags_Default, "", s_TimerCountModeNames);
    static inline CMwMemberInfo IsShowHour = MwMemberValue(EMwType_Bool, MemberIsShowHour, "IsShowHour",
                                                           MW_FIELD(C, m_ShowHour), "Show Hour", TimerRwSet);
    static inline CMwMemberInfo IsShowMinute =
        MwMemberValue(EMwType_Bool, MemberIsShowMinute, "IsShowMinute", MW_FIELD(C, m_ShowMinute),
                      "Show Minute", TimerRwSet);
    static inline CMwMemberInfo IsShowSecond =
        MwMemberValue(EMwType_Bool, MemberIsShowSecond, "IsShowSecond", MW_FIELD(C, m_ShowSecond),
                      "Show Second", TimerRwSet);
    static inline CMwMemberInfo DeltaTime = MwMemberValue(
        EMwType_Natural, MemberDeltaTime, "DeltaTime", MW_FIELD(C, m_DeltaTime), "Initial Time", TimerRwSet);
    static inline CMwMemberInfoAction Pause =
        MwMemberAction(MemberPause, "Pause", MW_ACTION(C, Pause), "Pause", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&CountMode,    &IsShowHour, &IsShowMinute,
                                                  &IsShowSecond, &DeltaTime,  &Pause};
};
MW_REGISTER_MEMBERS(COrqUITimer, COrqUITimer::SMwMembers::Table)

COrqUITimer::COrqUITimer()
{
    m_CharSize.Set(1.f, 1.f);
}

COrqUITimer::~COrqUITimer()
{
    Stop();
}

u32 COrqUITimer::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Member ids from CountMode to DeltaTime are consecutive, so Pause and every other id go to
    // the base class; each of these five ids is read as a u32.
    if (id < MemberCountMode || id > MemberDeltaTime)
        return CSceneToy::VirtualSet(path, value);
    u32 written = 0;
    if (!MwTakeValue(path, value, written))
        return MwParam_NullOrRange;
    switch (id)
    {
    case MemberCountMode:
        m_CountMode = written;
        // A new count mode restarts the count from DeltaTime.
        Reset(m_DeltaTime);
        break;
    case MemberIsShowHour:
        // Flag changes go through SetShow, so switching off the last shown unit leaves all three
        // flags unchanged.
        SetShow(written != 0, m_ShowMinute != 0, m_ShowSecond != 0);
        break;
    case MemberIsShowMinute:
        SetShow(m_ShowHour != 0, written != 0, m_ShowSecond != 0);
        break;
    case MemberIsShowSecond:
        SetShow(m_ShowHour != 0, m_ShowMinute != 0, written != 0);
        break;
    default:
        // Only DeltaTime reaches here, and writing it restarts the count from the new value.
        Reset(written);
        break;
    }
    return MwParam_Ok;
}

void COrqUITimer::Init(CPlugFont* font, u32 countMode)
{
    m_Font = font;
    m_CountMode = countMode;
    // Without a font no text tree exists, and Refresh, SetTextTree and Place then leave the text
    // alone.
    if (!font)
        return;
    auto* tree = new CPlugTree;
    // A single blank character creates the visual that Refresh later rewrites.
    font->FillTextVisual(tree, 1, " ", m_CharSize, TimerWhite, false);
    tree->UpdateBBox(true);
    tree->SetUseLocation(true);
    tree->SetLocation(GmIso4Identity);
    SetTree(tree);
    m_TextTree = tree;
    SetTreeVisible(false);
}

void COrqUITimer::AttachTo2dScene(CScene2d* scene)
{
    CMwNodRef<CMwNod> keep = this;
    if (m_Scene2d)
        m_Scene2d->DetachMobil(this);
    m_Scene2d = scene;
    if (scene)
        scene->AddMobil(this, GmIso4Identity);
}

void COrqUITimer::Place(const GmVec2& position, const GmVec2& size)
{
    const f32 hx = position.x > 0.f ? -size.x / 2 : size.x / 2;
    const f32 hy = position.y > 0.f ? -size.y / 2 : size.y / 2;
    if (m_TextTree)
    {
        m_TextTree->SetUseLocation(true);
        GmIso4 location = GmIso4Identity;
        location.SetScaleXYZ(GmVec3{size.x, size.y, 1.f}, GmVec3{hx, hy, 0.f});
        m_TextTree->SetLocation(location);
    }
    GmIso4 own = GmIso4Identity;
    // Refresh later replaces the text tree's translation with its box's half size and keeps the
    // rest of the location set here.
    own.SetTranslation(position.x - hx, position.y - hy, 0.f);
    SetLocation(own);
}

// ---------------------------------------------------------------------------
// Running

void COrqUITimer::Start()
{
    // Both clock marks restart, so the count and Tick's interval both begin now.
    m_StartTime = m_LastRefreshTime = GameTimeNow();
    SetTreeVisible(true);
    Refresh();
    // A repeated Start restarts the count but keeps the single command.
    if (!m_Cmd)
        m_Cmd = m_Mechs.AddFastCall(this, &COrqUITimer::Tick, EMwScheme_Update);
}

void COrqUITimer::Resume()
{
    if (m_Cmd)
        return;
    m_Cmd = m_Mechs.AddFastCall(this, &COrqUITimer::Tick, EMwScheme_Update);
    SetTreeVisible(true);
    // Zero replaces DeltaTime, so a resumed timer counts from 0 in its current mode.
    Reset(0);
}

void COrqUITimer::Stop()
{
    // Blanks the text even when no command runs; the destructor goes through this path too.
    SetTextTree(" ");
    m_ShownText = ' ';
    if (m_TextTree)
        SetTreeVisible(false);
    if (m_Cmd)
    {
        m_Mechs.RemoveCmd(m_Cmd);
        m_Cmd = nullptr;
    }
}

void COrqUITimer::Halt()
{
    if (!m_Cmd)
        return;
    m_Mechs.RemoveCmd(m_Cmd);
    m_Cmd = nullptr;
    // Unlike Stop, this leaves the last shown text in the visual.
    SetTreeVisible(false);
}

void COrqUITimer::Reset(u32 ms)
{
    m_DeltaTime = ms;
    // The Refresh that follows recomputes the value from the clock, with almost no time elapsed.
    m_Value = static_cast<f32>(ms) / 1000.f;
    m_StartTime = m_LastRefreshTime = GameTimeNow();
    Refresh();
}

void COrqUITimer::SetShow(bool hours, bool minutes, bool seconds)
{
    if (!hours && !minutes && !seconds)
        return;
    m_ShowHour = hours ? 1 : 0;
    m_ShowMinute = minutes ? 1 : 0;
    m_ShowSecond = seconds ? 1 : 0;
    Refresh();
}

void COrqUITimer::Tick()
{
    const u32 now = GameTimeNow();
    // The absolute difference keeps x non-negative even if the clock reads behind the last
    // refresh.
    const f32 x =
        static_cast<f32>(now > m_LastRefreshTime ? now - m_LastRefreshTime : m_LastRefreshTime - now) /
        1000.f;
    // The shortest shown unit sets the interval. With the default minutes and seconds, a refresh
    // comes once a second has passed; with hours alone, once an hour. The interval counts from the
    // last refresh, not from a unit boundary.
    if ((m_ShowHour && x >= 3600.f) || (m_ShowMinute && x >= 60.f) || (m_ShowSecond && x >= 1.f))
    {
        Refresh();
        m_LastRefreshTime = now;
    }
}

std::string COrqUITimer::FormatValue(f32 seconds, bool hours, bool minutes, bool showSeconds)
{
    std::string text;
    if (seconds < 0.f)
    {
        text = "- ";
        seconds = -seconds;
    }
    // Whole seconds, within what the fields can print.
    u32 s = seconds < 4.0e9f ? static_cast<u32>(seconds) : 4000000000u;
    char part[24];
    if (hours)
    {
        // Hours are never reduced, and each later unit takes what the earlier ones leave. For 3725
        // s, all three units give " 1 : 02 : 05", minutes and seconds give "62 : 05", and seconds
        // alone give "3725".
        std::snprintf(part, sizeof(part), "%2u", s / 3600);
        text += part;
        s %= 3600;
    }
    if (minutes)
    {
        std::snprintf(part, sizeof(part), hours ? " : %02u" : "%02u", s / 60);
        text += part;
        s %= 60;
    }
    if (showSeconds)
    {
        std::snprintf(part, sizeof(part), hours || minutes ? " : %02u" : "%02u", s);
        text += part;
    }
    return text;
}

void COrqUITimer::Refresh()
{
    if (!m_TextTree)
        return;
    const s64 elapsed = static_cast<s64>(GameTimeNow()) - static_cast<s64>(m_StartTime);
    // Signed arithmetic lets a countdown pass zero: DeltaTime 5000 with 7000 ms elapsed gives
    // -2000 ms, a value of -2 s, shown as "- 00 : 02" with the default units.
    const s64 ms = m_CountMode == CountMode_CountDown ? static_cast<s64>(m_DeltaTime) - elapsed
                                                      : static_cast<s64>(m_DeltaTime) + elapsed;
    m_Value = static_cast<f32>(ms) / 1000.f;
    m_ShownText = FormatValue(m_Value, m_ShowHour != 0, m_ShowMinute != 0, m_ShowSecond != 0);
    SetTextTree(m_ShownText.c_str());
    m_TextTree->UpdateBBox(true);
    GmIso4 location = m_TextTree->GetLocation();
    // The text is shifted by half its own box on each axis, recomputed after every change of text.
    location.m_Trans = m_TextTree->GetBBox().m_HalfSize;
    m_TextTree->SetLocation(location);
}

void COrqUITimer::SetTextTree(const char* text)
{
    CPlugVisual* visual = m_TextTree ? m_TextTree->GetVisual() : nullptr;
    if (!visual || !visual->IsKindOf(CPlugVisualTextQuaded::ClassId))
        return;
    // The text must not be null, as strlen reads it; only a quad text visual takes it.
    static_cast<CPlugVisualTextQuaded*>(visual)->SetText(static_cast<u32>(std::strlen(text)), text,
                                                         m_CharSize, TimerWhite);
}
