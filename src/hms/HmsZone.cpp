/*
 * Keeps what is placed in one zone. Item placements (corpuses) sit in buckets by their item's
 * category, lights in buckets by light type, and the zone also holds force-field emitters, fog
 * planes, sounds with the zone's audio effects, and an optional environment reverb. The zone
 * creates and deletes its corpuses, corpus lights and field corpuses, and in most paths unlinks
 * each from its item, light or field first. Each fog plane entry holds one reference. Sounds get
 * copies of the zone's effects, and while reverb is active the reverb's values are copied into
 * their non-user reverb effects, again each time the reverb reports a change. Members without a
 * field go through VirtualGet, VirtualSet and VirtualSub, and the chunk methods read and write the
 * reverb, fog and mirror state.
 */
#include "hms/HmsZone.h"

#include "audio/PlugAudioFx.h"
#include "audio/PlugAudioFxReverb.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamStruct.h"
#include "geometry/GmRecordBytes.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsFieldCorpus.h"
#include "hms/HmsFogPlane.h"
#include "hms/HmsForceField.h"
#include "hms/HmsItem.h"
#include "hms/HmsLight.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugReflect.h"

#include <algorithm>
#include <cmath>
#include <utility>

MW_REGISTER_CLASS(CHmsZone, CMwNod)

namespace
{
// Computed members have no field; their virtual flags send reads and writes through VirtualGet and
// VirtualSet.
constexpr u32 Read = MwAccess_Read;
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Display names for the FogFormula enum member, by formula index.
constexpr const char* s_FogFormulaNames[] = {"None", "Exp", "Exp2", "Linear"};

// Bytes of the fog values in the fog chunk: colour, start, end, density and
// the fog word.
constexpr u32 FogValueBytes = 28;
} // namespace

// Reflection table. Members given with MW_FIELD are read and written in place, while those with
// MW_NO_FIELD or virtual access flags are handled by the Virtual methods below. Table lists all
// thirteen members in order.
struct CHmsZone::SMwMembers
{
    using C = CHmsZone;
    static inline CMwMemberInfo IsVisible = MwMemberValue(EMwType_Bool, Member_IsVisible, "IsVisible",
                                                          MW_FIELD(C, m_IsVisible), "Visible", ReadWrite);
    // The corpus list is read-only through reflection; corpuses change through AddCorpus,
    // RemoveCorpus and their kin.
    static inline CMwMemberInfoContainer Corpuss =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_BucketBuffer), Member_Corpuss, "Corpuss",
                          MW_FIELD(C, m_Corpuss), "Corpus List", Read, MwToolFlags_Default, Read, "Corpus",
                          &CHmsCorpus::s_MwClassInfo);
    static inline CMwMemberInfoClass EnvironmentReverb = MwMemberClass(
        Member_EnvironmentReverb, "EnvironmentReverb", MW_FIELD(C, m_EnvironmentReverb), "Environment Reverb",
        ReadWrite | MwAccess_VirtualSet, MwToolFlags_Default, &CPlugAudioFxReverb::s_MwClassInfo);
    static inline CMwMemberInfo FogByVertex =
        MwMemberValue(EMwType_Bool, Member_FogByVertex, "FogByVertex", MW_NO_FIELD, "FogByVertex", Computed);
    static inline CMwMemberInfo FogRGB =
        MwMemberValue(EMwType_Color, Member_FogRGB, "FogRGB", MW_NO_FIELD, "FogColor", Computed);
    static inline CMwMemberInfoEnum FogFormula =
        MwMemberEnum(Member_FogFormula, "FogFormula", MW_NO_FIELD, "FogFormula", Computed,
                     MwToolFlags_Default, "EHmsFogFormula", s_FogFormulaNames);
    static inline CMwMemberInfo FogLinearStart =
        MwMemberValue(EMwType_Real, Member_FogLinearStart, "FogLinearStart", MW_NO_FIELD, "Start", Computed);
    static inline CMwMemberInfo FogLinearEnd =
        MwMemberValue(EMwType_Real, Member_FogLinearEnd, "FogLinearEnd", MW_NO_FIELD, "End", Computed);
    static inline CMwMemberInfo FogLinearDensity = MwMemberValue(
        EMwType_Real, Member_FogLinearDensity, "FogLinearDensity", MW_NO_FIELD, "Density", Computed);
    // Planes are removed through VirtualSub, while each plane's own members are read-write.
    static inline CMwMemberInfoContainer FogPlanes =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_FogPlanes, "FogPlanes",
                          MW_FIELD(C, m_FogPlanes), "Fog planes", Read | MwAccess_Sub | MwAccess_VirtualSub,
                          MwToolFlags_Default, ReadWrite, "FogPlane", &CHmsFogPlane::s_MwClassInfo);
    static inline CMwMemberInfo MRIsForced =
        MwMemberValue(EMwType_Bool, Member_MRIsForced, "MRIsForced", MW_FIELD(C, m_MirrorRenderIsForced),
                      "Place Mirror", ReadWrite);
    static inline CMwMemberInfoVec3 MRPoint =
        MwMemberVec3(Member_MRPoint, "MRPoint", MW_FIELD(C, m_MirrorRenderPoint), "Mirror Point", ReadWrite);
    // The virtual set lets VirtualSet send every write through SetMirrorNormal.
    static inline CMwMemberInfoVec3 MRNormal =
        MwMemberVec3(Member_MRNormal, "MRNormal", MW_FIELD(C, m_MirrorRenderNormal), "Mirror Normal",
                     ReadWrite | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {
        &IsVisible,  &Corpuss,        &EnvironmentReverb, &FogByVertex,      &FogRGB,
        &FogFormula, &FogLinearStart, &FogLinearEnd,      &FogLinearDensity, &FogPlanes,
        &MRIsForced, &MRPoint,        &MRNormal};
};
MW_REGISTER_MEMBERS(CHmsZone, CHmsZone::SMwMembers::Table)

