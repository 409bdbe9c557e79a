/*
 * Records a set of device states (render and stage states, stage textures, a material index, a
 * pixel-shader file, a palette and packed key entries) and replays them through Dx8StateCache in
 * one Apply. States that the cache packs into the key are merged into one entry per key word. The
 * others go to a render-state pair list or to stage groups, where each group is a contiguous run
 * of m_StageStates for the stage named in m_StageNumbers. The material is held as an index into
 * Dx8MaterialTable; it is acquired, replaced or unshared as it is edited, and released on Clear
 * and on destruction. Begin empties the set and marks it recording, End marks it closed; IsEqual
 * and MoveFrom compare and transfer whole sets.
 */
#include "vision/Dx8StateSet.h"

#include "plug/image/PlugBitmap.h"
#include "vision/Dx8MaterialTable.h"

#include <utility>

namespace
{
// True only when both lists have the same count and each pair at the same position matches, so
// order counts.
template <class T>
bool SameList(const CFastBuffer<T>& a, const CFastBuffer<T>& b, bool (*same)(const T&, const T&))
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (u32 i = 0; i < a.GetCount(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

template <class T>
void CopyList(CFastBuffer<T>& to, const CFastBuffer<T>& from)
{
    to.SetCount(from.GetCount());
    for (u32 i = 0; i < from.GetCount(); ++i)
        to[i] = from[i];
}

// Hands from's storage to to through Detach and Adopt; the count is read before Detach is called.
template <class T>
void TakeList(CFastBuffer<T>& to, CFastBuffer<T>& from)
{
    const u32 count = from.GetCount();
    to.Adopt(from.Detach(), count);
}
} // namespace

// Gives back the material index the set holds.
CDx8StateSet::~CDx8StateSet()
{
    Dx8MaterialTable::Release(m_Material);
}

// Clear writes State_Empty, so the recording state must be set after it; every recording starts
// from an empty set.
void CDx8StateSet::Begin()
{
    Clear();
    m_State = State_Recording;
}

void CDx8StateSet::End()
{
    m_State = State_Closed;
}

void CDx8StateSet::Clear()
{
    Dx8MaterialTable::Release(m_Material);
    m_Material = -1;
    m_PixelShader = nullptr;
    m_RenderStates.Clear();
    m_Textures.Clear();
    m_StageRanges.Clear();
    m_StageStates.Clear();
    m_KeyEntries.Clear();
    m_State = State_Empty;
}

// Merges a packed entry into the set's single entry for its word, creating it with empty value and
// mask. Bits under the new mask are replaced, other bits are kept, and the masks are united. For
// example, value 0x3 mask 0xF plus packed value 0x10 mask 0x30 gives value 0x13 mask 0x3F. When
// given, changed is true if either the value or the mask moved.
void CDx8StateSet::AddToKey(const Dx8StateKeyEntry& packed, bool* changed)
{
    Dx8StateKeyEntry* entry = nullptr;
    for (Dx8StateKeyEntry& existing : m_KeyEntries)
        if (existing.m_Word == packed.m_Word)
            entry = &existing;
    if (!entry)
        entry = &m_KeyEntries.Add(Dx8StateKeyEntry{packed.m_Word, 0, 0});
    const Dx8StateKeyEntry before = *entry;
    entry->m_Value = (entry->m_Value & ~packed.m_Mask) | packed.m_Value;
    entry->m_Mask |= packed.m_Mask;
    if (changed)
        *changed = entry->m_Value != before.m_Value || entry->m_Mask != before.m_Mask;
}

// States the cache packs go into the key entries; any other state goes into the pair list,
// overwriting its existing pair. changed reports a new pair or a different value.
void CDx8StateSet::SetRenderState(u32 state, u32 value, bool* changed)
{
    Dx8StateKeyEntry packed;
    if (Dx8StateCache::PackRenderState(state, value, packed))
    {
        AddToKey(packed, changed);
        return;
    }
    for (SRenderPair& pair : m_RenderStates)
        if (pair.m_State == state)
        {
            if (changed)
                *changed = pair.m_Value != value;
            pair.m_Value = value;
            return;
        }
    m_RenderStates.Add(SRenderPair{state, value});
    if (changed)
        *changed = true;
}

// Packed stage states go to the key; the rest are dropped for stages at or beyond StageCount, and
// otherwise filed under a group for their stage.
void CDx8StateSet::SetStageState(u32 stage, u32 type, u32 value)
{
    Dx8StateKeyEntry packed;
    if (Dx8StateCache::PackStageState(stage, type, value, packed))
    {
        AddToKey(packed, nullptr);
        return;
    }
    if (stage >= Dx8StateCache::StageCount)
        return;
    u32 group = 0;
    while (group < m_StageRanges.GetCount() && m_StageNumbers[group] != stage)
        ++group;
    if (group == m_StageRanges.GetCount())
    {
        // A new group's index equals the current group count; stages are distinct and below
        // StageCount, so that index stays below StageCount. The group starts at the current end of
        // m_StageStates with no entries.
        m_StageNumbers[group] = static_cast<u8>(stage);
        m_StageRanges.Add(SStageRange{m_StageStates.GetCount(), 0});
    }
    SStageRange& range = m_StageRanges[group];
    for (u32 i = range.m_First; i < range.m_First + range.m_Count; ++i)
        if (m_StageStates[i].m_Type == type)
        {
            m_StageStates[i].m_Value = value;
            return;
        }
    // Appended at the end, then carried down into its own group: each later
    // group gives up its first entry to the slot behind it and starts one
    // entry further on.
    m_StageStates.Add(SStagePair{type, value});
    // With groups A{0,2}, B{2,1} and C{3,2}, adding to A puts the pair at 5. It is swapped with 3
    // (C now starts at 4), then 3 is swapped with 2 (B now starts at 3), and A grows to 3 entries
    // with the new pair at 2.
    u32 at = m_StageStates.GetCount() - 1;
    for (u32 later = m_StageRanges.GetCount() - 1; later > group; --later)
    {
        SStageRange& laterRange = m_StageRanges[later];
        std::swap(m_StageStates[at], m_StageStates[laterRange.m_First]);
        at = laterRange.m_First;
        ++laterRange.m_First;
    }
    ++m_StageRanges[group].m_Count;
}

// The bitmap's m_RendererData is taken as its texture record; a null bitmap still records the
// stage, with no texture.
void CDx8StateSet::SetTexture(u32 stage, const CPlugBitmap* bitmap)
{
    SetTextureRecord(stage, bitmap ? static_cast<const Dx8TextureRecord*>(bitmap->m_RendererData) : nullptr);
}

void CDx8StateSet::SetTextureRecord(u32 stage, const Dx8TextureRecord* record)
{
    STexture* slot = nullptr;
    for (STexture& texture : m_Textures)
        if (texture.m_Stage == stage)
            slot = &texture;
    if (slot)
        slot->m_Record = record;
    else
        m_Textures.Add(STexture{stage, record});
    // A record with a palette slot sets the set's palette; the last such texture wins, and records
    // without one leave it unchanged.
    if (record && record->GetPaletteSlot() != Dx8StateCache::NoPalette)
        m_Palette = static_cast<u16>(record->GetPaletteSlot());
}

// With no material, an index is acquired. Otherwise Replace is given the current index, and the
// set keeps whatever index it returns.
void CDx8StateSet::SetMaterial(const SRenderMaterial& material)
{
    m_Material = m_Material < 0 ? Dx8MaterialTable::Acquire(material)
                                : Dx8MaterialTable::Replace(m_Material, material);
}

// Fails when the set has no material. Otherwise it copies the table's material, changes one term
// and zeroes m_Power, then writes the result to the index Unshare returns, which the set keeps
// from then on.
bool CDx8StateSet::SetMaterialTerm(SRenderColorValue SRenderMaterial::*term, const SRenderColorValue& colour)
{
    if (m_Material < 0)
        return false;
    SRenderMaterial material = Dx8MaterialTable::Get(m_Material);
    material.*term = colour;
    material.m_Power = 0.f;
    m_Material = Dx8MaterialTable::Unshare(m_Material, false);
    Dx8MaterialTable::Set(m_Material, material);
    return true;
}

bool CDx8StateSet::SetMaterialDiffuse(const SRenderColorValue& colour)
{
    return SetMaterialTerm(&SRenderMaterial::m_Diffuse, colour);
}

bool CDx8StateSet::SetMaterialEmissive(const SRenderColorValue& colour)
{
    return SetMaterialTerm(&SRenderMaterial::m_Emissive, colour);
}

void CDx8StateSet::SetPixelShader(CPlugFilePsh* file)
{
    m_PixelShader = file;
}

// Sends material, pixel shader, paired render states, textures, palette, stage groups and then key
// entries, all through the cache, which skips unchanged values and locked render states. A set
// without a material leaves the current one in place; the pixel shader is set on every call from
// the lookup's answer for m_PixelShader.
void CDx8StateSet::Apply() const
{
    if (m_Material >= 0)
        Dx8StateCache::SetMaterial(m_Material);
    Dx8StateCache::SetPixelShader(Dx8StateCache::FindPixelShaderRecord(m_PixelShader));
    for (const SRenderPair& pair : m_RenderStates)
        Dx8StateCache::SetRenderState(pair.m_State, pair.m_Value);
    for (const STexture& texture : m_Textures)
        Dx8StateCache::SetStageTexture(texture.m_Record, texture.m_Stage);
    // The cache ignores NoPalette, so a set with no palette texture keeps the current palette.
    Dx8StateCache::SetPalette(m_Palette);
    for (u32 group = 0; group < m_StageRanges.GetCount(); ++group)
    {
        const SStageRange& range = m_StageRanges[group];
        for (u32 i = range.m_First; i < range.m_First + range.m_Count; ++i)
            Dx8StateCache::SetStageState(m_StageNumbers[group], m_StageStates[i].m_Type,
                                         m_StageStates[i].m_Value);
    }
    // Only fields that differ from the cache's key and are live get sent.
    for (const Dx8StateKeyEntry& entry : m_KeyEntries)
        Dx8StateCache::ApplyKeyEntry(entry);
}

// Compares textures, material and shader first, then key and pairs, then stage data. Lists are
// compared in order, so the same states recorded in a different order compare unequal; key values
// are compared only under their mask.
bool CDx8StateSet::IsEqual(const CDx8StateSet& other) const
{
    const bool sameTextures =
        SameList<STexture>(m_Textures, other.m_Textures,
                           [](const STexture& a, const STexture& b)
                           { return a.m_Stage == b.m_Stage && a.m_Record == b.m_Record; });
    if (!sameTextures || m_Material != other.m_Material || m_PixelShader != other.m_PixelShader)
        return false;
    const bool sameKey = SameList<Dx8StateKeyEntry>(m_KeyEntries, other.m_KeyEntries,
                                                    [](const Dx8StateKeyEntry& a, const Dx8StateKeyEntry& b) {
                                                        return a.m_Word == b.m_Word && a.m_Mask == b.m_Mask &&
                                                               ((a.m_Value ^ b.m_Value) & a.m_Mask) == 0;
                                                    });
    const bool samePairs = SameList<SRenderPair>(m_RenderStates, other.m_RenderStates,
                                                 [](const SRenderPair& a, const SRenderPair& b) {
                                                     return a.m_State == b.m_State && a.m_Value == b.m_Value;
                                                 });
    if (!sameKey || !samePairs)
        return false;
    const bool sameRanges = SameList<SStageRange>(m_StageRanges, other.m_StageRanges,
                                                  [](const SStageRange& a, const SStageRange& b) {
                                                      return a.m_First == b.m_First && a.m_Count == b.m_Count;
                                                  });
    const bool sameStages = SameList<SStagePair>(m_StageStates, other.m_StageStates,
                                                 [](const SStagePair& a, const SStagePair& b)
                                                 { return a.m_Type == b.m_Type && a.m_Value == b.m_Value; });
    if (!sameRanges || !sameStages)
        return false;
    // Ranges already match, so both sets have the same group count and only the groups in use are
    // compared.
    for (u32 group = 0; group < m_StageRanges.GetCount(); ++group)
        if (m_StageNumbers[group] != other.m_StageNumbers[group])
            return false;
    return m_Palette == other.m_Palette;
}

// Self-moves are skipped because Clear would empty the source first. other keeps its material
// index, so a reference is added for this set. Render pairs and textures are taken from other;
// ranges, stage states and key entries are copied, so other keeps those.
void CDx8StateSet::MoveFrom(CDx8StateSet& other)
{
    if (&other == this)
        return;
    Clear();
    m_State = other.m_State;
    m_Material = other.m_Material;
    Dx8MaterialTable::AddReference(m_Material);
    m_PixelShader = other.m_PixelShader;
    m_Palette = other.m_Palette;
    TakeList(m_RenderStates, other.m_RenderStates);
    TakeList(m_Textures, other.m_Textures);
    for (u32 group = 0; group < Dx8StateCache::StageCount; ++group)
        m_StageNumbers[group] = other.m_StageNumbers[group];
    CopyList(m_StageRanges, other.m_StageRanges);
    CopyList(m_StageStates, other.m_StageStates);
    CopyList(m_KeyEntries, other.m_KeyEntries);
}
