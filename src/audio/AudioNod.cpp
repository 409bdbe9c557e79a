/*
 * Applies an audio resource's effect chain to the object's effect buffer and keeps it current.
 * ApplyFxChain sets every effect kind in one call, then sets each effect's parameters by its chain
 * index and registers the object as a listener of each applied effect. OnNodChanged routes a
 * parameter change of a listened effect back to ApplyFxParams at the effect's current place.
 * LeaveFxsBeyond is the only path that drops listeners, and it removes the registration and the
 * held reference together, so m_ListenedFxs matches what the object is registered with.
 */
#include "audio/AudioNod.h"

#include "audio/PlugAudio.h"
#include "audio/PlugAudioFx.h"
#include "audio/PlugAudioFxReverb.h"
#include "foundation/base/Log.h"

#include <algorithm>

MW_REGISTER_ABSTRACT(CAudioNod, CMwNod)

namespace
{
// The device's interface name of each effect kind, as the log lines give it.
const char* const s_FxInterfaceNames[SoundFx_KindCount] = {
    "IDirectSoundFXChorus8",  "IDirectSoundFXCompressor8",  "IDirectSoundFXDistortion8",
    "IDirectSoundFXEcho8",    "IDirectSoundFXFlanger8",     "IDirectSoundFXGargle8",
    "IDirectSoundFXParamEq8", "IDirectSoundFXI3DL2Reverb8", "IDirectSoundFXWavesReverb8",
};

// Each call rebuilds the shared LogLine from scratch and flushes it, so the up to three parts
// become one CRLF-terminated line.
void LogAudioLine(const char* first, const char* second = "", const char* third = "")
{
    LogLine.Clear();
    LogLine << first << second << third << "\r\n";
    LogFlush();
}
} // namespace

CAudioNod::CAudioNod() = default;

CAudioNod::~CAudioNod()
{
    // The effect buffer goes with its handle.
    LeaveFxsBeyond(0);
}

void CAudioNod::SetFxBuffer(CSoundBuffer* buffer)
{
    // Setting the same buffer again keeps the flag and the listeners; only a real change resets
    // them.
    if (buffer == m_FxBuffer.Get())
        return;
    // Another buffer (or none) carries no effect of the chain.
    m_FxBuffer = buffer;
    m_FxsSet = 0;
    LeaveFxsBeyond(0);
}

void CAudioNod::ApplyFxChain()
{
    // Without a resource or an effect buffer nothing is applied, and the flag and the listeners
    // stay as they are.
    if (!m_Resource || !m_FxBuffer)
        return;
    CSoundBuffer* buffer = m_FxBuffer.Get();
    const u32 count = m_Resource->GetFxCount();
    if (count == 0)
    {
        // An empty chain on a buffer with no effects set needs no device call.
        if (!m_FxsSet)
            return;
        // A count of 0 with null tables asks the buffer to drop all its effects; the flag and the
        // listeners are cleared even when that call fails, and only the log line reports it.
        const SoundResult result = buffer->SetFx(0, nullptr, nullptr);
        m_FxsSet = 0;
        LeaveFxsBeyond(0);
        if (SoundFailed(result))
            LogAudioLine("AudioPort error : Unable to remove Fx in IDirectSoundBuffer");
        return;
    }

    // The device's table holds MaxFxCount effects: the rest of a longer chain is not applied.
    const u32 applied = std::min(count, MaxFxCount);
    // Example: a chain of 12 effects gives applied = 9 and logs the warning; effects 9 to 11 get
    // neither a place in the table nor a listener.
    if (count > MaxFxCount)
    {
        LogLine.Clear();
        LogLine.AppendFormat("AudioPort warning : The effect chain has %u effects; only the first %u are "
                             "applied\r\n",
                             count, MaxFxCount);
        LogFlush();
    }
    SSoundFxDescription descriptions[MaxFxCount];
    u32 results[MaxFxCount] = {};
    for (u32 i = 0; i < applied; ++i)
        descriptions[i] = SSoundFxDescription{0, m_Resource->GetFx(i)->GetFxKind()};
    // On a failed SetFx the method returns before touching the flag or the listeners, so the
    // object keeps listening to the effects it listened to before.
    if (SoundFailed(buffer->SetFx(applied, descriptions, results)))
    {
        LogAudioLine("AudioPort error : Unable to set fx in IDirectSoundBuffer");
        return;
    }
    m_FxsSet = 1;
    // Listeners on effects outside the first applied places are left before new ones are added;
    // Listen skips an effect already listened to, so a kept effect is not registered twice.
    LeaveFxsBeyond(applied);
    for (u32 i = 0; i < applied; ++i)
    {
        CPlugAudioFx* fx = m_Resource->GetFx(i);
        Listen(fx);
        // Parameters are set only after the whole chain is in place, because ApplyFxParams looks
        // the effect object up on the buffer by kind and index.
        ApplyFxParams(fx, static_cast<s32>(i));
    }
    buffer->Stop();
}

