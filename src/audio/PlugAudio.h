// CPlugAudio: the abstract base of the audio resources (sounds, sound moods,
// music). It holds the looping flag, whether the effect chain is archived
// with the resource, and the effect chain itself: effects in application
// order, each held once. The nine add actions append a new effect of their
// class; effects added by code are transient until marked persistent, and
// writing the resource drops them. A resource asks the audio runtime for its
// playing object through the process-wide AudioObjectHook, which the audio
// port installs while it runs.
#pragma once

#include "audio/PlugAudioFx.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/base/Plug.h"

class CPlugAudio : public CPlug
{
    MW_DECLARE_CLASS(CPlugAudio, 0x09001000)
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_IsLooping = ClassId,
        Member_CanHaveFx,
        Member_AudioFxs,
        Member_AddFxChorus,
        Member_AddFxCompressor,
        Member_AddFxDistortion,
        Member_AddFxEcho,
        Member_AddFxFlanger,
        Member_AddFxGargle,
        Member_AddFxParamEq,
        Member_AddFxReverb,
        Member_AddFxWavesReverb,
        Member_LastAddedFx,
    };

    // The audio runtime's maker of playing objects: called with a resource
    // that wants one. Empty while no audio port runs.
    using AudioObjectHookFn = s32 (*)(CPlugAudio* resource);
    static inline AudioObjectHookFn AudioObjectHook = nullptr;
    // Calls the hook with this resource when it is set; 0 otherwise.
    s32 CallAudioObjectHook();

    CPlugAudio() = default;
    // Releases every effect of the chain.
    ~CPlugAudio() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // 0x09001000: CanHaveFx, then (when set) the persistent effects.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The runtime no longer needs the resource's loaded data; nothing here.
    virtual void ReleaseData() {}

    bool IsLooping() const { return m_IsLooping != 0; }
    void SetIsLooping(bool looping) { m_IsLooping = looping ? 1u : 0u; }
    bool CanHaveFx() const { return m_CanHaveFx != 0; }
    void SetCanHaveFx(bool can) { m_CanHaveFx = can ? 1u : 0u; }

    // ---- The effect chain ----
    // Appends the effect (one reference) and makes it the last added, unless
    // it is in the chain already (then nothing changes).
    void AddFx(CPlugAudioFx* effect);
    // Removes the effect (order kept); nothing when it is not in the chain.
    void RemoveFx(CPlugAudioFx* effect);
    // Removes the effect at the index (order kept); nothing past the count.
    void RemoveFxAt(u32 index);
    // Remove every transient (not persistent) / every copied effect; the
    // last effect fills each gap, so the order may change. The last added
    // effect is cleared.
    void RemoveTransientFxs();
    void RemoveCopiedFxs();
    u32 GetFxCount() const { return m_AudioFxs.GetCount(); }
    CPlugAudioFx* GetFx(u32 index) const
    {
        return index < m_AudioFxs.GetCount() ? m_AudioFxs[index] : nullptr;
    }
    s32 FindFx(const CPlugAudioFx* effect) const;
    CPlugAudioFx* GetLastAddedFx() const { return m_LastAddedFx; }

private:
    template <class Test>
    void RemoveFxsWhere(Test test);
    // The chain element named at the cursor (an index or an identifier):
    // MwParam_Ok with its index, else a non-zero result.
    u32 PopFxElement(CMwMemberPath* path, u32& index);

    u32 m_IsLooping = 0;
    u32 m_CanHaveFx = 0;
    // Each entry holds one reference (the reflected view reads them as nodes).
    CFastBuffer<CPlugAudioFx*> m_AudioFxs;
    CPlugAudioFx* m_LastAddedFx = nullptr; // no reference of its own
};
