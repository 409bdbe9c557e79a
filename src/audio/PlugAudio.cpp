/*
 * Keeps an audio resource's effect chain: a buffer of raw effect pointers, each owning one
 * reference, and a last-added pointer that owns none and that every removal path either clears or
 * checks. AddFx, RemoveFxAt and RemoveFxsWhere change the chain at run time. The reflected member
 * calls (VirtualSet, VirtualAdd, VirtualSub) either turn into those calls or use PopFxElement to
 * pass the rest of the path to one element's own parameters. ArchiveChunk writes only persistent
 * effects. On read it collects the new effects in a vector before touching the chain, so a throw
 * partway through leaves the old chain and flags in place.
 */
#include "audio/PlugAudio.h"

#include "audio/PlugAudioFxChorus.h"
#include "audio/PlugAudioFxCompressor.h"
#include "audio/PlugAudioFxDistortion.h"
#include "audio/PlugAudioFxEcho.h"
#include "audio/PlugAudioFxFlanger.h"
#include "audio/PlugAudioFxGargle.h"
#include "audio/PlugAudioFxParamEq.h"
#include "audio/PlugAudioFxReverb.h"
#include "audio/PlugAudioFxWavesReverb.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

#include <vector>

MW_REGISTER_ABSTRACT(CPlugAudio, CPlug)

namespace
{
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
// The add actions are write-only and are handled in VirtualSet, so the MwAccess_VirtualSet flag
// sends them there.
constexpr u32 AddAction = MwAccess_Write | MwAccess_VirtualSet;
} // namespace

struct CPlugAudio::SMwMembers
{
    using C = CPlugAudio;
    // Both flags are reflected as Bool over u32 fields, and the C++ setters store only 1 or 0.
    static inline CMwMemberInfo IsLooping = MwMemberValue(EMwType_Bool, Member_IsLooping, "IsLooping",
                                                          MW_FIELD(C, m_IsLooping), "Is Looping", ReadWrite);
    static inline CMwMemberInfo CanHaveFx = MwMemberValue(EMwType_Bool, Member_CanHaveFx, "CanHaveFx",
                                                          MW_FIELD(C, m_CanHaveFx), "Can Have Fx", ReadWrite);
    // The container has no Write access, so the chain is never assigned whole. VirtualSet only
    // forwards into one element, while VirtualAdd and VirtualSub append, remove or forward.
    static inline CMwMemberInfoContainer AudioFxs =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_AudioFxs, "AudioFxs",
                          MW_FIELD(C, m_AudioFxs), "Audio Fxs",
                          MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet |
                              MwAccess_VirtualAdd | MwAccess_VirtualSub,
                          MwToolFlags_Default, MwAccess_Read, "Audio Fx", &CPlugAudioFx::s_MwClassInfo);
    // The nine action ids run consecutively from Member_AddFxChorus to Member_AddFxWavesReverb,
    // and VirtualSet tests them as that range, so a new action must keep the run unbroken.
    static inline CMwMemberInfoAction AddFxChorus = MwMemberAction(
        Member_AddFxChorus, "AddFxChorus", MW_VIRTUAL_HANDLER_ACTION, "Add Fx Chorus", AddAction);
    static inline CMwMemberInfoAction AddFxCompressor = MwMemberAction(
        Member_AddFxCompressor, "AddFxCompressor", MW_VIRTUAL_HANDLER_ACTION, "Add Fx Compressor", AddAction);
    static inline CMwMemberInfoAction AddFxDistortion = MwMemberAction(
        Member_AddFxDistortion, "AddFxDistortion", MW_VIRTUAL_HANDLER_ACTION, "Add Fx Distortion", AddAction);
    static inline CMwMemberInfoAction AddFxEcho =
        MwMemberAction(Member_AddFxEcho, "AddFxEcho", MW_VIRTUAL_HANDLER_ACTION, "Add Fx Echo", AddAction);
    static inline CMwMemberInfoAction AddFxFlanger = MwMemberAction(
        Member_AddFxFlanger, "AddFxFlanger", MW_VIRTUAL_HANDLER_ACTION, "Add Fx Flanger", AddAction);
    static inline CMwMemberInfoAction AddFxGargle = MwMemberAction(
        Member_AddFxGargle, "AddFxGargle", MW_VIRTUAL_HANDLER_ACTION, "Add Fx Gargle", AddAction);
    static inline CMwMemberInfoAction AddFxParamEq = MwMemberAction(
        Member_AddFxParamEq, "AddFxParamEq", MW_VIRTUAL_HANDLER_ACTION, "Add Fx ParamEq", AddAction);
    static inline CMwMemberInfoAction AddFxReverb = MwMemberAction(
        Member_AddFxReverb, "AddFxReverb", MW_VIRTUAL_HANDLER_ACTION, "Add Fx Reverb", AddAction);
    static inline CMwMemberInfoAction AddFxWavesReverb =
        MwMemberAction(Member_AddFxWavesReverb, "AddFxWavesReverb", MW_VIRTUAL_HANDLER_ACTION,
                       "Add Fx Waves Reverb", AddAction);
    // Read-only view of m_LastAddedFx, which holds no reference; it can be null after removals or
    // a read.
    static inline CMwMemberInfoClass LastAddedFx =
        MwMemberClass(Member_LastAddedFx, "LastAddedFx", MW_FIELD(C, m_LastAddedFx), "Last Added Fx",
                      MwAccess_Read, MwToolFlags_Default, &CPlugAudioFx::s_MwClassInfo);

    static inline CMwMemberInfo* const Table[] = {
        &IsLooping,       &CanHaveFx,        &AudioFxs,     &AddFxChorus, &AddFxCompressor,
        &AddFxDistortion, &AddFxEcho,        &AddFxFlanger, &AddFxGargle, &AddFxParamEq,
        &AddFxReverb,     &AddFxWavesReverb, &LastAddedFx};
};
MW_REGISTER_MEMBERS(CPlugAudio, CPlugAudio::SMwMembers::Table)