CHmsZone::CHmsZone()
{
    // There is one bucket per corpus category, so a corpus's bucket index is its category.
    m_Corpuss.SetBucketCount(EHmsCorpusCategory_Count);
    m_Corpuss.ReserveElements(CorpusRoomAtStart);
    m_LightBuckets.SetBucketCount(LightBucketCount);
    m_LightBuckets.ReserveElements(LightRoomAtStart);
}

CHmsZone::~CHmsZone()
{
    // The reverb is dropped first, so the zone stops listening to it.
    SetEnvironmentReverb(nullptr);
    // Each sound stops counting the zone as a dependant before the list is emptied.
    for (CPlugSound* sound : m_Sounds)
        sound->DependantRemove(this);
    m_Sounds.Clear();
    m_AudioFxs.Clear();
    // Corpus lights and field corpuses are unlinked from their lights and fields before they are
    // deleted.
    DeleteAllCorpusLights();
    DeleteAllFieldCorpuses();
    // Every corpus leaves its item's list, then dies.
    for (u32 i = 0; i < m_Corpuss.GetCount(); ++i)
    {
        CHmsCorpus* corpus = m_Corpuss.m_Elements[i];
        if (CHmsItem* item = corpus->GetItem())
            item->RemoveCorpusFromList(corpus);
        delete corpus;
    }
    // The buckets are emptied only after the loop, since they still hold the pointers just
    // deleted.
    m_Corpuss.RemoveAll();
    // Renderer cache objects are owned by the zone and deleted with it.
    for (std::vector<CHmsZoneCacheObject*>& cache : m_RendererObjects)
    {
        for (CHmsZoneCacheObject* object : cache)
            delete object;
        cache.clear();
    }
    // Drops the one reference each list entry holds.
    for (CHmsFogPlane* fogPlane : m_FogPlanes)
        ReleaseFogPlane(fogPlane);
    m_FogPlanes.Clear();
}

// ---------------------------------------------------------------- corpuses

void CHmsZone::AddItem(CHmsItem* item, const GmIso4& location)
{
    if (!item)
        return;
    // A null item is ignored. The new corpus is linked both ways: into the item's list, and into
    // the bucket for the item's category.
    CHmsCorpus* corpus = new CHmsCorpus;
    corpus->SetItem(item);
    corpus->SetLocation(location, 0);
    corpus->SetZone(this);
    item->AddCorpusToList(corpus);
    AddCorpus(corpus);
}

