/*
 * Extends the toy vehicle with a timed turbo, an engine sound whose pitch follows the engine and
 * three other sound slots, and exposes these to the member reflection and the archive. The step
 * calls OnBeforeForces, which starts or ends the turbo from the wheel contacts; GetFakeEnginePower
 * then reads the turbo. The slot sounds in m_DataSounds are the data. m_PlayingSounds holds one
 * instance per slot taken from the global audio port. RebuildSounds drops and reacquires every
 * instance, so it must run after any slot change (SetSound, VirtualSet, VirtualSub, chunk
 * loading). Scene entry and exit start and stop the instances without rebuilding them.
 */
#include "scene/toys/SceneToyVehicleDunestrel.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/param/MwMemberSteps.h"
#include "scene/toys/SceneToyVehicleTuning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Registers the class as a child of CSceneToyVehicle so reflection and archives can create it by
// class id.
MW_REGISTER_CLASS(CSceneToyVehicleDunestrel, CSceneToyVehicle)

static_assert(sizeof(CMwNodRef<CPlugSound>) == sizeof(CMwNod*), "Sounds is reflected as a buffer of nodes");

// The order must match the Sound_ enum, because index k names slot k. These strings are also the
// keys that chunk ClassId + 2 writes and matches on load.
const char* const CSceneToyVehicleDunestrel::SoundNames[SoundCount] = {"Engine", "Horn", "Turbo", "Shock"};

namespace
{
using CDunestrel = CSceneToyVehicleDunestrel;
// Access flags for the plain editable natural fields built by Natural below.
constexpr u32 DunestrelPlain = MwAccess_Read | MwAccess_Write;

// Builds a read/write natural member. The label defaults to the member name, so only TurboDuration
// needs one that differs ("(ms)" added).
template <class FieldRef>
constexpr CMwMemberInfo Natural(u32 id, const char* name, const FieldRef& field, const char* label = nullptr)
{
    return MwMemberValue(EMwType_Natural, id, name, field, label ? label : name, DunestrelPlain);
}
} // namespace

struct CSceneToyVehicleDunestrel::SMwMembers
{
    // TurboDuration is in the same units as GameTimeNow; OnBeforeForces adds it to the current
    // time to get the end time.
    static inline CMwMemberInfo TurboDuration = Natural(
        Member_TurboDuration, "TurboDuration", MW_FIELD(CDunestrel, m_TurboDuration), "TurboDuration(ms)");
    // IsTurbo and CurTurboBoost are read-only in reflection; only OnBeforeForces and ResetVehicle
    // change them.
    static inline CMwMemberInfo IsTurbo = MwMemberValue(
        EMwType_Bool, Member_IsTurbo, "IsTurbo", MW_FIELD(CDunestrel, m_IsTurbo), "IsTurbo", MwAccess_Read);
    static inline CMwMemberInfo CurTurboBoost =
        MwMemberValue(EMwType_Real, Member_CurTurboBoost, "CurTurboBoost",
                      MW_FIELD(CDunestrel, m_CurTurboBoost), "CurTurboBoost", MwAccess_Read);
    // The container itself can only be read, cleared per element (VirtualSub) or replaced per
    // element (VirtualSet). These go through the overrides below so the playing instances are
    // rebuilt. Its elements are readable and writable sounds.
    static inline CMwMemberInfoContainer Sounds = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Sounds, "Sounds",
        MW_FIELD(CDunestrel, m_DataSounds), "Sounds",
        MwAccess_Read | MwAccess_VirtualSet | MwAccess_Sub | MwAccess_VirtualSub, MwToolFlags_Default,
        MwAccess_Read | MwAccess_Write, "Sound", &CPlugSound::s_MwClassInfo);
    // A write-only action: writing the member calls Horn, which restarts the horn instance.
    static inline CMwMemberInfoAction Horn =
        MwMemberAction(Member_Horn, "Horn", MW_ACTION(CDunestrel, Horn), "Horn", MwAccess_Write);
    static inline CMwMemberInfo SoundEngineMinFreq =
        Natural(Member_SoundEngineMinFreq, "SoundEngineMinFreq", MW_FIELD(CDunestrel, m_SoundEngineMinFreq));
    static inline CMwMemberInfo SoundEngineMaxFreq =
        Natural(Member_SoundEngineMaxFreq, "SoundEngineMaxFreq", MW_FIELD(CDunestrel, m_SoundEngineMaxFreq));
    static inline CMwMemberInfo SoundEngineTurboFreq = Natural(
        Member_SoundEngineTurboFreq, "SoundEngineTurboFreq", MW_FIELD(CDunestrel, m_SoundEngineTurboFreq));
    // The table that MW_REGISTER_MEMBERS publishes; a member left out of it cannot be reached by
    // reflection.
    static inline CMwMemberInfo* const Table[] = {&TurboDuration,
                                                  &IsTurbo,
                                                  &CurTurboBoost,
                                                  &Sounds,
                                                  &Horn,
                                                  &SoundEngineMinFreq,
                                                  &SoundEngineMaxFreq,
                                                  &SoundEngineTurboFreq};
};
MW_REGISTER_MEMBERS(CSceneToyVehicleDunestrel, CSceneToyVehicleDunestrel::SMwMembers::Table)