CPlugAudio::~CPlugAudio()
{
    // Cleared first because it owns no reference. Entries are then popped from the back, each
    // leaving the buffer before the Adopt temporary releases its one reference, so the buffer
    // never points at a released effect.
    m_LastAddedFx = nullptr;
    while (m_AudioFxs.GetCount() > 0)
    {
        CPlugAudioFx* effect = m_AudioFxs[m_AudioFxs.GetCount() - 1];
        m_AudioFxs.RemoveLast();
        (void)CMwNodRef<CPlugAudioFx>::Adopt(effect);
    }
}

s32 CPlugAudio::CallAudioObjectHook()
{
    // With no audio port running, the hook is null and the call answers 0.
    return AudioObjectHook ? AudioObjectHook(this) : 0;
}

// ---------------------------------------------------------------------------
// The effect chain

s32 CPlugAudio::FindFx(const CPlugAudioFx* effect) const
{
    // Linear search by address. The chain never holds null, so FindFx(nullptr) answers -1, which
    // the read path relies on.
    for (u32 i = 0; i < m_AudioFxs.GetCount(); ++i)
        if (m_AudioFxs[i] == effect)
            return static_cast<s32>(i);
    return -1;
}

void CPlugAudio::AddFx(CPlugAudioFx* effect)
{
    // Rejecting null and duplicates keeps each effect in the chain at most once; a duplicate also
    // leaves m_LastAddedFx unchanged.
    if (!effect || FindFx(effect) >= 0)
        return;
    // The temporary reference takes one reference and Detach hands it to the entry without
    // releasing it, so the entry owns exactly one.
    m_AudioFxs.Add(CMwNodRef<CPlugAudioFx>(effect).Detach());
    m_LastAddedFx = effect;
}

void CPlugAudio::RemoveFx(CPlugAudioFx* effect)
{
    // A null effect is skipped without searching.
    const s32 index = effect ? FindFx(effect) : -1;
    if (index >= 0)
        RemoveFxAt(static_cast<u32>(index));
}

void CPlugAudio::RemoveFxAt(u32 index)
{
    if (index >= m_AudioFxs.GetCount())
        return;
    CPlugAudioFx* effect = m_AudioFxs[index];
    // RemoveAt keeps the order. The last-added pointer is cleared only when it names the removed
    // effect, because it would otherwise dangle once the reference is released.
    m_AudioFxs.RemoveAt(index);
    if (m_LastAddedFx == effect)
        m_LastAddedFx = nullptr;
    (void)CMwNodRef<CPlugAudioFx>::Adopt(effect);
}

template <class Test>
void CPlugAudio::RemoveFxsWhere(Test test)
{
    // Swap-with-last removal: i is not advanced after a removal because the moved entry must be
    // tested too. Example: chain A B C where A and C match; A goes and C moves to 0; C is tested
    // and goes, and B moves to 0; B is kept, giving chain B.
    u32 i = 0;
    while (i < m_AudioFxs.GetCount())
    {
        CPlugAudioFx* effect = m_AudioFxs[i];
        if (!test(*effect))
        {
            ++i;
            continue;
        }
        const u32 last = m_AudioFxs.GetCount() - 1;
        m_AudioFxs[i] = m_AudioFxs[last];
        m_AudioFxs.RemoveLast();
        (void)CMwNodRef<CPlugAudioFx>::Adopt(effect);
    }
    // Cleared even when nothing was removed, since the last-added effect may now be released.
    m_LastAddedFx = nullptr;
}

