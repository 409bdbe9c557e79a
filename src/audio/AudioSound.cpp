/*
 * Plays one sound resource's sample on the port, independent of the device: binding, the Play,
 * Pause and Stop actions, streaming, zone registration, and dispatch of the resource's change
 * codes to the device's virtual Apply methods. Play creates the buffer on first use, refreshes it,
 * starts it, installs a per-frame stream command for a streamed sound, and adds the sound to the
 * port's playing list and its zone; Stop undoes each of these. StreamStep runs on that command and
 * refills whichever half of the buffer the play cursor has left. The stream fields (write offset,
 * end of data, stop at end, bytes to end) are shared with the derived FillBuffer, which advances
 * them.
 */
#include "audio/AudioSound.h"

#include "audio/AudioPort.h"
#include "audio/AudioZoneAccess.h"
#include "audio/PlugSound.h"
#include "audio/SoundSample.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberSteps.h"

MW_REGISTER_ABSTRACT(CAudioSound, CAudioNod)

struct CAudioSound::SMwMembers
{
    using C = CAudioSound;
    static inline CMwMemberInfoAction Play =
        MwMemberAction(Member_Play, "Play", MW_ACTION(C, Play), "Play", MwAccess_Write);
    static inline CMwMemberInfoAction Pause =
        MwMemberAction(Member_Pause, "Pause", MW_ACTION(C, Pause), "Pause", MwAccess_Write);
    static inline CMwMemberInfoAction Stop =
        MwMemberAction(Member_Stop, "Stop", MW_ACTION(C, Stop), "Stop", MwAccess_Write);
    // IsPlaying has no field; the VirtualGet access flag sends reads to VirtualGet, which asks the
    // device.
    static inline CMwMemberInfo IsPlaying =
        MwMemberValue(EMwType_Bool, Member_IsPlaying, "IsPlaying", MW_NO_FIELD, "IsPlaying",
                      MwAccess_Read | MwAccess_VirtualGet);
    static inline CMwMemberInfo* const Table[] = {&Play, &Pause, &Stop, &IsPlaying};
};
MW_REGISTER_MEMBERS(CAudioSound, CAudioSound::SMwMembers::Table)

CAudioSound::CAudioSound() = default;

CAudioSound::~CAudioSound()
{
    // The command was built with a pointer to this sound, so it is uninstalled before the sound
    // goes.
    DropStreamCommand();
}

void CAudioSound::Init(CAudioPort* port, CPlugSound* resource)
{
    m_Port = port;
    SetResource(resource);
    // The resource points back at this sound; Destroy clears that link only while it still names
    // this sound.
    if (resource)
        resource->SetNativeSound(this);
    m_StreamReadOffset = 0;
    m_StreamWriteOffset = 0;
}

CPlugSound* CAudioSound::GetSound() const
{
    return static_cast<CPlugSound*>(m_Resource);
}

f32 CAudioSound::FrameSeconds()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // The timer's elapsed time times 0.001 gives seconds, e.g. 2500 gives 2.5; without a command
    // core the time is 0.
    return core ? static_cast<f32>(core->GetTimer().GetElapsedTime()) * 0.001f : 0.f;
}

void CAudioSound::DropStreamCommand()
{
    if (!m_StreamCmd)
        return;
    m_StreamCmd->Uninstall();
    m_StreamCmd.Reset();
}

bool CAudioSound::IsStreamCommandInstalled() const
{
    // A command that is installed but waiting for removal counts as not installed.
    return m_StreamCmd && m_StreamCmd->IsInstalled() && !m_StreamCmd->IsRemovalPending();
}

u32 CAudioSound::GetHalfBufferSize() const
{
    CPlugSound* sound = GetSound();
    CSoundSample* sample = sound ? sound->GetSampleData() : nullptr;
    const SSoundWaveFormat* format = sample ? sample->GetFormat() : nullptr;
    // E.g. 16-bit stereo at 44100 Hz averages 176400 bytes a second, so a half-buffer is 88200
    // bytes.
    return format ? format->m_AvgBytesPerSec >> 1 : 0;
}

f32 CAudioSound::GetTimeSinceStop() const
{
    // A negative stop time (initially, and after every Play) reads as 0, so a playing sound
    // reports 0.
    return m_StopTime < 0.f ? 0.f : FrameSeconds() - m_StopTime;
}