void CAudioNod::ApplyFxParams(CPlugAudioFx* fx, s32 index)
{
    // An effect out of the chain (-1) or past the applied ones has no place on the buffer.
    if (!fx || !m_FxBuffer || index < 0 || static_cast<u32>(index) >= MaxFxCount)
        return;
    const u32 kind = fx->GetFxKind();
    // A kind past the name table has nothing to look up and is ignored without a log line.
    if (kind >= SoundFx_KindCount)
        return;
    const char* const name = s_FxInterfaceNames[kind];
    CSoundRef<CSoundFx> object;
    if (SoundFailed(m_FxBuffer->GetObjectInPath(kind, static_cast<u32>(index), object)) || !object)
    {
        LogAudioLine("AudioPort error : Unable to retrieve in ", name, " interface");
        return;
    }
    switch (kind)
    {
    case SoundFx_WavesReverb:
        // Its result is not looked at.
        object->SetAllParameters(fx->GetParams(), fx->GetParamsSize());
        break;
    case SoundFx_I3dl2Reverb:
    {
        // Only a reverb resource carries a preset and a quality; an I3DL2 effect of another class
        // gets no parameters at all.
        if (!fx->IsKindOf(CPlugAudioFxReverb::ClassId))
            break;
        const auto* reverb = static_cast<const CPlugAudioFxReverb*>(fx);
        // Preset_None means the explicit parameters are used; any other preset is set instead of
        // them. The quality is set in both cases.
        if (reverb->GetPreset() == CPlugAudioFxReverb::Preset_None)
        {
            if (SoundFailed(object->SetAllParameters(reverb->GetParams(), reverb->GetParamsSize())))
                LogAudioLine("AudioPort error : Unable to set parameter in ", name);
        }
        else if (SoundFailed(object->SetPreset(reverb->GetPreset())))
            LogAudioLine("AudioPort error : Unable to set preset in ", name);
        if (SoundFailed(object->SetQuality(reverb->GetQuality())))
            LogAudioLine("AudioPort error : Unable to set quality in ", name);
        break;
    }
    default:
        if (SoundFailed(object->SetAllParameters(fx->GetParams(), fx->GetParamsSize())))
            LogAudioLine("AudioPort error : Unable to set parameter in ", name);
        break;
    }
    // The effect object is released with its handle.
}

void CAudioNod::DetachCopiedFxs()
{
    // Listening stops before the resource drops effects, so no dropped effect keeps this object as
    // its listener.
    LeaveFxsBeyond(0);
    if (m_Resource)
        m_Resource->RemoveCopiedFxs();
}

void CAudioNod::DetachTransientFxs()
{
    LeaveFxsBeyond(0);
    if (m_Resource)
        m_Resource->RemoveTransientFxs();
}

void CAudioNod::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    if (memberId && *memberId == CPlugAudioFx::ParamsChanged && sender &&
        sender->IsKindOf(CPlugAudioFx::ClassId))
    {
        auto* fx = static_cast<CPlugAudioFx*>(sender);
        // The index is looked up at the time of the change, so an effect that moved in the chain
        // is applied at its new place; one no longer in the chain gives -1 and is skipped, but the
        // message is still not passed to the base.
        const s32 index = m_Resource ? m_Resource->FindFx(fx) : -1;
        if (index >= 0)
            ApplyFxParams(fx, index);
        return;
    }
    CMwNod::OnNodChanged(memberId, sender, value);
}

bool CAudioNod::IsListeningTo(const CPlugAudioFx* fx) const
{
    for (const CMwNodRef<CPlugAudioFx>& listened : m_ListenedFxs)
        if (listened.Get() == fx)
            return true;
    return false;
}

void CAudioNod::Listen(CPlugAudioFx* fx)
{
    if (!fx || IsListeningTo(fx))
        return;
    fx->ListenerAdd(this);
    m_ListenedFxs.Add(CMwNodRef<CPlugAudioFx>(fx));
}

void CAudioNod::LeaveFxsBeyond(u32 count)
{
    // Walks from the end, so RemoveAt does not shift the entries not yet visited.
    for (u32 i = m_ListenedFxs.GetCount(); i-- > 0;)
    {
        CPlugAudioFx* fx = m_ListenedFxs[i].Get();
        bool kept = false;
        // An effect is kept when it is among the first count places of the resource's chain; with
        // no resource or a count of 0 none is kept. Example: count 2 with chain A, B, C keeps A
        // and B and leaves C.
        for (u32 place = 0; m_Resource && place < count && !kept; ++place)
            kept = m_Resource->GetFx(place) == fx;
        if (kept)
            continue;
        fx->ListenerRemove(this);
        m_ListenedFxs.RemoveAt(i);
    }
}