void CPlugAudio::RemoveTransientFxs()
{
    RemoveFxsWhere([](const CPlugAudioFx& effect) { return !effect.IsPersistent(); });
}

void CPlugAudio::RemoveCopiedFxs()
{
    RemoveFxsWhere([](const CPlugAudioFx& effect) { return effect.IsCopy(); });
}

// ---------------------------------------------------------------------------
// Member interface

u32 CPlugAudio::PopFxElement(CMwMemberPath* path, u32& index)
{
    // An index is taken as given, while an identifier is looked up against the chain's nodes; any
    // other path kind is NotFound. Both go through the range check at the end, so with 3 effects,
    // index 3 gives MwParam_NullOrRange.
    if (path->GetCurrentKind() == MwPathKind_Index)
    {
        const u32 result = path->PopIndex(&index);
        if (result != MwParam_Ok)
            return result;
    }
    else if (path->GetCurrentKind() == MwPathKind_Id)
    {
        const u32 result = path->PopIdIndex(&index, m_AudioFxs.GetData(), m_AudioFxs.GetCount());
        if (result != MwParam_Ok)
            return result;
    }
    else
    {
        return MwParam_NotFound;
    }
    return index < m_AudioFxs.GetCount() ? MwParam_Ok : MwParam_NullOrRange;
}

u32 CPlugAudio::VirtualSet(CMwMemberPath* path, const void* value)
{
    // A null path or a path with no current member goes to the base class.
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CPlug::VirtualSet(path, value);
    const u32 memberId = member->m_MemberId;
    if (memberId == Member_AudioFxs)
    {
        // Pops the AudioFxs member itself. The path must then name an element and a member inside
        // it; a path that ends at the chain or at an element is NotFound.
        path->Pop(nullptr);
        u32 index = 0;
        if (!path->HasCurrent())
            return MwParam_NotFound; // the chain is changed by adds and removes only
        const u32 result = PopFxElement(path, index);
        if (result != MwParam_Ok)
            return result;
        if (!path->HasCurrent())
            return MwParam_NotFound;
        // Holding a reference across the forwarded call keeps the element alive even if that call
        // removes it from the chain.
        CMwNodRef<CPlugAudioFx> held(m_AudioFxs[index]);
        return held->ParamSet(path, value);
    }
    // Only the add-action id range is handled below; every other member goes to the base class.
    if (memberId < Member_AddFxChorus || memberId > Member_AddFxWavesReverb)
        return CPlug::VirtualSet(path, value);
    // The action member is popped, and whatever value is passed is not used.
    path->Pop(nullptr);
    CPlugAudioFx* made = nullptr;
    switch (memberId)
    {
    case Member_AddFxChorus:
        made = new CPlugAudioFxChorus;
        break;
    case Member_AddFxCompressor:
        made = new CPlugAudioFxCompressor;
        break;
    case Member_AddFxDistortion:
        made = new CPlugAudioFxDistortion;
        break;
    case Member_AddFxEcho:
        made = new CPlugAudioFxEcho;
        break;
    case Member_AddFxFlanger:
        made = new CPlugAudioFxFlanger;
        break;
    case Member_AddFxGargle:
        made = new CPlugAudioFxGargle;
        break;
    case Member_AddFxParamEq:
        made = new CPlugAudioFxParamEq;
        break;
    case Member_AddFxReverb:
        made = new CPlugAudioFxReverb;
        break;
    // Only Member_AddFxWavesReverb is left in the range at this point.
    default:
        made = new CPlugAudioFxWavesReverb;
        break;
    }
    // The held reference owns the new effect across AddFx, which takes the chain's own reference
    // and makes the new effect the last added.
    CMwNodRef<CPlugAudioFx> held(made);
    AddFx(made);
    return MwParam_Ok;
}

u32 CPlugAudio::VirtualAdd(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != Member_AudioFxs)
        return CPlug::VirtualAdd(path, value);
    path->Pop(nullptr);
    if (!path->HasCurrent())
    {
        // The value is a node pointer; null or a node that is not an effect gives
        // MwParam_NullOrRange.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (!nod || !nod->IsKindOf(CPlugAudioFx::ClassId))
            return MwParam_NullOrRange;
        // Held across AddFx. An effect already in the chain changes nothing, yet the call still
        // answers MwParam_Ok.
        CMwNodRef<CMwNod> held(nod);
        AddFx(static_cast<CPlugAudioFx*>(nod));
        return MwParam_Ok;
    }
    u32 index = 0;
    const u32 result = PopFxElement(path, index);
    if (result != MwParam_Ok)
        return result;
    if (!path->HasCurrent())
        return MwParam_NotFound;
    // The same forwarding as VirtualSet, with the element kept alive during ParamAdd.
    CMwNodRef<CPlugAudioFx> held(m_AudioFxs[index]);
    return held->ParamAdd(path, value);
}

