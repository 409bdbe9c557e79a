/*
 * Implements the base of every music player. Its member table exposes Play, Pause, Stop, the two
 * fade procedures and a read-only IsPlaying. The methods put the music into the port's music list
 * or take it out, bind it to its resource and drive its fades with a command that runs each frame.
 * FadeIn or FadeOut starts a fade, FadeStep advances it once per run of the command, and
 * DropFadeCommand ends it; Stop and the destructor also call DropFadeCommand. Every volume this
 * file applies passes through DuckVolume first.
 */
#include "audio/AudioMusic.h"

#include "audio/AudioPort.h"
#include "audio/PlugMusicType.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"

#include <cmath>

MW_REGISTER_ABSTRACT(CAudioMusic, CAudioNod)

namespace
{
// Both fade procedures share these descriptions: two real inputs named Alpha and Beta.
const u32 s_FadeArgTypes[] = {EMwType_Real, EMwType_Real};
const char* const s_FadeArgNames[] = {"Alpha", "Beta"};
const u8 s_FadeArgDirections[] = {MwArg_In, MwArg_In};
} // namespace

struct CAudioMusic::SMwMembers
{
    using C = CAudioMusic;
    static inline CMwMemberInfoAction Play =
        MwMemberAction(Member_Play, "Play", MW_ACTION(C, Play), "Play", MwAccess_Write);
    static inline CMwMemberInfoAction Pause =
        MwMemberAction(Member_Pause, "Pause", MW_ACTION(C, Pause), "Pause", MwAccess_Write);
    static inline CMwMemberInfoAction Stop =
        MwMemberAction(Member_Stop, "Stop", MW_ACTION(C, Stop), "Stop", MwAccess_Write);
    static inline CMwMemberInfoProc FadeIn =
        MwMemberProc(Member_FadeIn, "FadeIn", MW_PROC(C, FadeInProc), "Fade In", MwAccess_Write,
                     MwToolFlags_Default, s_FadeArgTypes, s_FadeArgNames, s_FadeArgDirections);
    static inline CMwMemberInfoProc FadeOut =
        MwMemberProc(Member_FadeOut, "FadeOut", MW_PROC(C, FadeOutProc), "Fade Out", MwAccess_Write,
                     MwToolFlags_Default, s_FadeArgTypes, s_FadeArgNames, s_FadeArgDirections);
    static inline CMwMemberInfo IsPlaying =
        MwMemberValue(EMwType_Bool, Member_IsPlaying, "IsPlaying", MW_NO_FIELD, "IsPlaying",
                      MwAccess_Read | MwAccess_VirtualGet);
    static inline CMwMemberInfo* const Table[] = {&Play, &Pause, &Stop, &FadeIn, &FadeOut, &IsPlaying};
};
MW_REGISTER_MEMBERS(CAudioMusic, CAudioMusic::SMwMembers::Table)

CAudioMusic::CAudioMusic() = default;

CAudioMusic::~CAudioMusic()
{
    // The command is uninstalled first, so no later run of it reaches FadeStep on this object.
    DropFadeCommand();
    if (m_Resource)
        m_Resource->ListenerRemove(this);
}

CPlugMusicType* CAudioMusic::GetMusic() const
{
    return static_cast<CPlugMusicType*>(m_Resource);
}

void CAudioMusic::SetResource(CPlugMusicType* resource)
{
    // Setting the same resource again does nothing, so the music is never added as a listener
    // twice.
    if (resource == m_Resource)
        return;
    // The old resource stops being listened to before the base stores the new one.
    if (m_Resource)
        m_Resource->ListenerRemove(this);
    CAudioNod::SetResource(resource);
    if (resource)
    {
        resource->SetNativeMusic(this);
        resource->ListenerAdd(this);
    }
}

s32 CAudioMusic::DuckVolume(s32 v) const
{
    // Without a port the volume comes back unchanged.
    return m_Port ? m_Port->DuckedVolume(m_Resource, v) : v;
}

// ---------------------------------------------------------------------------
// The base operations

void CAudioMusic::Play()
{
    m_IsPaused = 0;
    if (m_Port)
        m_Port->AddMusic(this);
}

void CAudioMusic::Pause()
{
    m_IsPaused = 1;
}

void CAudioMusic::Stop()
{
    CMwNodRef<CAudioMusic> keep(this); // the music list may hold the last reference
    // The order is to leave the music list, drop the fade, then call OnStopped; the local
    // reference keeps the object alive through all three.
    m_IsPaused = 0;
    if (m_Port)
        m_Port->RemoveMusic(this);
    DropFadeCommand();
    OnStopped();
}

void CAudioMusic::UpdateVolume()
{
    CPlugMusicType* music = GetMusic();
    // Without a resource, DuckVolume gets 0. The value is only stored here; players that want it
    // applied do so themselves.
    m_Volume = DuckVolume(music ? music->GetVolume() : 0);
}

// ---------------------------------------------------------------------------
// Fades

bool CAudioMusic::IsFading() const
{
    // A command that is still installed but waiting to be removed does not count as fading.
    return m_FadeCmd && m_FadeCmd->IsInstalled() && !m_FadeCmd->IsRemovalPending();
}

void CAudioMusic::DropFadeCommand()
{
    if (!m_FadeCmd)
        return;
    m_FadeCmd->Uninstall();
    m_FadeCmd.Reset();
}