void CHmsZone::AddCorpus(CHmsCorpus* corpus)
{
    CHmsItem* item = corpus->GetItem();
    // A corpus without an item goes to the Movable bucket.
    const u32 category = item ? item->GetCorpusCategory() : EHmsCorpusCategory_Movable;
    m_Corpuss.AddToBucket(corpus, category);
    corpus->SetZone(this);
}

void CHmsZone::RemoveCorpus(CHmsCorpus* corpus)
{
    if (!corpus)
        return;
    // The corpus is taken out of the buckets, unlinked from its item and deleted. This happens
    // even when it was not found in this zone's buckets.
    TakeOutCorpus(corpus);
    if (CHmsItem* item = corpus->GetItem())
        item->RemoveCorpusFromList(corpus);
    delete corpus;
}

// Unlike RemoveCorpus, this leaves the item's corpus list as it is.
void CHmsZone::DeleteCorpus(CHmsCorpus* corpus)
{
    if (!corpus)
        return;
    TakeOutCorpus(corpus);
    delete corpus;
}

void CHmsZone::TakeOutCorpus(CHmsCorpus* corpus)
{
    u32 bucket = 0;
    u32 index = 0;
    if (!m_Corpuss.Find(corpus, bucket, index))
        return;
    m_Corpuss.RemoveFromBucket(bucket, index);
    // Only categories up to StaticEmitter are kept in the static tree, and an empty tree has
    // nothing to forget.
    if (bucket <= EHmsCorpusCategory_StaticEmitter && !m_StaticTree.IsEmpty())
        m_StaticTree.ForgetCorpus(corpus);
}

void CHmsZone::RemoveItem(CHmsItem* item)
{
    if (!item)
        return;
    // Only the item's corpus in this zone is removed; its corpuses in other zones stay.
    if (CHmsCorpus* corpus = item->FindCorpus(this))
        RemoveCorpus(corpus);
}

void CHmsZone::MoveCorpusToCategory(CHmsCorpus* corpus, u32 category)
{
    u32 bucket = 0;
    u32 index = 0;
    // Does nothing when the corpus is not listed or is already in the target bucket.
    if (m_Corpuss.Find(corpus, bucket, index) && bucket != category)
        m_Corpuss.MoveToBucket(bucket, index, category);
}

s32 CHmsZone::FindCorpusBucket(const CHmsCorpus* corpus) const
{
    u32 bucket = 0;
    u32 index = 0;
    // Find takes a non-const pointer. The result is -1 when the corpus is not listed.
    return m_Corpuss.Find(const_cast<CHmsCorpus*>(corpus), bucket, index) ? s32(bucket) : -1;
}

// The collision hooks do nothing in this class, and GetCollisionZone returns null.
void CHmsZone::OnCollisionGroupChanging(CHmsCorpus*) {}
void CHmsZone::OnCollisionGroupChanged(CHmsCorpus*) {}
void CHmsZone::OnZombieChanged(CHmsCorpus*) {}
void CHmsZone::OnContactInterestChanging(CHmsCorpus*) {}
void CHmsZone::OnContactInterestChanged(CHmsCorpus*) {}

CHmsCollisionZone* CHmsZone::GetCollisionZone()
{
    return nullptr;
}

// ---------------------------------------------------------------- lights

void CHmsZone::AddLight(CHmsLight* light, const GmIso4& location)
{
    m_LightBuckets.ResetWalk();
    // A light already placed in this zone is not placed twice, and its existing placement keeps
    // its location.
    if (light->FindCorpusLight(this))
        return;
    CHmsCorpusLight* corpusLight = new CHmsCorpusLight;
    corpusLight->SetLight(light);
    corpusLight->SetZone(this);
    corpusLight->SetOwnLocation(location);
    light->AddCorpusLight(corpusLight);
    const u32 type = light->GetLightType();
    // Existing plain lights are deleted before the new one enters the bucket, so the new one is
    // never among those deleted.
    if (type == GxLight::Kind_Plain)
    {
        // One ambient light a zone: the one there leaves.
        while (m_LightBuckets.GetBucketSize(GxLight::Kind_Plain) > 0)
            DeleteCorpusLight(m_LightBuckets.GetElement(GxLight::Kind_Plain, 0));
    }
    // Light types beyond the last bucket share bucket 0.
    m_LightBuckets.AddToBucket(corpusLight, type < LightBucketCount ? type : 0);
}

