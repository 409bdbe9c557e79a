/*
 * Gives CAudioSound its device bodies on the platform sound device: the buffer is created with
 * flags chosen from the resource's 3D type, the port's 3D quality, free hardware memory and
 * effects, and is filled whole once or half a second at a time for a stream. Hard3d sounds take
 * their 3D values through the buffer's 3D interface, which Get3d fetches anew on each call; for
 * other types it is empty, so the single-value 3D setters do nothing. Every method checks m_Buffer
 * first, so nothing reaches the device before CreateBuffer succeeds. Device failures are written
 * with AudioLogLine and the method returns early.
 */
#include "audio/AudioSoundDx8.h"

#include "audio/AudioLog.h"
#include "audio/AudioPort.h"
#include "audio/AudioPortDx8.h"
#include "audio/AudioZoneAccess.h"
#include "audio/PlugSound.h"
#include "audio/SoundSample.h"

#include <algorithm>
#include <cstring>

namespace
{
SSoundVector ToSound(const GmVec3& v)
{
    return {v.x, v.y, v.z};
}

// The sample the sound's file has open now (nothing is loaded).
CSoundSample* OpenSampleOf(CPlugSound* sound)
{
    if (!sound)
        return nullptr;
    // An instance reads from its primary's file; a sound without primary from its own.
    CPlugSound* primary = sound->GetPrimary() ? sound->GetPrimary() : sound;
    CPlugFileSnd* file = primary->GetSampleFile();
    return file ? file->GetOpenSample() : nullptr;
}
} // namespace

CAudioSoundDx8::CAudioSoundDx8() = default;

CAudioSoundDx8::~CAudioSoundDx8() = default;

bool CAudioSoundDx8::IsPlaying()
{
    // Any nonzero status counts as playing; a failed status read counts as stopped.
    uint32_t status = 0;
    return m_Buffer && SoundSucceeded(m_Buffer->GetStatus(status)) && status != 0;
}

CSoundRef<CSound3dBuffer> CAudioSoundDx8::Get3d()
{
    CSoundRef<CSound3dBuffer> buffer3d;
    CPlugSound* sound = GetSound();
    // Only a Hard3d sound's buffer is asked for its 3D interface.
    if (!m_Buffer || !sound || sound->GetType3d() != CPlugSound::EType3d_Hard3d)
        return buffer3d;
    if (SoundFailed(m_Buffer->Get3dBuffer(buffer3d)) || !buffer3d)
    {
        AudioLogLine("AudioPort error : Unable to retrieve IDirectSound3DBuffer interface ");
        buffer3d = nullptr;
    }
    return buffer3d;
}

void CAudioSoundDx8::Refresh(bool withFx)
{
    CPlugSound* sound = GetSound();
    if (!m_Buffer || !sound)
        return;
    uint32_t status = 0;
    // A failed status read is logged but the refresh goes on with status 0.
    if (SoundFailed(m_Buffer->GetStatus(status)))
        AudioLogLine("AudioPort error : Unable to retrieve DirectSoundBuffer status");
    // A lost buffer's contents are gone, so after restoring it is filled again from the sample.
    if (status & SoundStatus_BufferLost)
    {
        if (SoundFailed(m_Buffer->Restore()))
        {
            AudioLogLine("AudioPort error : Unable to restore DirectSoundBuffer");
            return;
        }
        if (CSoundSample* sample = sound->GetSampleData())
            FillBuffer(sample);
    }
    ApplyVolume();
    // Buffers built for effects have no frequency control and skip this.
    if (m_HasFrequencyControl && SoundFailed(m_Buffer->SetFrequency(sound->GetFrequency())))
        AudioLogLine("AudioPort error : Unable to set frequency in IDirectSoundBuffer");
    if (sound->GetType3d() == CPlugSound::EType3d_Hard3d)
    {
        CSoundRef<CSound3dBuffer> buffer3d;
        if (SoundFailed(m_Buffer->Get3dBuffer(buffer3d)) || !buffer3d)
        {
            AudioLogLine("AudioPort error : Unable to retrieve IDirectSound3DBuffer interface");
            return;
        }
        SSound3dParams params;
        params.m_Position = ToSound(sound->GetPosition());
        params.m_Velocity = ToSound(sound->GetVelocity());
        params.m_InsideConeAngle = sound->GetInsideConeAngle();
        params.m_OutsideConeAngle = sound->GetOutsideConeAngle();
        params.m_ConeOrientation = ToSound(sound->GetDirection());
        params.m_ConeOutsideVolume = sound->GetConeOutsideVolume();
        params.m_MinDistance = sound->GetMinDistance();
        params.m_MaxDistance = sound->GetMaxDistance();
        params.m_Mode = sound->GetMode3d();
        // All 3D values go to the device in one immediate call.
        buffer3d->SetAllParameters(params, SoundApply_Immediate);
    }
    if (withFx && sound->CanHaveFx())
        ApplyFxChain();
}