CSceneToyVehicleDunestrel::CSceneToyVehicleDunestrel()
{
    // Fills the four slots with empty refs so m_DataSounds[0..SoundCount-1] is always valid for
    // SetSound, GetSound and the archive.
    for (u32 slot = 0; slot < SoundCount; ++slot)
        m_DataSounds.Add(CMwNodRef<CPlugSound>());
    // Starts with the tuning's full boost so CurTurboBoost reads sensibly before the first turbo
    // pad; it stays 0 without a tuning.
    if (const CSceneToyVehicleTuning* tuning = GetCurrentTuning())
        m_CurTurboBoost = tuning->m_TurboBoost;
    // With all slots empty this leaves four null playing instances, so every slot lookup answers
    // null until a sound is set.
    RebuildSounds();
}

CSceneToyVehicleDunestrel::~CSceneToyVehicleDunestrel()
{
    // Gives the port back every acquired instance.
    ReleasePlaying();
}

// Example: gas 1, turbo on with boost 0.5 and DebugGasCoef 2 give (1 + 0.5) x 2 = 3. With turbo
// off the same gas gives 2.
f32 CSceneToyVehicleDunestrel::GetFakeEnginePower()
{
    const CSceneToyVehicleTuning* tuning = GetCurrentTuning();
    if (!tuning)
        return 0.f;
    return (m_InputGas + (m_IsTurbo ? m_CurTurboBoost : 0.f)) * tuning->m_DebugGasCoef;
}

void CSceneToyVehicleDunestrel::ResetVehicle()
{
    CSceneToyVehicle::ResetVehicle();
    // Clears only the flag; m_TurboEndTime and m_CurTurboBoost keep their values until the next
    // turbo pad.
    m_IsTurbo = 0;
}

void CSceneToyVehicleDunestrel::OnBeforeForces()
{
    const u32 t = GameTimeNow();
    const CSceneToyVehicleTuning* tuning = GetCurrentTuning();
    // Without a tuning no wheel is checked, but an active turbo can still time out below.
    for (u32 i = 0; i < GetWheelCount() && tuning; ++i)
    {
        const SWheel& wheel = GetWheel(i);
        // Only the low byte of the contact material is compared to GroundTurbo; airborne wheels
        // never trigger.
        if (!wheel.m_IsContact || (wheel.m_ContactMaterial & 0xFFu) != GroundTurbo)
            continue;
        // The first matching wheel sets the boost and restarts the timer, so staying on the pad
        // keeps extending the turbo. The boost scales with the Z of the pad's element axis in
        // vehicle axes: a pad axis along +Z gives the full tuning boost, and a reversed pad gives
        // a negative one.
        m_CurTurboBoost = wheel.m_ContactElementAxis.z * tuning->m_TurboBoost;
        m_TurboEndTime = t + m_TurboDuration;
        m_IsTurbo = 1;
        break;
    }
    // The signed difference keeps the test right across u32 wrap. Example: t = 4294967000 and
    // duration 1000 give an end time of 704; 704 - t read as s32 is 1000, so the turbo is still
    // on.
    if (m_IsTurbo && static_cast<s32>(m_TurboEndTime - t) < 0)
        m_IsTurbo = 0;
}

CPlugSound* CSceneToyVehicleDunestrel::GetPlayingSound(u32 slot) const
{
    // The bounds check covers the moment after ReleasePlaying, when the buffer is empty.
    return slot < m_PlayingSounds.GetCount() ? m_PlayingSounds[slot].Get() : nullptr;
}

void CSceneToyVehicleDunestrel::UpdateEngineSound()
{
    CPlugSound* engine = GetPlayingSound(Sound_Engine);
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    // Only a playing engine is retuned, so before OnAddedToScene or after OnRemovedFromScene
    // nothing is sent to the port.
    if (!engine || !port || !port->IsSoundPlaying(engine))
        return;
    engine->SetFrequency(GetEngineFrequency(), true);
    if (const GmIso4* location = GetLocation())
        engine->SetPosition(location->m_Trans, true);
}