void CHmsZone::RemoveLight(CHmsLight* light)
{
    // Does nothing when the light has no placement in this zone.
    if (CHmsCorpusLight* corpusLight = light->FindCorpusLight(this))
        DeleteCorpusLight(corpusLight);
}

// Unlinks from the light and then removes. RemoveCorpusLight alone leaves the light's list
// untouched.
void CHmsZone::DeleteCorpusLight(CHmsCorpusLight* corpusLight)
{
    if (CHmsLight* light = corpusLight->GetLight())
        light->RemoveCorpusLightFromList(corpusLight);
    RemoveCorpusLight(corpusLight);
}

void CHmsZone::RemoveCorpusLight(CHmsCorpusLight* corpusLight)
{
    u32 bucket = 0;
    u32 index = 0;
    if (m_LightBuckets.Find(corpusLight, bucket, index))
        m_LightBuckets.RemoveFromBucket(bucket, index);
    // The corpus light is deleted whether or not it was found in the buckets.
    delete corpusLight;
}

void CHmsZone::DeleteAllCorpusLights()
{
    while (m_LightBuckets.GetCount() > 0)
    {
        // Each pass takes the last element of the flat data and removes it.
        CHmsCorpusLight* corpusLight = m_LightBuckets.GetData()[m_LightBuckets.GetCount() - 1];
        if (CHmsLight* light = corpusLight->GetLight())
            light->RemoveCorpusLightFromList(corpusLight);
        u32 bucket = 0;
        u32 index = 0;
        if (m_LightBuckets.Find(corpusLight, bucket, index))
            m_LightBuckets.RemoveFromBucket(bucket, index);
        delete corpusLight;
    }
}

// ---------------------------------------------------------------- force fields

CHmsFieldCorpus* CHmsZone::AddFieldEmitter(CHmsForceField* field)
{
    // A null field is accepted: the field corpus is still listed and returned, only without a link
    // to a field.
    CHmsFieldCorpus* fieldCorpus = new CHmsFieldCorpus(field);
    fieldCorpus->SetZone(this);
    if (field)
        field->AddFieldCorpus(fieldCorpus);
    m_FieldCorpuses.Add(fieldCorpus);
    return fieldCorpus;
}

void CHmsZone::RemoveFieldCorpus(CHmsFieldCorpus* fieldCorpus)
{
    for (u32 i = 0; i < m_FieldCorpuses.GetCount(); ++i)
    {
        if (m_FieldCorpuses[i] != fieldCorpus)
            continue;
        // Removal swaps in the last entry, so the order is not kept.
        m_FieldCorpuses[i] = m_FieldCorpuses[m_FieldCorpuses.GetCount() - 1];
        m_FieldCorpuses.RemoveLast();
        if (CHmsForceField* field = fieldCorpus->GetForceField())
            field->RemoveFieldCorpus(fieldCorpus);
        delete fieldCorpus;
        // Only the first match is removed. A field corpus that is not listed is neither removed
        // nor deleted.
        return;
    }
}

void CHmsZone::DeleteAllFieldCorpuses()
{
    for (CHmsFieldCorpus* fieldCorpus : m_FieldCorpuses)
    {
        if (CHmsForceField* field = fieldCorpus->GetForceField())
            field->RemoveFieldCorpus(fieldCorpus);
        delete fieldCorpus;
    }
    m_FieldCorpuses.Clear();
}

// ---------------------------------------------------------------- fog

void CHmsZone::ReleaseFogPlane(CHmsFogPlane* fogPlane)
{
    // The zone's reference, taken when the plane was listed, dies here.
    CMwNodRef<CHmsFogPlane> dropped = CMwNodRef<CHmsFogPlane>::Adopt(fogPlane);
}

void CHmsZone::AddFogPlane(CHmsFogPlane* fogPlane)
{
    if (!fogPlane)
        return;
    fogPlane->SetZone(this);
    // The temporary reference adds one count, and Detach leaves that count with the list entry;
    // ReleaseFogPlane drops it later.
    m_FogPlanes.Add(CMwNodRef<CHmsFogPlane>(fogPlane).Detach());
}