void CAudioSoundDx8::ApplyVolume()
{
    CPlugSound* sound = GetSound();
    // Soft3d volume is left to the port's per-frame update, which derives it from distance.
    if (!m_Buffer || !sound || !sound->IsAudible() || sound->GetType3d() == CPlugSound::EType3d_Soft3d)
        return;
    s32 volume = sound->GetVolumeAttenuation();
    if (m_Port)
        volume = m_Port->DuckedVolume(sound, volume);
    // A ducked value outside the port's range is held at its nearer bound.
    m_Buffer->SetVolume(std::clamp(volume, CAudioPort::MinVolume, CAudioPort::MaxVolume));
}

void CAudioSoundDx8::ApplyPosition()
{
    CPlugSound* sound = GetSound();
    CSoundRef<CSound3dBuffer> buffer3d = Get3d();
    if (!buffer3d)
        return;
    // Kind 1 is the directional sound handled below; any other kind is placed at its own position.
    if (sound->GetSoundKind() != 1) // a point sound
    {
        const GmVec3& p = sound->GetPosition();
        buffer3d->SetPosition(p.x, p.y, p.z, SoundApply_Immediate);
        return;
    }
    // A directional sound: at the listener's distance, on the side opposite
    // to its direction.
    CAudioZoneAccess* access = GetAudioZoneAccess();
    CMwNod* listener = m_Port ? m_Port->GetListener() : nullptr;
    const GmIso4* location = access && listener ? access->GetListenerLocation(listener) : nullptr;
    if (!location)
        return;
    const GmVec3 l = location->m_Trans;
    const f32 d = (sound->GetPosition() - l).GetLength();
    // With a unit direction the sound sits at the listener's distance: listener at the origin,
    // sound at (0,0,10), direction (1,0,0) gives d 10 and (-10,0,0).
    const GmVec3 p = l - sound->GetDirection() * d;
    buffer3d->SetPosition(p.x, p.y, p.z, SoundApply_Immediate);
}

bool CAudioSoundDx8::PlayBuffer()
{
    CPlugSound* sound = GetSound();
    // A streamed buffer always loops: it is a ring that StreamStep keeps refilling.
    const bool looping = sound && (sound->IsLooping() || sound->IsStreamed());
    if (!m_Buffer || SoundFailed(m_Buffer->Play(looping ? uint32_t(SoundPlay_Looping) : 0u)))
    {
        AudioLogLine("AudioPort error : Unable to play DirectSoundBuffer");
        return false;
    }
    return true;
}

bool CAudioSoundDx8::PauseBuffer()
{
    if (!m_Buffer || SoundFailed(m_Buffer->Stop()))
    {
        AudioLogLine("AudioPort error : Unable to pause DirectSoundBuffer");
        return false;
    }
    return true;
}

bool CAudioSoundDx8::StopBuffer()
{
    // Stop is a pause plus a rewind to the buffer's start.
    if (!PauseBuffer())
        return false;
    if (SoundFailed(m_Buffer->SetCurrentPosition(0)))
    {
        AudioLogLine("AudioPort error : Unable to stop DirectSoundBuffer");
        return false;
    }
    return true;
}

