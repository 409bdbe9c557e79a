// CAudioNod: the base of the playing audio objects (the sounds and the
// musics). It ties the object to its audio resource (not counted: the
// resource owns the object) and to one device buffer, the effect buffer,
// through which the resource's effect chain is applied: one SetFx for the
// whole chain, then each effect's parameters in chain order. The object
// listens to the effects of the chain while they are set, so that a
// parameter change re-applies that one effect at its place in the chain.
//
// The object holds a reference to each effect it listens to, so that an
// effect dropped from the chain meanwhile is still there to be left: the
// object leaves the effects no longer applied when a chain is set again,
// all of them when the chain is removed, on the Detach calls and when it is
// destroyed, so no effect keeps a listener that is gone. Failures are
// "AudioPort error : " log lines; the object plays on with the effects it has.
#pragma once

#include "audio/PlugAudioFx.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "platform/sound/SoundDevice.h"

class CPlugAudio;

class CAudioNod : public CMwNod
{
    MW_DECLARE_CLASS(CAudioNod, 0x10002000)
public:
    // The device's effect table holds this many effects; a longer chain
    // applies its first MaxFxCount.
    static constexpr u32 MaxFxCount = 9;

    CAudioNod();
    // Releases the effect buffer.
    ~CAudioNod() override;

    CPlugAudio* GetResource() const { return m_Resource; }
    void SetResource(CPlugAudio* resource) { m_Resource = resource; }
    CSoundBuffer* GetFxBuffer() const { return m_FxBuffer.Get(); }
    // A buffer other than the current one starts without effects: the flag
    // is cleared and the effects are left until the chain is applied to it.
    void SetFxBuffer(CSoundBuffer* buffer);
    bool AreFxsSet() const { return m_FxsSet != 0; }

    // Gives the resource's whole effect chain to the effect buffer (an
    // empty chain removes the effects when some are set).
    void ApplyFxChain();
    // Sets one effect's parameters on the effect buffer; index is its place
    // in the chain.
    void ApplyFxParams(CPlugAudioFx* fx, s32 index);
    // Stop listening to the chain's effects, then the resource drops its
    // copied, respectively its non-persistent, effects.
    void DetachCopiedFxs();
    void DetachTransientFxs();

    // An effect of the chain whose parameters changed is re-applied.
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override;

    // The effects the object listens to now (tests read them).
    u32 GetListenedFxCount() const { return m_ListenedFxs.GetCount(); }
    bool IsListeningTo(const CPlugAudioFx* fx) const;

protected:
    CPlugAudio* m_Resource = nullptr; // not counted
    CSoundRef<CSoundBuffer> m_FxBuffer;
    u32 m_FxsSet = 0;

private:
    void Listen(CPlugAudioFx* fx);
    // Leaves every effect listened to that is not among the first count of
    // the resource's chain (count 0: all of them).
    void LeaveFxsBeyond(u32 count);

    CFastBuffer<CMwNodRef<CPlugAudioFx>> m_ListenedFxs;
};