void CHmsZone::RemoveFogPlane(u32 index)
{
    const u32 count = m_FogPlanes.GetCount();
    if (index >= count)
        return;
    ReleaseFogPlane(m_FogPlanes[index]);
    // Later planes shift down one place, which keeps their order.
    for (u32 i = index + 1; i < count; ++i)
        m_FogPlanes[i - 1] = m_FogPlanes[i];
    m_FogPlanes.RemoveLast();
}

void CHmsZone::SetFogByVertex(bool on)
{
    // Only the ByVertex bit changes; the formula bits are kept.
    m_FogWord = on ? (m_FogWord | FogWord_ByVertex) : (m_FogWord & ~u32(FogWord_ByVertex));
}

void CHmsZone::SetFogFormula(u32 formula)
{
    // The input is cut to the width of the formula field. An unchanged formula returns here,
    // before any clamping.
    formula &= FogWord_FormulaMask >> FogWord_FormulaShift;
    if (formula == GetFogFormula())
        return;
    m_FogWord = (m_FogWord & ~u32(FogWord_FormulaMask)) | (formula << FogWord_FormulaShift);
    if (formula != EHmsFogFormula_Linear)
        return;
    // Switching to linear clamps the end into 0..1 and the start into 0..end. The negated
    // comparisons also turn NaN into 0. Example: end 1.5 with start 2 becomes end 1 and start 1;
    // start -0.2 with end 0.5 becomes start 0.
    if (m_FogLinearEnd > 1.0f)
        m_FogLinearEnd = 1.0f;
    else if (!(m_FogLinearEnd > 0.0f))
        m_FogLinearEnd = 0.0f;
    m_FogLinearStart = std::min(m_FogLinearStart, m_FogLinearEnd);
    if (!(m_FogLinearStart > 0.0f))
        m_FogLinearStart = 0.0f;
}

void CHmsZone::SetMirrorNormal(const GmVec3& normal)
{
    const f32 squared = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
    // Example: (3, 0, 4) has squared length 25 and becomes (0.6, 0, 0.8). A vector at or below the
    // threshold becomes (0, 1, 0).
    if (squared > 1e-10f)
    {
        const f32 inverse = 1.0f / std::sqrt(squared);
        m_MirrorRenderNormal = GmVec3{normal.x * inverse, normal.y * inverse, normal.z * inverse};
    }
    else
        m_MirrorRenderNormal = GmVec3{0.0f, 1.0f, 0.0f};
}

// ---------------------------------------------------------------- sounds

void CHmsZone::AddSound(CPlugSound* sound)
{
    // A null sound or one already listed is ignored.
    if (!sound || std::find(m_Sounds.begin(), m_Sounds.end(), sound) != m_Sounds.end())
        return;
    // The zone effects are copied in before reverb is applied, so ApplyReverbToSound also sees any
    // reverb among the copies.
    GiveZoneEffects(sound);
    m_Sounds.Add(sound);
    sound->DependantAdd(this);
    if (m_IsReverbActive && m_EnvironmentReverb)
        ApplyReverbToSound(sound);
}

void CHmsZone::GiveZoneEffects(CPlugSound* sound)
{
    // Earlier copies are removed first so they don't pile up on the sound.
    sound->RemoveCopiedFxs();
    for (const CMwNodRef<CPlugAudioFx>& effect : m_AudioFxs)
    {
        CMwNodRef<CPlugAudioFx> copy(effect->CreateCopy());
        // An effect whose copy fails is skipped.
        if (!copy)
            continue;
        copy->SetIsCopy(true);
        sound->AddFx(copy.Get());
    }
}

void CHmsZone::RemoveSound(CPlugSound* sound)
{
    CPlugSound** end = m_Sounds.end();
    CPlugSound** found = std::find(m_Sounds.begin(), end, sound);
    // A null or unlisted sound is ignored.
    if (!sound || found == end)
        return;
    sound->DependantRemove(this);
    // Later sounds shift down one place, which keeps their order.
    std::copy(found + 1, end, found);
    m_Sounds.RemoveLast();
}