void CAudioSoundDx8::CreateBuffer()
{
    CPlugSound* sound = GetSound();
    auto* port = static_cast<CAudioPortDx8*>(m_Port);
    if (!sound || !port || !port->IsReady() || !port->GetDevice())
        return;
    CSoundSample* sample = sound->GetSampleData();
    const SSoundWaveFormat* format = sample ? sample->GetFormat() : nullptr;
    if (!format)
        return;
    // Assumed here, withdrawn below when the buffer is built for effects.
    m_HasFrequencyControl = 1;
    // Removed and added again so the sound listens to its resource exactly once and gets its
    // change codes.
    sound->ListenerRemove(this);
    sound->ListenerAdd(this);

    const u32 type = sound->GetType3d();
    const bool hard3d = type == CPlugSound::EType3d_Hard3d;
    SSoundBufferDescription description;
    description.m_Format.m_FormatTag = format->m_FormatTag;
    description.m_Format.m_Channels = format->m_Channels;
    description.m_Format.m_SamplesPerSec = format->m_SamplesPerSec;
    description.m_Format.m_AvgBytesPerSec = format->m_AvgBytesPerSec;
    description.m_Format.m_BlockAlign = format->m_BlockAlign;
    description.m_Format.m_BitsPerSample = format->m_BitsPerSample;
    description.m_BufferBytes = sample->GetDataSize();
    const bool streamed = sound->IsStreamed();
    // A stream's buffer holds one second: two half-buffers.
    if (streamed)
        description.m_BufferBytes = 2 * GetHalfBufferSize();

    bool software = hard3d; // every Hard3d sound plays in software
    bool placed = false;
    if (hard3d)
    {
        description.m_Flags = SoundBuffer_Hard3dSet;
        switch (port->GetQuality3d())
        {
        case CAudioPort::EQuality3d_NoHrtf:
            description.m_Algorithm3d = Sound3dAlgorithm_NoVirtualization;
            // No HRTF skips the hardware memory check below.
            placed = true; // no placement step
            break;
        case CAudioPort::EQuality3d_HrtfLight:
            description.m_Algorithm3d = Sound3dAlgorithm_HrtfLight;
            break;
        case CAudioPort::EQuality3d_HrtfFull:
            description.m_Algorithm3d = Sound3dAlgorithm_HrtfFull;
            break;
        default:
            description.m_Algorithm3d = Sound3dAlgorithm_Default;
            break;
        }
    }
    else
    {
        description.m_Flags = SoundBuffer_PlainSet;
        description.m_Algorithm3d = Sound3dAlgorithm_Default;
    }
    if (!placed)
    {
        SSoundCaps caps = port->GetCaps();
        // Short of contiguous hardware memory (buffer 176400, free 100000) the device is compacted
        // and asked again; still short, the buffer goes to software.
        if (caps.m_MaxContigFreeHwMemBytes < description.m_BufferBytes)
        {
            port->GetDevice()->Compact();
            caps = port->GetCaps();
            if (caps.m_MaxContigFreeHwMemBytes < description.m_BufferBytes)
                software = true;
        }
        else if (caps.m_FreeHwMixingStaticBuffers > 0 && !hard3d)
            description.m_Flags |= SoundBuffer_LocHardware;
    }
    if (software)
    {
        // A software buffer cannot be static or in hardware.
        description.m_Flags &= ~u32(SoundBuffer_Static | SoundBuffer_LocHardware);
        description.m_Flags |= SoundBuffer_LocSoftware;
    }
    // Only mono Soft3d buffers can pan; the port sets their pan each frame.
    if ((type == CPlugSound::EType3d_Soft3d || type == CPlugSound::EType3d_Soft3dNoAttenuation) &&
        format->m_Channels == 1)
        description.m_Flags |= SoundBuffer_CtrlPan;
    if (sound->CanHaveFx())
    {
        description.m_Flags &= ~u32(SoundBuffer_Static | SoundBuffer_CtrlFrequency);
        description.m_Flags |= SoundBuffer_CtrlFx;
        // Effects rule out frequency control, so Refresh and ApplyFrequency skip the frequency.
        m_HasFrequencyControl = 0;
    }
    // The sample keeps a copy of the flags and the algorithm, in the first byte with the rest
    // zeroed.
    SSoundBufferDesc& kept = sample->GetDescription();
    kept.m_Flags = description.m_Flags;
    std::memset(kept.m_Algorithm3d, 0, sizeof(kept.m_Algorithm3d));
    kept.m_Algorithm3d[0] = static_cast<u8>(description.m_Algorithm3d);

    CSoundRef<CSoundBuffer> buffer;
    if (SoundFailed(port->GetDevice()->CreateSoundBuffer(description, buffer)) || !buffer)
    {
        if (!streamed)
            AudioLogLine("AudioPort error : Unable to create DirectSoundBuffer");
        // Without a buffer the sound stops listening to its resource's changes.
        sound->ListenerRemove(this);
        return;
    }
    m_Buffer = buffer;
    // The read offset is kept, so RecreateBuffer can move it back before this refill.
    m_StreamWriteOffset = 0;
    m_StreamEndOffset = -1;
    m_EndOfData = 0;
    m_StopAtEnd = 0;
    // A static buffer takes the whole sample in one fill; a stream needs two, one for each half.
    FillBuffer(sample);
    if (streamed)
        FillBuffer(sample);
    SetFxBuffer(m_Buffer.Get());
    sample->SetRecordedBuffer(m_Buffer.Get());
}