void CAudioMusic::StartFadeCommand()
{
    // The command calls FadeStep on this music each time the update scheme runs.
    m_FadeCmd = new CMwCmdFastCall(this, &CAudioMusic::FadeStep);
    m_FadeCmd->SetScheme(EMwScheme_Update);
    m_FadeCmd->Install();
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without a command core, the start time is 0.
    m_FadeStartTime = core ? core->GetTimer().GetElapsedTime() : 0;
}

void CAudioMusic::FadeIn(f32 alpha, f32 beta)
{
    m_FadeAlpha = alpha;
    m_FadeBeta = beta;
    m_FadeIn = 1;
    m_FadeStep = 0;
    // The volume drops to the floor at once, even while a fade is running.
    ApplyVolume(DuckVolume(m_FadeFloor));
    // A running fade keeps its command and its target. Only the direction, Alpha, Beta and the
    // step count change, so a fade out that is turned around climbs back from the floor toward the
    // old target.
    if (m_FadeCmd)
        return;
    CPlugMusicType* music = GetMusic();
    // The target is read from the resource only when a new fade starts.
    m_FadeTarget = music ? music->GetVolume() : 0;
    Play();
    if (m_FadeTarget <= m_FadeFloor)
    {
        // Nothing to climb: the target at once, the music plays on.
        ApplyVolume(DuckVolume(m_FadeTarget));
        return;
    }
    StartFadeCommand();
}

void CAudioMusic::FadeOut(f32 alpha, f32 beta)
{
    m_FadeAlpha = alpha;
    m_FadeBeta = beta;
    m_FadeIn = 0;
    m_FadeStep = 0;
    // A running fade is turned around: the volume goes straight back to the target and the same
    // command carries on from step 0.
    if (m_FadeCmd)
    {
        ApplyVolume(DuckVolume(m_FadeTarget));
        return;
    }
    CPlugMusicType* music = GetMusic();
    m_FadeTarget = music ? music->GetVolume() : 0;
    StartFadeCommand();
}

void CAudioMusic::FadeStep()
{
    ++m_FadeStep;
    const double alpha = m_FadeAlpha;
    const double beta = m_FadeBeta;
    const double step = static_cast<double>(m_FadeStep);
    s32 v = 0;
    if (m_FadeIn)
    {
        const double span = static_cast<double>(m_FadeTarget - m_FadeFloor);
        // If the span is 0 or less, Alpha is 0 or less, or Beta is 0, the fade gives the target at
        // once, and the check below ends it on this step.
        if (span <= 0.0 || alpha <= 0.0 || beta == 0.0)
            v = m_FadeTarget;
        else
        {
            // Example: target 0, floor -4000, Alpha 1 and Beta 100 give n = ceil(100 ln 4000) =
            // 830. Step 1 gives trunc(-e^8.29) = -3983. Step 830 gives -1. Step 831 gives
            // trunc(-0.99) = 0, which reaches the target and ends the fade. So a fade in lasts n +
            // 1 steps.
            const double n = std::ceil(beta * std::log(span / alpha));
            v = static_cast<s32>(std::trunc(m_FadeTarget - alpha * std::exp((n - step) / beta)));
        }
        if (v >= m_FadeTarget)
        {
            DropFadeCommand();
            v = m_FadeTarget;
        }
    }
    else
    {
        // Example: target 0, Alpha 1 and Beta 100. Step 1 gives trunc(-1.01) = -1 and step 829
        // gives -3983. Step 830 gives -4023.9, which is at or below the floor, so the volume is
        // clamped to -4000 and the music stops. Beta 0 reaches the floor on the first step.
        const double raw = beta == 0.0 ? m_FadeFloor : m_FadeTarget - alpha * std::exp(step / beta);
        v = raw <= m_FadeFloor ? m_FadeFloor : static_cast<s32>(std::trunc(raw));
        if (v <= m_FadeFloor)
        {
            DropFadeCommand();
            v = m_FadeFloor;
            // Stop calls DropFadeCommand again and finds nothing left to drop. The floor volume is
            // still applied below, after the stop.
            Stop();
        }
    }
    ApplyVolume(DuckVolume(v));
}

void CAudioMusic::FadeInProc(CMwMemberPath* path)
{
    s32 cache = -1;
    const auto* alpha =
        path ? static_cast<const f32*>(path->GetProcArg(0, MwPathKind_ArgReal, cache)) : nullptr;
    const auto* beta =
        path ? static_cast<const f32*>(path->GetProcArg(1, MwPathKind_ArgReal, cache)) : nullptr;
    // If either real argument is missing, nothing happens.
    if (alpha && beta)
        FadeIn(*alpha, *beta);
}

void CAudioMusic::FadeOutProc(CMwMemberPath* path)
{
    s32 cache = -1;
    const auto* alpha =
        path ? static_cast<const f32*>(path->GetProcArg(0, MwPathKind_ArgReal, cache)) : nullptr;
    const auto* beta =
        path ? static_cast<const f32*>(path->GetProcArg(1, MwPathKind_ArgReal, cache)) : nullptr;
    if (alpha && beta)
        FadeOut(*alpha, *beta);
}

// ---------------------------------------------------------------------------
// CMwNod

u32 CAudioMusic::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) == Member_IsPlaying)
        return MwAnswerValue<u32>(path, out, IsPlaying() ? 1u : 0u);
    return CAudioNod::VirtualGet(path, out);
}

void CAudioMusic::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    // Only a volume notice from this music's own resource is handled here; every other notice goes
    // to the base.
    if (sender && sender == m_Resource && memberId && *memberId == CPlugMusicType::Change_Volume)
    {
        UpdateVolume();
        return;
    }
    CAudioNod::OnNodChanged(memberId, sender, value);
}