void CHmsZone::OnDependencyReleased(CMwNod* nod)
{
    CPlugSound** end = m_Sounds.end();
    CPlugSound** found = std::find(m_Sounds.begin(), end, static_cast<CPlugSound*>(nod));
    // Only a listed sound is handled here; any other released nod goes to the base class.
    if (!nod || !nod->IsKindOf(CPlugSound::ClassId) || found == end)
    {
        CMwNod::OnDependencyReleased(nod);
        return;
    }
    std::copy(found + 1, end, found);
    m_Sounds.RemoveLast();
    // The sound's link back to the zone is dropped as well.
    nod->DependantRemoveAndCollect(this);
}

void CHmsZone::SetEnvironmentReverb(CPlugAudioFxReverb* reverb)
{
    if (reverb)
    {
        reverb->ListenerAdd(this);
        // Marked as a user reverb, so ApplyReverbToSound never overwrites it even when it sits
        // among a sound's effects.
        reverb->SetIsUserReverb(true);
    }
    // The slot is reflected, so it stays a plain pointer that holds a
    // reference; the old reverb lives until it stops listening to us.
    const CMwNodRef<CPlugAudioFxReverb> old = m_EnvironmentReverb;
    MwStoreRef(m_EnvironmentReverb, reverb);
    if (old)
        old->ListenerRemove(this);
    if (m_IsReverbActive)
        ApplyReverb();
}

void CHmsZone::SetReverbActive(bool active)
{
    // Turning reverb off only clears the flag. ApplyReverb then returns at once, so values already
    // copied into sounds stay as they are.
    m_IsReverbActive = active ? 1u : 0u;
    ApplyReverb();
}

void CHmsZone::ApplyReverb()
{
    if (!m_EnvironmentReverb || !m_IsReverbActive)
        return;
    for (CPlugSound* sound : m_Sounds)
        ApplyReverbToSound(sound);
}

void CHmsZone::ApplyReverbToSound(CPlugSound* sound)
{
    // Sounds that cannot carry effects are skipped.
    if (!sound->CanHaveFx())
        return;
    for (u32 i = 0; i < sound->GetFxCount(); ++i)
    {
        CPlugAudioFx* effect = sound->GetFx(i);
        if (effect->IsKindOf(CPlugAudioFxReverb::ClassId))
        {
            auto* reverb = static_cast<CPlugAudioFxReverb*>(effect);
            // Only reverbs not marked as user reverbs take the zone reverb's values.
            if (!reverb->IsUserReverb())
                reverb->CopyValuesFrom(*m_EnvironmentReverb);
        }
    }
}

void CHmsZone::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    // Changes reported by the zone reverb end here and are not passed to the base class.
    if (sender && sender == m_EnvironmentReverb)
    {
        if (m_IsReverbActive)
            ApplyReverb();
        return;
    }
    CMwNod::OnNodChanged(memberId, sender, value);
}

void CHmsZone::AddAudioFx(CPlugAudioFx* effect)
{
    if (!effect)
        return;
    // One effect per kind: the same pointer, or another effect of the same kind, is ignored.
    for (const CMwNodRef<CPlugAudioFx>& listed : m_AudioFxs)
        if (listed.Get() == effect || listed->GetFxKind() == effect->GetFxKind())
            return;
    // Sounds already listed keep their present copies; only sounds added later get this effect,
    // through GiveZoneEffects.
    const u32 count = m_AudioFxs.GetCount();
    m_AudioFxs.SetCount(count + 1);
    m_AudioFxs[count] = effect;
}

void CHmsZone::RemoveAudioFx(u32 index)
{
    if (index >= m_AudioFxs.GetCount())
        return;
    // The reference is dropped before the slot is removed, and later effects move down.
    m_AudioFxs[index].Reset();
    m_AudioFxs.RemoveRange(index, 1);
}

// ---------------------------------------------------------------- members

u32 CHmsZone::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_FogByVertex:
        // The bool is answered as 0 or 1 in a u32.
        return MwAnswerValue<u32>(path, out, GetFogByVertex() ? 1u : 0u);
    case Member_FogRGB:
        // The member id is popped so StructGet can answer the whole colour or the one component
        // that follows in the path.
        path->Pop(nullptr);
        return CMwParamStruct::StructGet(&m_FogRGB.x, 3, false, path, out);
    case Member_FogFormula:
        return MwAnswerValue<u32>(path, out, GetFogFormula());
    case Member_FogLinearStart:
        return MwAnswerValue<f32>(path, out, m_FogLinearStart);
    case Member_FogLinearEnd:
        return MwAnswerValue<f32>(path, out, m_FogLinearEnd);
    case Member_FogLinearDensity:
        return MwAnswerValue<f32>(path, out, m_FogLinearDensity);
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