void CAudioSound::Play()
{
    CPlugSound* sound = GetSound();
    // A sound already in the port's playing list is left as it is, so a second Play does nothing.
    if (!sound || !m_Port || m_Port->FindPlayingSound(this) >= 0)
        return;
    CSoundSample* sample = sound->GetSampleData();
    if (!sample)
        return;
    if (!m_Buffer)
        CreateBuffer();
    if (!m_Buffer)
        return;
    if (!sample->GetRecordedBuffer())
        sample->SetRecordedBuffer(m_Buffer.Get());
    // Restores a lost buffer and reapplies volume, frequency, 3D values and effects before the
    // device starts playing.
    Refresh(true);
    m_IsPaused = 0;
    m_StopTime = -1.0f;
    // When the device refuses to play, the sound joins neither the playing list nor its zone.
    if (!PlayBuffer())
        return;
    if (sound->IsStreamed())
    {
        if (!m_StreamCmd)
        {
            // The command is made once and kept; it is installed again on each Play because Pause
            // and Stop uninstall it.
            m_StreamCmd = new CMwCmdFastCall(this, &CAudioSound::StreamStep);
            m_StreamCmd->SetScheme(EMwScheme_Update);
        }
        m_StreamCmd->Install();
    }
    m_Port->AddPlayingSound(this);
    UpdateZoneRegistration(true);
}

void CAudioSound::Pause()
{
    if (!m_Buffer)
        return;
    m_IsPaused = 1;
    // The stream command goes only when the device actually paused, so a failed pause keeps
    // refilling.
    if (PauseBuffer())
        DropStreamCommand();
}

void CAudioSound::Stop()
{
    if (!m_Buffer)
        return;
    m_StopTime = FrameSeconds();
    m_IsPaused = 0;
    if (!StopBuffer())
        return;
    CMwNodRef<CAudioSound> keep(this); // the port's lists may hold the last references
    CPlugSound* sound = GetSound();
    if (sound && sound->IsStreamed())
    {
        DropStreamCommand();
        // The end markers are cleared before refilling; with m_StopAtEnd or m_EndOfData still set,
        // FillBuffer of a non-looping sound would write silence.
        m_StreamReadOffset = 0;
        m_StreamWriteOffset = 0;
        m_StreamEndOffset = -1;
        m_EndOfData = 0;
        m_StopAtEnd = 0;
        if (CSoundSample* sample = sound->GetSampleData())
        {
            // From the rewound sample, the first FillBuffer writes the first half and moves the
            // write offset to the second, the second call fills that and wraps back to 0.
            sample->Rewind();
            FillBuffer(sample);
            FillBuffer(sample);
        }
    }
    if (m_Port)
        m_Port->RemovePlayingSound(this);
    UpdateZoneRegistration(false);
    OnStopped();
}

void CAudioSound::OnStopped()
{
    // Copied effects are always detached; a real stop also stamps the stop time and detaches the
    // transient ones.
    DetachCopiedFxs();
    if (!m_IsPaused)
    {
        m_StopTime = FrameSeconds();
        DetachCopiedFxs();
        DetachTransientFxs();
    }
    CMwNodRef<CAudioSound> keep(this);
    CPlugSound* sound = GetSound();
    if (sound && !sound->NeedPreload())
    {
        ReleaseBuffer();
        sound->ReleaseData();
    }
    // A preloaded sound keeps its buffer, ready to play again, but leaves the
    // playing list all the same.
    if (m_Port)
        m_Port->RemovePlayingSound(this);
}

// The port's lists may hold the last reference, and releasing the buffer takes the sound out of
// them.
void CAudioSound::Destroy()
{
    CMwNodRef<CAudioSound> keep(this);
    ReleaseBuffer();
    DropStreamCommand();
    if (CPlugSound* sound = GetSound())
    {
        sound->CleanData();
        if (sound->GetNativeSound() == this)
            sound->SetNativeSound(nullptr);
    }
    SetResource(nullptr);
}