u32 CSceneToyVehicleDunestrel::GetEngineFrequency() const
{
    if (m_IsTurbo)
        return m_SoundEngineTurboFreq;
    // The ratio is capped at 1 but not floored, so a negative CurRPM is not clamped here. A NaN or
    // infinite ratio falls back to 0, the minimum frequency.
    f32 r = m_Engine.m_MaxRPM > 0.f ? std::min(1.f, m_Engine.m_CurRPM / m_Engine.m_MaxRPM) : 0.f;
    if (!std::isfinite(r))
        r = 0.f;
    const f32 span = static_cast<f32>(m_SoundEngineMaxFreq) - static_cast<f32>(m_SoundEngineMinFreq);
    // Example with the defaults 6000/36000 and r = 0.5: sin(pi/4) = 0.7071, times span 30000 is
    // 21213.2, truncated to 21213. The result is 27213.
    const f32 add = std::trunc(std::sin(r * std::numbers::pi_v<f32> / 2.f) * span);
    const s64 frequency = static_cast<s64>(m_SoundEngineMinFreq) + static_cast<s64>(add);
    // s64 math and the clamp keep a max below min, or a huge span, inside the u32 range instead of
    // wrapping.
    return static_cast<u32>(std::clamp<s64>(frequency, 0, 0xFFFFFFFFll));
}

void CSceneToyVehicleDunestrel::ReleasePlaying()
{
    // Empty slots are skipped. The refs are dropped only after every instance has been released.
    for (const CMwNodRef<CPlugSound>& instance : m_PlayingSounds)
        if (instance)
            instance->ReleaseInstance();
    m_PlayingSounds.Clear();
}

void CSceneToyVehicleDunestrel::RebuildSounds()
{
    ReleasePlaying();
    // Resizes to SoundCount so every slot has an entry, even when acquisition fails.
    m_PlayingSounds.SetCount(SoundCount);
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    for (u32 slot = 0; slot < SoundCount; ++slot)
    {
        CPlugSound* instance = nullptr;
        // Any missing piece (no port, empty slot, refused acquisition, null result) leaves that
        // slot's playing instance null.
        if (port && m_DataSounds[slot] && port->AcquireSoundInstance(m_DataSounds[slot].Get(), instance) &&
            instance)
        {
            // Horn, Turbo and Shock play once. Only the engine loops, starting at the minimum
            // frequency until UpdateEngineSound retunes it.
            instance->SetIsLooping(false);
            if (slot == Sound_Engine)
            {
                instance->SetIsLooping(true);
                instance->SetFrequency(m_SoundEngineMinFreq, true);
            }
        }
        else
            instance = nullptr;
        m_PlayingSounds[slot] = instance;
    }
}

bool CSceneToyVehicleDunestrel::SetSound(u32 slot, CMwNod* sound)
{
    // Null is allowed and empties the slot. A node of another class, or a slot out of range,
    // changes nothing.
    if (slot >= SoundCount || (sound && !sound->IsKindOf(CPlugSound::ClassId)))
        return false;
    // Rebuilding every instance here also stops any sound that was playing in the other slots.
    m_DataSounds[slot] = CMwNodRef<CPlugSound>(static_cast<CPlugSound*>(sound));
    RebuildSounds();
    return true;
}

void CSceneToyVehicleDunestrel::Restart(u32 slot)
{
    CPlugSound* sound = GetPlayingSound(slot);
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    if (!sound || !port)
        return;
    // Stopping first makes the sound start again from its beginning when it is already playing.
    port->StopSound(sound);
    port->PlaySound(sound, nullptr);
}

void CSceneToyVehicleDunestrel::Horn()
{
    Restart(Sound_Horn);
}

void CSceneToyVehicleDunestrel::OnAddedToScene()
{
    CSceneToyVehicle::OnAddedToScene();
    // Each entry into the scene restarts the engine sound.
    Restart(Sound_Engine);
}

void CSceneToyVehicleDunestrel::OnRemovedFromScene()
{
    CSceneToyVehicle::OnRemovedFromScene();
    // Stops but keeps the instances, so a later OnAddedToScene can play them again without a
    // rebuild.
    if (CAudioPort* port = CAudioEngine::GetGlobalPort())
        for (const CMwNodRef<CPlugSound>& sound : m_PlayingSounds)
            if (sound)
                port->StopSound(sound.Get());
}