namespace
{
// The whole vector or the one component the path names, applied to a copy.
u32 SetVectorOrComponent(CMwMemberPath* path, const void* value, GmVec3& vector)
{
    // A null value is refused before the path is touched.
    if (!value)
        return MwParam_NullOrRange;
    // The member id is popped so StructSet writes either the whole vector or the one component the
    // path names.
    path->Pop(nullptr);
    return CMwParamStruct::StructSet(&vector.x, 3, path, value);
}
} // namespace

u32 CHmsZone::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_FogByVertex:
    {
        u32 on = 0;
        if (!MwTakeValue(path, value, on))
            return MwParam_NullOrRange;
        // Any nonzero value switches fog by vertex on.
        SetFogByVertex(on != 0);
        return MwParam_Ok;
    }
    case Member_FogRGB:
        return SetVectorOrComponent(path, value, m_FogRGB);
    case Member_FogFormula:
    {
        u32 formula = 0;
        if (!MwTakeValue(path, value, formula))
            return MwParam_NullOrRange;
        SetFogFormula(formula);
        return MwParam_Ok;
    }
    case Member_FogLinearStart:
        // The linear values are written as given, without the clamping SetFogFormula applies.
        return MwTakeValue(path, value, m_FogLinearStart) ? MwParam_Ok : MwParam_NullOrRange;
    case Member_FogLinearEnd:
        return MwTakeValue(path, value, m_FogLinearEnd) ? MwParam_Ok : MwParam_NullOrRange;
    case Member_FogLinearDensity:
        return MwTakeValue(path, value, m_FogLinearDensity) ? MwParam_Ok : MwParam_NullOrRange;
    case Member_MRNormal:
    {
        // A copy is written first and then normalized, so changing one component renormalizes the
        // whole vector. Example: (0, 1, 0) with x set to 1 becomes (1, 1, 0), then about (0.707,
        // 0.707, 0).
        GmVec3 normal = m_MirrorRenderNormal;
        const u32 status = SetVectorOrComponent(path, value, normal);
        if (status == MwParam_Ok)
            SetMirrorNormal(normal);
        return status;
    }
    case Member_EnvironmentReverb:
    {
        u32 result = MwParam_Ok;
        // A path that goes on past this member is forwarded to the current reverb's ParamSet.
        // Otherwise the value is taken as the new reverb nod.
        if (MwForwardPastNod(path, m_EnvironmentReverb, result,
                             [&](CMwNod& reverb) { return reverb.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A null value clears the reverb; a nod of another class is refused with NotFound.
        if (nod && !nod->IsKindOf(CPlugAudioFxReverb::ClassId))
            return MwParam_NotFound;
        SetEnvironmentReverb(static_cast<CPlugAudioFxReverb*>(nod));
        return MwParam_Ok;
    }
    default:
        return CMwNod::VirtualSet(path, value);
    }
}

u32 CHmsZone::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_FogPlanes)
        return CMwNod::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // The plane index comes either in the path or as the value itself.
    if (path->PopIndex(&index) != MwParam_Ok)
    {
        // The element index comes as the value.
        if (!value)
            return MwParam_NullOrRange;
        index = *static_cast<const u32*>(value);
        if (index >= m_FogPlanes.GetCount())
            return MwParam_NullOrRange;
        RemoveFogPlane(index);
        return MwParam_Ok;
    }
    if (index >= m_FogPlanes.GetCount())
        return MwParam_NullOrRange;
    // A path that goes on after the index is forwarded into that plane; otherwise the plane is
    // removed.
    if (path->HasCurrent())
        return m_FogPlanes[index]->ParamSub(path, value);
    RemoveFogPlane(index);
    return MwParam_Ok;
}

// ---------------------------------------------------------------- chunks