void CAudioSound::StreamStep()
{
    CPlugSound* sound = GetSound();
    // Sentinel: the device's GetPlayPosition leaves the value untouched when it cannot read the
    // cursor, and then nothing is done.
    u32 cursor = ~0u;
    GetPlayPosition(cursor);
    if (cursor == ~0u || !sound)
        return;
    const u32 half = GetHalfBufferSize();
    const u32 size = 2 * half;
    if (size == 0)
        return;
    if (m_StopAtEnd)
    {
        // Bytes played since the last step, through the wrap: size 176400, last 170000, cursor
        // 10000 gives 16400.
        const u32 advanced = (cursor + size - m_LastCursor % size) % size;
        m_LastCursor = cursor;
        // Stop rewinds and refills the stream; the flags are cleared again after it, m_EndReached
        // being one Stop leaves set.
        if (advanced >= m_BytesToEnd)
        {
            CMwNodRef<CAudioSound> keep(this);
            Stop();
            m_StopAtEnd = 0;
            m_EndReached = 0;
            return;
        }
        m_BytesToEnd -= advanced;
    }
    CSoundSample* sample = sound->GetSampleData();
    if (!sample)
        return;
    // Write offset 0 means the first half is next; it is refilled once the cursor has moved into
    // the second half (half 88200, cursor 90000), and the reverse for the second half.
    if (m_StreamWriteOffset == 0 && cursor >= half)
        FillBuffer(sample);
    else if (m_StreamWriteOffset != 0 && cursor < half)
    {
        FillBuffer(sample);
        // The end flag lasts until the cursor wraps back into the first half and refills.
        m_EndReached = 0;
    }
    if (m_EndOfData)
    {
        if (!sound->IsLooping() && !m_StopAtEnd)
        {
            m_StopAtEnd = 1;
            // Distance from the cursor to the end offset in play order: end 118200, cursor 95000,
            // size 176400 gives 23200; an end behind the cursor is reached through the wrap.
            const u32 end = static_cast<u32>(m_StreamEndOffset < 0 ? 0 : m_StreamEndOffset) % size;
            m_BytesToEnd = (end + size - cursor) % size;
            m_LastCursor = cursor;
        }
        // Cleared so the countdown is set up only once per end of data.
        m_EndOfData = 0;
        m_EndReached = 1;
    }
}

void CAudioSound::UpdateZoneRegistration(bool registerIt)
{
    CPlugSound* sound = GetSound();
    CAudioZoneAccess* access = GetAudioZoneAccess();
    if (!sound || !access)
        return;
    const u32 type = sound->GetType3d();
    if (type != CPlugSound::EType3d_Hard3d && type != CPlugSound::EType3d_Soft3d &&
        type != CPlugSound::EType3d_Soft3dNoAttenuation)
        return;
    CMwNod* zone = sound->GetZone();
    if (!zone || !access->IsZone(zone))
        return;
    if (registerIt)
    {
        // Moving zones: the resource leaves its previous zone before joining the new one.
        CMwNod* previous = sound->GetPreviousZone();
        if (previous && access->IsZone(previous))
            access->RemoveSound(previous, sound);
        access->AddSound(zone, sound);
    }
    else
        access->RemoveSound(zone, sound);
}

u32 CAudioSound::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) == Member_IsPlaying)
        return MwAnswerValue<u32>(path, out, IsPlaying() ? 1u : 0u);
    return CAudioNod::VirtualGet(path, out);
}

void CAudioSound::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    // Only changes sent by this sound's own resource with a member id are handled here; anything
    // else goes to the base class.
    if (!sender || sender != m_Resource || !memberId)
    {
        CAudioNod::OnNodChanged(memberId, sender, value);
        return;
    }
    switch (*memberId)
    {
    case CPlugSound::Change_VolumeAttenuation:
        ApplyVolume();
        break;
    case CPlugSound::Change_Position:
        ApplyPosition();
        break;
    case CPlugSound::Change_Velocity:
        ApplyVelocity();
        break;
    case CPlugSound::Change_Frequency:
        ApplyFrequency();
        break;
    case CPlugSound::Change_Mode3d:
        ApplyMode3d();
        break;
    // The 3D type decides the buffer's flags (hardware 3D, pan), so the buffer is rebuilt rather
    // than adjusted.
    case CPlugSound::Change_Type3d:
        RecreateForType3d();
        break;
    case CPlugSound::Change_MinDistance:
        ApplyMinDistance();
        break;
    case CPlugSound::Change_MaxDistance:
        ApplyMaxDistance();
        break;
    case CPlugSound::Change_Direction:
        ApplyConeOrientation();
        break;
    case CPlugSound::Change_InsideConeAngle:
    case CPlugSound::Change_OutsideConeAngle:
        ApplyConeAngles();
        break;
    case CPlugSound::Change_ConeOutsideVolume:
        ApplyConeOutsideVolume();
        break;
    // Reapplies every property, without touching the effects.
    case CPlugSound::Change_CleanProperties:
        Refresh(false);
        break;
    case CPlugSound::Change_Zone:
        UpdateZoneRegistration(true);
        break;
    default:
        break;
    }
}