void CAudioSoundDx8::ReleaseBuffer()
{
    // The offsets are reset even when there is no buffer.
    m_StreamReadOffset = 0;
    m_StreamWriteOffset = 0;
    if (!m_Buffer)
        return;
    CMwNodRef<CAudioSound> keep(this);
    if (CPlugSound* sound = GetSound())
        sound->ListenerRemove(this);
    // Pause stops the device buffer and drops the stream command before the buffer goes.
    Pause();
    if (CSoundSample* sample = OpenSampleOf(GetSound()))
        sample->SetRecordedBuffer(nullptr);
    if (m_Port)
        m_Port->RemovePlayingSound(this);
    SetFxBuffer(nullptr);
    m_Buffer = nullptr;
}

void CAudioSoundDx8::RecreateBuffer()
{
    CPlugSound* sound = GetSound();
    if (sound && sound->IsStreamed())
    {
        // The old buffer's unplayed second is lost, so reading moves back two half-buffers,
        // wrapping through the sample: read 50000, half 88200, size 1000000 gives 873600; a
        // negative result stays 0.
        const s64 back = static_cast<s64>(m_StreamReadOffset) - 2 * static_cast<s64>(GetHalfBufferSize());
        CSoundSample* sample = sound->GetSampleData();
        const s64 size = sample ? sample->GetDataSize() : 0;
        m_StreamReadOffset = static_cast<u32>(back < 0 ? std::max<s64>(back + size, 0) : back);
    }
    CreateBuffer();
}

void CAudioSoundDx8::FillBuffer(CSoundSample* sample)
{
    CPlugSound* sound = GetSound();
    if (!m_Buffer || !sample || !sound)
        return;
    const SSoundWaveFormat* format = sample->GetFormat();
    // Silence is the midpoint of the sample format: 0x80 for unsigned 8-bit, 0 otherwise.
    const u8 silence = format && format->m_BitsPerSample == 8 ? 0x80 : 0;
    const u8* source = nullptr;
    u32 length = 0;
    bool silent = false;
    if (sound->IsStreamed())
    {
        const u32 half = GetHalfBufferSize();
        const bool looping = sound->IsLooping();
        // Once the end of a sample that does not loop is in the buffer, the
        // other half gets silence, so that the start never plays again.
        silent = !looping && (m_EndOfData || m_StopAtEnd);
        if (!silent)
        {
            sample->SetBlockSize(half);
            u32 bytesRead = 0, next = 0, tail = 0;
            // Reads one half from the read offset; at the end of data tail, added to the write
            // offset, gives the buffer position where the sample ends.
            const bool end = sample->StreamRead(m_StreamReadOffset, half, looping, bytesRead, next, tail);
            m_EndOfData = end ? 1 : 0;
            if (end)
                m_StreamEndOffset = static_cast<s32>(m_StreamWriteOffset + tail);
            m_StreamReadOffset = next;
            source = sample->GetBytes();
        }
        // The whole half: StreamRead leaves silence after a last piece.
        length = half;
        // Without bytes, or with fewer than a half, the half is written as silence.
        if (!silent && (!source || sample->GetBlockSize() < length))
            silent = true;
    }
    else
    {
        sample->LoadAll();
        m_StreamWriteOffset = 0;
        source = sample->GetBytes();
        // A static buffer gets the whole sample at offset 0, no more than its data or loaded
        // block.
        length = std::min(sample->GetDataSize(), sample->GetBlockSize());
        if (!source)
            return;
    }
    if (length == 0)
        return;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    // A lock crossing the buffer's end returns two regions; the source is split between them.
    if (SoundFailed(m_Buffer->Lock(m_StreamWriteOffset, length, first, firstBytes, second, secondBytes, 0)))
    {
        AudioLogLine("AudioPort error : Unable to lock DirectSoundBuffer");
        return;
    }
    if (silent)
    {
        std::memset(first, silence, firstBytes);
        if (second)
            std::memset(second, silence, secondBytes);
    }
    else
    {
        std::memcpy(first, source, firstBytes);
        if (second)
            std::memcpy(second, source + firstBytes, secondBytes);
    }
    if (SoundFailed(m_Buffer->Unlock(first, firstBytes, second, secondBytes)))
    {
        AudioLogLine("AudioPort error : Unable to unlock DirectSoundBuffer");
        return;
    }
    // Alternates the halves: 0 becomes length (a half for a stream), anything else 0.
    m_StreamWriteOffset = m_StreamWriteOffset == 0 ? length : 0;
}