u32 CSceneToyVehicleDunestrel::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Sounds)
        return CSceneToyVehicle::VirtualSet(path, value);
    // Pops the Sounds member id; the element index must come next.
    path->Pop(nullptr);
    u32 index = 0;
    if (path->PopIndex(&index) != MwParam_Ok || index >= SoundCount)
        return MwParam_NullOrRange;
    // A longer path reaches into the slot's sound itself; an empty slot cannot be entered.
    if (path->HasCurrent())
        return m_DataSounds[index] ? m_DataSounds[index]->ParamSet(path, value) : MwParam_NullOrRange;
    // The value is read as the node to store; SetSound rejects a non-sound node.
    return SetSound(index, static_cast<CMwNod*>(const_cast<void*>(value))) ? MwParam_Ok : MwParam_NullOrRange;
}

u32 CSceneToyVehicleDunestrel::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Sounds)
        return CSceneToyVehicle::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    if (!MwPopElementIndex(path, value, index) || index >= SoundCount)
        return MwParam_NullOrRange;
    // Removing an element only empties the slot, so the container keeps its four entries.
    SetSound(index, nullptr);
    return MwParam_Ok;
}

u32 CSceneToyVehicleDunestrel::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Chunks ClassId and ClassId + 3 are declared read-only in the chunk list.
    case ClassId:
        ar.ArchiveNat32(&m_TurboDuration);
        return 0;
    case ClassId + 1:
    {
        ar.ArchiveNat32(&m_TurboDuration);
        f32 zero = 0.f;
        // Writes a zero real, and on reading stores the read value only in the local, so it is
        // discarded.
        ar.ArchiveReal(&zero);
        return 0;
    }
    case ClassId + 2:
    {
        if (ar.IsWriting())
        {
            // Always writes the four (name, sound) pairs in slot order.
            u32 count = SoundCount;
            ar.WriteNat32(&count);
            for (u32 slot = 0; slot < SoundCount; ++slot)
            {
                MwId name = MwId::CreateFromName(SoundNames[slot]);
                name.Archive(ar);
                CMwNod* nod = m_DataSounds[slot].Get();
                ar.ArchiveNodRef(nod);
            }
            return 0;
        }
        u32 count = 0;
        ar.ReadNat32(&count);
        // Each pair takes at least 8 bytes (4 text lines at least).
        const CClassicBuffer* stream = ar.GetBuffer();
        // Example: in binary, count 1000 needs at least 8000 bytes; with fewer left, loading stops
        // with an exception before any pair is read. A missing buffer also throws.
        if (!stream || static_cast<u64>(count) * (ar.IsText() ? 4u : 8u) > stream->GetRemaining())
        {
            CFastString text;
            text.Format("Dunestrel: %u sounds beyond the bytes that remain", count);
            throw CClassicBufferException(0, text);
        }
        CMwNodRef<CPlugSound> found[SoundCount];
        bool seen[SoundCount] = {false, false, false, false};
        // Pairs with unknown names are read and ignored. A name repeated after its first match is
        // ignored too, since seen guards the slot.
        for (u32 k = 0; k < count; ++k)
        {
            MwId name;
            name.Archive(ar);
            CMwNod* nod = nullptr;
            ar.ArchiveNodRef(nod);
            const CFastString text = name.GetName();
            for (u32 slot = 0; slot < SoundCount; ++slot)
                if (!seen[slot] && text.Compare(CFastString(SoundNames[slot])) == 0)
                {
                    seen[slot] = true;
                    // A named slot whose node is null or not a sound ends up empty.
                    if (nod && nod->IsKindOf(CPlugSound::ClassId))
                        found[slot] = CMwNodRef<CPlugSound>(static_cast<CPlugSound*>(nod));
                }
        }
        // Slots whose name never appears keep their current sound.
        for (u32 slot = 0; slot < SoundCount; ++slot)
            if (seen[slot])
                m_DataSounds[slot] = found[slot];
        RebuildSounds();
        return 0;
    }
    case ClassId + 3:
        // Chunk ClassId + 3 leaves the turbo frequency at its current value; ClassId + 4 also
        // reads and writes it.
        ar.ArchiveNat32(&m_SoundEngineMinFreq);
        ar.ArchiveNat32(&m_SoundEngineMaxFreq);
        return 0;
    case ClassId + 4:
        ar.ArchiveNat32(&m_SoundEngineMinFreq);
        ar.ArchiveNat32(&m_SoundEngineMaxFreq);
        ar.ArchiveNat32(&m_SoundEngineTurboFreq);
        return 0;
    default:
        // Unknown chunk ids go to the base vehicle.
        return CSceneToyVehicle::ArchiveChunk(ar, chunkId);
    }
}