u32 CPlugAudio::VirtualSub(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != Member_AudioFxs)
        return CPlug::VirtualSub(path, value);
    path->Pop(nullptr);
    if (!path->HasCurrent())
    {
        // The element index comes as the value; one at or past the count
        // removes nothing.
        if (!value)
            return MwParam_NullOrRange;
        // The value is read as a u32 index; with 2 effects, index 2 gives MwParam_NullOrRange.
        const u32 index = *static_cast<const u32*>(value);
        if (index >= m_AudioFxs.GetCount())
            return MwParam_NullOrRange;
        RemoveFxAt(index);
        return MwParam_Ok;
    }
    u32 index = 0;
    const u32 result = PopFxElement(path, index);
    if (result != MwParam_Ok)
        return result;
    // A path that ends at an element removes that element (order kept); a deeper path forwards to
    // the element's ParamSub.
    if (!path->HasCurrent())
    {
        RemoveFxAt(index);
        return MwParam_Ok;
    }
    CMwNodRef<CPlugAudioFx> held(m_AudioFxs[index]);
    return held->ParamSub(path, value);
}

// ---------------------------------------------------------------------------
// Archive

u32 CPlugAudio::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Layout: a u32 CanHaveFx flag, then, only when it is non-zero, a u32 count and that many
    // effect node references.
    if (chunkId != ClassId)
        return CPlug::ArchiveChunk(ar, chunkId);
    // Archived through a local so a read does not touch m_CanHaveFx until every entry is in. A
    // read zero clears the flag but leaves the chain as it is.
    u32 canHaveFx = m_CanHaveFx;
    ar.ArchiveNat32(&canHaveFx);
    if (canHaveFx == 0)
    {
        if (!ar.IsWriting())
            m_CanHaveFx = 0;
        return 0;
    }
    if (ar.IsWriting())
    {
        // Writing changes the live object: transient effects are dropped, the order may change and
        // the last-added effect is cleared before the count is taken.
        RemoveTransientFxs();
        u32 count = m_AudioFxs.GetCount();
        ar.ArchiveNat32(&count);
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* nod = m_AudioFxs[i];
            ar.ArchiveNodRef(nod);
        }
        return 0;
    }
    u32 count = 0;
    ar.ReadNat32(&count);
    // Each entry takes at least one 32-bit word in binary, one byte in text.
    const CClassicBuffer* stream = ar.GetBuffer();
    // Checks the count against the bytes left before reserving. Example: a count of 1000 in binary
    // needs 4000 bytes remaining. Without this, a corrupt count could make reserve ask for memory
    // the stream could never fill.
    if (!stream || static_cast<u64>(count) * (ar.IsText() ? 1u : 4u) > stream->GetRemaining())
        throw CClassicBufferException(0,
                                      CFastString("PlugAudio: an effect count beyond the bytes that remain"));
    std::vector<CMwNodRef<CPlugAudioFx>> read;
    read.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        // Null references are skipped, so the chain can come out shorter than the count; each
        // non-null read entry takes one reference in the vector.
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugAudioFx::ClassId);
        if (nod)
            read.emplace_back(static_cast<CPlugAudioFx*>(nod));
    }
    // State changes start only after the whole list is read.
    m_CanHaveFx = canHaveFx;
    // The old last-added pointer is only compared by address after the old entries are released.
    CPlugAudioFx* last = m_LastAddedFx;
    while (m_AudioFxs.GetCount() > 0)
    {
        CPlugAudioFx* effect = m_AudioFxs[m_AudioFxs.GetCount() - 1];
        m_AudioFxs.RemoveLast();
        (void)CMwNodRef<CPlugAudioFx>::Adopt(effect);
    }
    for (CMwNodRef<CPlugAudioFx>& effect : read)
    {
        // Read effects are marked persistent, so the next write keeps them.
        effect->SetIsPersistent(true);
        // A node listed twice is added once; the duplicate's vector reference is released when the
        // vector goes out of scope, while Detach moves the kept one into its entry.
        if (FindFx(effect.Get()) < 0)
            m_AudioFxs.Add(effect.Detach());
    }
    // The last-added pointer survives only if that same effect is in the new chain.
    m_LastAddedFx = FindFx(last) >= 0 ? last : nullptr;
    return 0;
}