void CAudioSoundDx8::ApplyVelocity()
{
    if (CSoundRef<CSound3dBuffer> buffer3d = Get3d())
    {
        const GmVec3& v = GetSound()->GetVelocity();
        buffer3d->SetVelocity(v.x, v.y, v.z, SoundApply_Immediate);
    }
}

void CAudioSoundDx8::ApplyFrequency()
{
    CPlugSound* sound = GetSound();
    if (!m_Buffer || !sound || !m_HasFrequencyControl)
        return;
    // The port's factor scales the resource frequency, truncated: 22050 x 1.5 gives 33075.
    const f32 factor = m_Port ? m_Port->GetFrequencyFactor() : 1.0f;
    m_Buffer->SetFrequency(static_cast<u32>(static_cast<f32>(sound->GetFrequency()) * factor));
}

void CAudioSoundDx8::ApplyMode3d()
{
    if (CSoundRef<CSound3dBuffer> buffer3d = Get3d())
        buffer3d->SetMode(GetSound()->GetMode3d(), SoundApply_Immediate);
}

void CAudioSoundDx8::RecreateForType3d()
{
    CPlugSound* sound = GetSound();
    if (!m_Buffer || !sound)
        return;
    CMwNodRef<CAudioSound> keep(this);
    // Playing state is read before Stop, which takes the sound out of the playing list.
    const bool playing = m_Port && m_Port->IsSoundPlaying(sound);
    Stop();
    ReleaseBuffer();
    CreateBuffer();
    if (playing)
        Play();
}

void CAudioSoundDx8::ApplyMinDistance()
{
    if (CSoundRef<CSound3dBuffer> buffer3d = Get3d())
        buffer3d->SetMinDistance(GetSound()->GetMinDistance(), SoundApply_Immediate);
}

void CAudioSoundDx8::ApplyMaxDistance()
{
    if (CSoundRef<CSound3dBuffer> buffer3d = Get3d())
        buffer3d->SetMaxDistance(GetSound()->GetMaxDistance(), SoundApply_Immediate);
}

void CAudioSoundDx8::ApplyConeOrientation()
{
    if (CSoundRef<CSound3dBuffer> buffer3d = Get3d())
    {
        const GmVec3& d = GetSound()->GetDirection();
        buffer3d->SetConeOrientation(d.x, d.y, d.z, SoundApply_Immediate);
    }
}

void CAudioSoundDx8::ApplyConeAngles()
{
    if (CSoundRef<CSound3dBuffer> buffer3d = Get3d())
        buffer3d->SetConeAngles(GetSound()->GetInsideConeAngle(), GetSound()->GetOutsideConeAngle(),
                                SoundApply_Immediate);
}

void CAudioSoundDx8::ApplyConeOutsideVolume()
{
    if (CSoundRef<CSound3dBuffer> buffer3d = Get3d())
        buffer3d->SetConeOutsideVolume(GetSound()->GetConeOutsideVolume(), SoundApply_Immediate);
}

void CAudioSoundDx8::GetPlayPosition(u32& out)
{
    uint32_t play = 0;
    // Without a buffer or on failure the value is left unchanged, which StreamStep reads as no
    // cursor.
    if (m_Buffer && SoundSucceeded(m_Buffer->GetCurrentPosition(&play, nullptr)))
        out = play;
}