u32 CHmsZone::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    {
        // This chunk holds only a preset. Presets 0 and 1 leave the reverb as it is, and any
        // higher preset creates a new reverb with that preset.
        u32 preset = 0;
        ar.ReadNat32(&preset);
        if (preset >= 2)
        {
            CMwNodRef<CPlugAudioFxReverb> reverb(new CPlugAudioFxReverb);
            reverb->SetPreset(preset);
            SetEnvironmentReverb(reverb.Get());
        }
        return 0;
    }
    // This chunk carries nothing and is simply accepted.
    case ClassId + 0x1:
        return 0;
    case ClassId + 0x2:
        ArchiveFogChunk(ar);
        return 0;
    case ClassId + 0x3:
        ArchiveMirrorChunk(ar);
        return 0;
    case ClassId + 0x4:
    {
        // When writing, the current reverb is stored. When reading, the nod read is held by a
        // reference while SetEnvironmentReverb takes its own.
        CMwNod* nod = m_EnvironmentReverb;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugAudioFxReverb::ClassId);
        if (!ar.IsWriting() && nod)
        {
            CMwNodRef<CMwNod> hold(nod);
            SetEnvironmentReverb(static_cast<CPlugAudioFxReverb*>(nod));
        }
        return 0;
    }
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CHmsZone::ArchiveFogChunk(CClassicArchive& ar)
{
    // Each Archive call writes the variable when writing and fills it when reading, so one body
    // serves both directions.
    u32 version = FogChunkVersion;
    ar.ArchiveNat32(&version);
    u32 count = m_FogPlanes.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CHmsFogPlane* fogPlane : m_FogPlanes)
        {
            CMwNod* nod = fogPlane;
            ar.ArchiveNodRef(nod);
        }
    }
    else if (count)
    {
        // Each reference takes at least its four-byte index; the list grows
        // as the references are read, and replaces the old one at the end.
        PlugCheckCount(ar, count, 4);
        CFastBuffer<CHmsFogPlane*> read;
        try
        {
            for (u32 i = 0; i < count; ++i)
            {
                CMwNod* nod = nullptr;
                CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CHmsFogPlane::ClassId);
                // Null references are skipped, so the list can end up shorter than count.
                if (nod)
                    read.Add(CMwNodRef<CHmsFogPlane>(static_cast<CHmsFogPlane*>(nod)).Detach());
            }
        }
        catch (...)
        {
            // On a failed read, the references taken so far are dropped and the old list stays
            // untouched.
            for (CHmsFogPlane* fogPlane : read)
                ReleaseFogPlane(fogPlane);
            throw;
        }
        // The old list is replaced only after every reference has been read.
        for (CHmsFogPlane* fogPlane : m_FogPlanes)
            ReleaseFogPlane(fogPlane);
        m_FogPlanes.Clear();
        for (CHmsFogPlane* fogPlane : read)
        {
            fogPlane->SetZone(this);
            m_FogPlanes.Add(fogPlane);
        }
    }
    // The 28 bytes are six four-byte floats (colour x, y and z, start, end, density) followed by
    // the four-byte fog word, in that fixed order.
    u8 bytes[FogValueBytes] = {};
    if (ar.IsWriting())
    {
        u8* cursor = bytes;
        for (f32 v :
             {m_FogRGB.x, m_FogRGB.y, m_FogRGB.z, m_FogLinearStart, m_FogLinearEnd, m_FogLinearDensity})
        {
            GmStoreF32(cursor, v);
            cursor += 4;
        }
        GmStoreU32(cursor, m_FogWord);
    }
    ar.ArchiveData(bytes, FogValueBytes);
    if (!ar.IsWriting())
    {
        const u8* cursor = bytes;
        for (f32* v :
             {&m_FogRGB.x, &m_FogRGB.y, &m_FogRGB.z, &m_FogLinearStart, &m_FogLinearEnd, &m_FogLinearDensity})
        {
            *v = GmLoadF32(cursor);
            cursor += 4;
        }
        // The fog word is the last field, at byte 24.
        m_FogWord = GmLoadU32(cursor);
    }
}

void CHmsZone::ArchiveMirrorChunk(CClassicArchive& ar)
{
    // The point and the normal follow only when the forced flag is set. On a read, the flag just
    // read decides whether they are there.
    ar.ArchiveBool(&m_MirrorRenderIsForced);
    if (m_MirrorRenderIsForced)
    {
        ar.ArchiveReal(&m_MirrorRenderPoint.x, 3);
        ar.ArchiveReal(&m_MirrorRenderNormal.x, 3);
    }
}
