/*
 * Mirrors, in one set of file-level tables, the device's render states, texture-stage states,
 * textures, stream sources, material, palette and pixel shader, and sends a value to the device
 * only when it differs from the mirror. A subset of render and stage states is also packed into a
 * key: word 0 holds render-state fields, the sampling and coordinate words hold one byte per stage
 * for four stages each, and each stage word holds one stage's operations and arguments. State sets
 * describe changes as key entries of word, value and mask; ApplyKeyEntry sends only the fields
 * that differ from the key and are live, meaning not locked, then updates the key. Reset must run
 * after each device creation or reset, before entries are applied, since it rebuilds the key,
 * decode table and tracking flags and sends everything. With no device set the tables still change
 * but nothing is sent.
 */
#include "vision/Dx8StateCache.h"

#include "platform/render/RenderDefaults.h"
#include "platform/render/RenderDevice.h"
#include "vision/Dx8MaterialTable.h"
#include "vision/Dx8PixelShaderRecord.h"

#include <algorithm>
#include <array>
#include <bit>

using Dx8StateCache::NoPalette;
using Dx8StateCache::PixelShaderLookup;
using Dx8StateCache::SDecodeRecord;
using Dx8StateCache::SStreamSource;
using Dx8StateCache::StageCount;
using Dx8StateCache::StageStateCount;
using Dx8StateCache::StreamCount;

namespace
{
// The tables below are sized by the renderer's own counts, which must match.
static_assert(Dx8StateCache::RenderStateCount == RenderStateCount &&
              StageStateCount == RenderStageStateCount && StageCount == RenderMaxStages);

// A packed render state: its field in key word 0.
struct SRenderField
{
    u32 m_State;
    u32 m_Shift;
    u32 m_Width;
    u32 m_Bias;     // subtracted when packing, added back when decoding
    bool m_Boolean; // packs 1 for any non-zero value
};

// The fields cover all 32 bits of word 0 without overlap. AlphaFunc is stored minus 1, so values 1
// to 8 fit its 3 bits: AlphaFunc 5 packs as 4 << 13.
constexpr SRenderField s_RenderFields[] = {
    {RenderState_AlphaBlendEnable, 0, 1, 0, true},
    {RenderState_AlphaTestEnable, 1, 1, 0, true},
    {RenderState_NormalizeNormals, 2, 1, 0, true},
    {RenderState_Lighting, 3, 1, 0, true},
    {RenderState_PointSpriteEnable, 4, 1, 0, true},
    {RenderState_SrcBlend, 5, 4, 0, false},
    {RenderState_DestBlend, 9, 4, 0, false},
    {RenderState_AlphaFunc, 13, 3, 1, false},
    {RenderState_CullMode, 16, 2, 0, false},
    {RenderState_FillMode, 18, 2, 0, false},
    {RenderState_AmbientMaterialSource, 20, 2, 0, false},
    {RenderState_DiffuseMaterialSource, 22, 2, 0, false},
    {RenderState_EmissiveMaterialSource, 24, 2, 0, false},
    {RenderState_ZBias, 26, 5, 0, false},
    {RenderState_FogEnable, 31, 1, 0, true},
};

// Render state -> 1 + its index in s_RenderFields, 0 when it does not pack.
constexpr std::array<u8, RenderStateCount> MakeFieldIndex()
{
    // Indices are stored plus one so that 0 can mean "not packed".
    std::array<u8, RenderStateCount> index{};
    for (u32 i = 0; i < std::size(s_RenderFields); ++i)
        index[s_RenderFields[i].m_State] = static_cast<u8>(i + 1);
    return index;
}
constexpr std::array<u8, RenderStateCount> s_FieldIndex = MakeFieldIndex();

// The render states kept in step with the device by Reset and SendAll.
constexpr std::array<u8, 73> MakeListedRenderStates()
{
    // Inclusive ranges of render-state numbers; together they hold 73 states, and the assertion
    // below checks the last one.
    constexpr u32 ranges[][2] = {{7, 10},    {14, 16},   {19, 20},  {22, 29},   {34, 38},
                                 {40, 40},   {47, 48},   {52, 60},  {128, 137}, {139, 143},
                                 {145, 148}, {151, 168}, {170, 171}};
    std::array<u8, 73> states{};
    u32 n = 0;
    for (const auto& range : ranges)
        for (u32 state = range[0]; state <= range[1]; ++state)
            states[n++] = static_cast<u8>(state);
    return states;
}
constexpr std::array<u8, 73> s_ListedRenderStates = MakeListedRenderStates();
static_assert(s_ListedRenderStates[72] == 171);
static_assert(std::all_of(s_ListedRenderStates.begin(), s_ListedRenderStates.end(),
                          [](u8 state) { return state < RenderStateCount; }));

// Stage-state types 1 to 28 without 12.
constexpr bool IsListedStageState(u32 type)
{
    // Reset and SendAll touch only these stage-state types.
    return type >= 1 && type < StageStateCount && type != 12;
}

// Transform-flags count 0..7 -> the 2-bit code, and back.
constexpr u32 s_CountCode[8] = {0, 1, 1, 2, 3, 3, 3, 3};
// Count 3 packs as code 2 and decodes as 3; count 1 packs as code 1 and decodes as 2; counts 5 to
// 7 pack as code 3 and decode as 4.
constexpr u32 s_CodeCount[4] = {0, 2, 3, 4};

// Order in which the fields of a stage word are sent.
struct SStageField
{
    u32 m_Type;
    u32 m_Shift;
    u32 m_Width;
};
// The table order is the send order in ApplyKeyEntry, so operations go out before arguments.
// Shifts run ColorOp 0-4, AlphaOp 5-9, ColorArg0 10-12, ColorArg1 13-15, ColorArg2 16-18,
// AlphaArg0 19-21, AlphaArg1 22-24, AlphaArg2 25-27, ResultArg 28-30; a value wider than its field
// keeps only its low bits in the key.
constexpr SStageField s_StageWordFields[] = {
    {RenderStage_ColorOp, 0, 5},    {RenderStage_AlphaOp, 5, 5},    {RenderStage_ColorArg1, 13, 3},
    {RenderStage_ColorArg2, 16, 3}, {RenderStage_AlphaArg1, 22, 3}, {RenderStage_AlphaArg2, 25, 3},
    {RenderStage_ColorArg0, 10, 3}, {RenderStage_AlphaArg0, 19, 3}, {RenderStage_ResultArg, 28, 3},
};

constexpr u32 FieldMask(u32 width)
{
    return (1u << width) - 1;
}

// m_LiveMask has zeros over the key bits of locked render states; m_Decode has one record for each
// bit of word 0. m_StageTracked is indexed by type alone and shared by every stage.
struct STables
{
    CRenderDevice* m_Device = nullptr;
    u32 m_RenderStates[RenderStateCount] = {};
    bool m_Locked[RenderStateCount] = {};
    bool m_RenderTracked[RenderStateCount] = {};
    u32 m_StageStates[StageCount][StageStateCount] = {};
    bool m_StageTracked[StageStateCount] = {};
    u32 m_Key[Dx8StateKeyWordCount] = {};
    u32 m_LiveMask[Dx8StateKeyWordCount] = {};
    SDecodeRecord m_Decode[32] = {};
    s32 m_Material = -1;
    const Dx8PixelShaderRecord* m_PixelShader = nullptr;
    u16 m_Palette = NoPalette;
    const Dx8TextureRecord* m_Textures[StageCount] = {};
    CRenderBaseTexture* m_SentTextures[StageCount] = {}; // the texture each record had when it was set
    SStreamSource m_Streams[StreamCount] = {};
    u32 m_StageLimit = 0;
    PixelShaderLookup m_Lookup = nullptr;
    void* m_LookupContext = nullptr;
};
// The single instance every Dx8StateCache function reads and writes.
STables s_Tables;

// Only the entry's masked bits are replaced; the rest of the word stays.
void WriteKey(const Dx8StateKeyEntry& entry)
{
    u32& word = s_Tables.m_Key[entry.m_Word];
    word = (word & ~entry.m_Mask) | entry.m_Value;
}

// Unlike the public setters, these send without comparing to the mirror.
void SendRenderState(u32 state, u32 value)
{
    s_Tables.m_RenderStates[state] = value;
    if (s_Tables.m_Device)
        s_Tables.m_Device->SetRenderState(state, value);
}

void SendStageState(u32 stage, u32 type, u32 value)
{
    s_Tables.m_StageStates[stage][type] = value;
    if (s_Tables.m_Device)
        s_Tables.m_Device->SetTextureStageState(stage, type, value);
}

// Words 1-2: a stage's filters and addressing.
void SendSamplingByte(u32 stage, u32 bits, u32 moved)
{
    // Mag and min share bits 0-1, so one change sends both with the same value. Addresses are kept
    // minus 1 and restored here: byte 0x5A gives mag and min 2, mip 2, AddressU 2 and AddressV 2.
    if (moved & 0x03)
    {
        SendStageState(stage, RenderStage_MagFilter, bits & 3);
        SendStageState(stage, RenderStage_MinFilter, bits & 3);
    }
    if (moved & 0x0C)
        SendStageState(stage, RenderStage_MipFilter, (bits >> 2) & 3);
    if (moved & 0x30)
        SendStageState(stage, RenderStage_AddressU, ((bits >> 4) & 3) + 1);
    if (moved & 0xC0)
        SendStageState(stage, RenderStage_AddressV, ((bits >> 6) & 3) + 1);
}

// Words 3-4: a stage's coordinate set and transform flags.
void SendCoordByte(u32 stage, u32 bits, u32 moved)
{
    // Bits 0-2 are the coordinate set and bits 3-4 the generation flags, returned to bit 16: bits
    // 0x0A send 2 | (1 << 16).
    if (moved & 0x1F)
        SendStageState(stage, RenderStage_TexCoordIndex, (bits & 7) | (((bits >> 3) & 3) << 16));
    // Bits 5-6 hold the count code and bit 7 the projected flag.
    if (moved & 0xE0)
        SendStageState(stage, RenderStage_TextureTransformFlags,
                       s_CodeCount[(bits >> 5) & 3] | ((bits & 0x80) ? u32(RenderTtff_Projected) : 0u));
}

// Words 1-4 hold 8 bits for each of four stages: the stages whose bits changed.
void SendStageBytes(u32 firstStage, u32 value, u32 changed, void (*send)(u32 stage, u32 bits, u32 moved))
{
    // Byte i of the word belongs to stage firstStage + i, and only bytes with changed bits are
    // sent.
    for (u32 i = 0; i < 4; ++i)
    {
        const u32 moved = (changed >> (i * 8)) & 0xFF;
        if (moved != 0)
            send(firstStage + i, (value >> (i * 8)) & 0xFF, moved);
    }
}
} // namespace

void Dx8StateCache::SetDevice(CRenderDevice* device)
{
    s_Tables.m_Device = device;
}

CRenderDevice* Dx8StateCache::GetDevice()
{
    return s_Tables.m_Device;
}

bool Dx8StateCache::PackRenderState(u32 state, u32 value, Dx8StateKeyEntry& entry)
{
    // Render states outside s_RenderFields are not packed and return false.
    if (state >= RenderStateCount || s_FieldIndex[state] == 0)
        return false;
    const SRenderField& field = s_RenderFields[s_FieldIndex[state] - 1];
    // Booleans pack 1 for any non-zero value; other values lose their bias and keep the bits of
    // their width.
    const u32 encoded = field.m_Boolean ? (value != 0 ? 1u : 0u) : value - field.m_Bias;
    const u32 mask = FieldMask(field.m_Width);
    entry.m_Word = Dx8StateKey_RenderWord;
    entry.m_Value = (encoded & mask) << field.m_Shift;
    entry.m_Mask = mask << field.m_Shift;
    return true;
}

bool Dx8StateCache::PackStageState(u32 stage, u32 type, u32 value, Dx8StateKeyEntry& entry)
{
    if (stage >= StageCount)
        return false;
    // Bits 16-17 carry the coordinate-index generation flags and bit 8 of the transform flags is
    // packed as the projected bit, so only the low 24 bits are kept.
    value &= 0xFFFFFF;
    const u32 byteShift = (stage % 4) * 8;
    u32 bits = 0;
    u32 mask = 0;
    u32 word = 0;
    switch (type)
    {
    case RenderStage_MagFilter:
    case RenderStage_MinFilter:
    case RenderStage_MipFilter:
    case RenderStage_AddressU:
    case RenderStage_AddressV:
    {
        // Mag and min share shift 0, so the key keeps one filter for both.
        static constexpr u32 s_Shift[] = {0, 0, 2, 4, 6}; // mag, min, mip, U, V
        const u32 at = type == RenderStage_MagFilter   ? 0
                       : type == RenderStage_MinFilter ? 1
                       : type == RenderStage_MipFilter ? 2
                       : type == RenderStage_AddressU  ? 3
                                                       : 4;
        // Address modes are kept minus 1, which the decoder adds back.
        const u32 field = at >= 3 ? value - 1 : value;
        // Example: stage 5 with MipFilter 2 uses word SamplingWord + 1, byte 1: value (2 << 2) <<
        // 8 = 0x800, mask 0xC00.
        word = Dx8StateKey_SamplingWord + stage / 4;
        bits = (field & 3) << s_Shift[at];
        mask = 3u << s_Shift[at];
        break;
    }
    case RenderStage_TexCoordIndex:
        word = Dx8StateKey_CoordWord + stage / 4;
        bits = (value & 7) | (((value >> 16) & 3) << 3);
        mask = 0x1F;
        break;
    case RenderStage_TextureTransformFlags:
        word = Dx8StateKey_CoordWord + stage / 4;
        bits = (s_CountCode[value & 7] << 5) | (((value >> 8) & 1) << 7);
        mask = 0xE0;
        break;
    default:
    {
        // Any other type goes into the stage's own word; a type in no table returns false and is
        // never tracked.
        const SStageField* found =
            std::find_if(std::begin(s_StageWordFields), std::end(s_StageWordFields),
                         [type](const SStageField& field) { return field.m_Type == type; });
        if (found == std::end(s_StageWordFields))
            return false;
        entry.m_Word = Dx8StateKey_StageWord + stage;
        entry.m_Value = (value & FieldMask(found->m_Width)) << found->m_Shift;
        entry.m_Mask = FieldMask(found->m_Width) << found->m_Shift;
        return true;
    }
    }
    entry.m_Word = word;
    entry.m_Value = bits << byteShift;
    entry.m_Mask = mask << byteShift;
    return true;
}

void Dx8StateCache::Reset(bool softwareVertexProcessing, f32 maxPointSize, u32 maxTextureBlendStages)
{
    STables& t = s_Tables;
    // The device forgets its stream sources on a reset, so the cache does too.
    for (SStreamSource& stream : t.m_Streams)
        stream = {};

    // Defaults come from RenderDefaultRenderStates, with software vertex processing and the
    // maximum point size taken from the device.
    std::copy(RenderDefaultRenderStates.begin(), RenderDefaultRenderStates.end(), t.m_RenderStates);
    t.m_RenderStates[RenderState_SoftwareVertexProcessing] = softwareVertexProcessing ? 1 : 0;
    t.m_RenderStates[RenderState_PointSizeMax] = std::bit_cast<u32>(maxPointSize);
    // All locks are dropped; callers lock again after each reset.
    std::fill(std::begin(t.m_Locked), std::end(t.m_Locked), false);

    // Stages at or beyond this limit keep their old mirror values, and SendAll never sends them.
    t.m_StageLimit = std::min(maxTextureBlendStages, StageCount);
    for (u32 stage = 0; stage < t.m_StageLimit; ++stage)
        for (u32 type = 0; type < StageStateCount; ++type)
            t.m_StageStates[stage][type] = RenderInitialStageState(stage, type);

    // The key is rebuilt from zero, with every bit live.
    std::fill(std::begin(t.m_Key), std::end(t.m_Key), 0u);
    std::fill(std::begin(t.m_LiveMask), std::end(t.m_LiveMask), 0xFFFFFFFFu);
    std::fill(std::begin(t.m_RenderTracked), std::end(t.m_RenderTracked), false);
    std::fill(std::begin(t.m_Decode), std::end(t.m_Decode), SDecodeRecord{});
    // For each packed state, every bit of its field gets a decode record with the state, a clear
    // mask removing the whole field, and info packing mask in bits 0-7, shift in 8-12, width in
    // 13-16 and bias from 17. Example: AlphaFunc gives 7 | (13 << 8) | (3 << 13) | (1 << 17).
    for (u32 state : s_ListedRenderStates)
    {
        Dx8StateKeyEntry entry;
        // Every listed state lies below RenderStateCount (asserted above the
        // list), but gcc 12 at -O3 follows PackRenderState's own out-of-range
        // branch into this store and reports index RenderStateCount.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
        t.m_RenderTracked[state] = PackRenderState(state, t.m_RenderStates[state], entry);
#pragma GCC diagnostic pop
        if (!t.m_RenderTracked[state])
            continue;
        // OR is enough because the key was zeroed above.
        t.m_Key[entry.m_Word] |= entry.m_Value;
        const SRenderField& field = s_RenderFields[s_FieldIndex[state] - 1];
        const u32 info =
            FieldMask(field.m_Width) | (field.m_Shift << 8) | (field.m_Width << 13) | (field.m_Bias << 17);
        for (u32 bit = field.m_Shift; bit < field.m_Shift + field.m_Width; ++bit)
            t.m_Decode[bit] = {state, ~entry.m_Mask, info};
    }

    std::fill(std::begin(t.m_StageTracked), std::end(t.m_StageTracked), false);
    // PackStageState succeeds or fails by type alone for stages in range, so each stage writes the
    // same tracking flag for a type.
    for (u32 stage = 0; stage < t.m_StageLimit; ++stage)
        for (u32 type = 1; type < StageStateCount; ++type)
        {
            if (!IsListedStageState(type))
                continue;
            Dx8StateKeyEntry entry;
            t.m_StageTracked[type] = PackStageState(stage, type, t.m_StageStates[stage][type], entry);
            if (t.m_StageTracked[type])
                t.m_Key[entry.m_Word] |= entry.m_Value;
        }

    // The device forgets its textures, palette and pixel shader on a reset:
    // so does the cache, so that the next ones are sent.
    std::fill(std::begin(t.m_Textures), std::end(t.m_Textures), nullptr);
    std::fill(std::begin(t.m_SentTextures), std::end(t.m_SentTextures), nullptr);
    t.m_Palette = NoPalette;
    t.m_PixelShader = nullptr;

    // SendAll does nothing without a device. The material is forgotten afterwards so that the next
    // SetMaterial always sends.
    SendAll();
    t.m_Material = -1;
}

void Dx8StateCache::SendAll()
{
    CRenderDevice* device = s_Tables.m_Device;
    if (!device)
        return;
    // Only listed states are sent, and all of them without comparing, since the device's own
    // values are unknown after a reset.
    for (u32 state : s_ListedRenderStates)
        device->SetRenderState(state, s_Tables.m_RenderStates[state]);
    for (u32 stage = 0; stage < s_Tables.m_StageLimit; ++stage)
        for (u32 type = 1; type < StageStateCount; ++type)
            if (IsListedStageState(type))
                device->SetTextureStageState(stage, type, s_Tables.m_StageStates[stage][type]);
}

void Dx8StateCache::SetRenderState(u32 state, u32 value)
{
    // States beyond the table are forwarded every time and never cached.
    if (state >= RenderStateCount)
    {
        if (s_Tables.m_Device)
            s_Tables.m_Device->SetRenderState(state, value);
        return;
    }
    // A locked state keeps its locked value until UnlockRenderState.
    if (s_Tables.m_RenderStates[state] == value || s_Tables.m_Locked[state])
        return;
    SendRenderState(state, value);
    Dx8StateKeyEntry entry;
    // Only tracked states change the key, so an untracked state differing from a set's
    // expectations is not seen by ApplyKeyEntry.
    if (s_Tables.m_RenderTracked[state] && PackRenderState(state, value, entry))
        WriteKey(entry);
}

void Dx8StateCache::LockRenderState(u32 state, u32 value)
{
    // Set before locking so that the value goes through; a state already locked keeps its earlier
    // value, since SetRenderState skips locked states. Clearing the live bits then stops
    // ApplyKeyEntry from changing it.
    SetRenderState(state, value);
    if (state >= RenderStateCount)
        return;
    s_Tables.m_Locked[state] = true;
    Dx8StateKeyEntry entry;
    if (s_Tables.m_RenderTracked[state] && PackRenderState(state, value, entry))
        s_Tables.m_LiveMask[entry.m_Word] &= ~entry.m_Mask;
}

void Dx8StateCache::UnlockRenderState(u32 state)
{
    if (state >= RenderStateCount)
        return;
    s_Tables.m_Locked[state] = false;
    Dx8StateKeyEntry entry;
    // The value 0 is packed only to get the field's mask.
    if (s_Tables.m_RenderTracked[state] && PackRenderState(state, 0, entry))
        s_Tables.m_LiveMask[entry.m_Word] |= entry.m_Mask;
}

void Dx8StateCache::SetStageState(u32 stage, u32 type, u32 value)
{
    // Out-of-range stages or types are forwarded uncached; stage states have no locks.
    if (stage >= StageCount || type >= StageStateCount)
    {
        if (s_Tables.m_Device)
            s_Tables.m_Device->SetTextureStageState(stage, type, value);
        return;
    }
    if (s_Tables.m_StageStates[stage][type] == value)
        return;
    SendStageState(stage, type, value);
    Dx8StateKeyEntry entry;
    if (s_Tables.m_StageTracked[type] && PackStageState(stage, type, value, entry))
        WriteKey(entry);
}

CRenderBaseTexture* Dx8StateCache::TextureOf(const Dx8TextureRecord* record)
{
    return record ? record->GetTexture() : nullptr;
}

void Dx8StateCache::SetStageTexture(const Dx8TextureRecord* record, u32 stage)
{
    // A record whose texture was made again since it was set is set again.
    CRenderBaseTexture* texture = TextureOf(record);
    // Unlike states, a texture for an out-of-range stage is dropped, not forwarded.
    if (stage >= StageCount ||
        (s_Tables.m_Textures[stage] == record && s_Tables.m_SentTextures[stage] == texture))
        return;
    if (s_Tables.m_Device)
        s_Tables.m_Device->SetTexture(stage, texture);
    s_Tables.m_Textures[stage] = record;
    s_Tables.m_SentTextures[stage] = texture;
}

void Dx8StateCache::SetStreamSource(u32 stream, CRenderVertexBuffer* buffer, u32 stride)
{
    if (stream >= StreamCount)
        return;
    SStreamSource& current = s_Tables.m_Streams[stream];
    // Both buffer and stride must match to skip the call.
    if (current.m_Buffer == buffer && current.m_Stride == stride)
        return;
    if (s_Tables.m_Device)
        s_Tables.m_Device->SetStreamSource(stream, buffer, stride);
    current = {buffer, stride};
}

void Dx8StateCache::SetMaterial(s32 index)
{
    if (index == s_Tables.m_Material)
        return;
    // A negative index is recorded but sends nothing, and repeating it is skipped.
    if (index >= 0 && s_Tables.m_Device)
        s_Tables.m_Device->SetMaterial(Dx8MaterialTable::Get(index));
    s_Tables.m_Material = index;
}

void Dx8StateCache::SetPixelShader(const Dx8PixelShaderRecord* record)
{
    // Records are compared by pointer: a current record whose handle is made later is not sent
    // again until another record is set or ForgetPixelShader runs.
    if (record == s_Tables.m_PixelShader)
        return;
    // A record whose shader is not made yet binds none.
    const u32 handle = record && record->m_Handle >= 0 ? static_cast<u32>(record->m_Handle) : 0;
    if (s_Tables.m_Device)
        s_Tables.m_Device->SetPixelShader(handle);
    s_Tables.m_PixelShader = record;
}

void Dx8StateCache::ForgetPixelShader()
{
    // The next SetPixelShader then sends, even for the same record.
    s_Tables.m_PixelShader = nullptr;
}

void Dx8StateCache::SetPalette(u16 palette)
{
    // NoPalette leaves the device's current palette in place.
    if (palette == NoPalette || palette == s_Tables.m_Palette)
        return;
    if (s_Tables.m_Device)
        s_Tables.m_Device->SetCurrentTexturePalette(palette);
    s_Tables.m_Palette = palette;
}

void Dx8StateCache::ApplyKeyEntry(const Dx8StateKeyEntry& entry)
{
    const u32 w = entry.m_Word;
    if (w >= Dx8StateKeyWordCount)
        return;
    const u32 v = entry.m_Value;
    // Bits of locked render states are excluded, so they neither send nor change the key.
    const u32 live = entry.m_Mask & s_Tables.m_LiveMask[w];
    u32 changed = live & (v ^ s_Tables.m_Key[w]);
    if (changed == 0)
        return;
    if (w == Dx8StateKey_RenderWord)
    {
        // Each round takes the lowest changed bit, decodes its whole field from the entry as bias
        // plus (v >> shift) & mask, sends it, and clears every bit of that field so each field
        // goes out once. Example: AlphaFunc bits 13-15 holding 4 send 1 + 4 = 5.
        while (changed != 0)
        {
            const SDecodeRecord& record = s_Tables.m_Decode[std::countr_zero(changed)];
            const u32 info = record.m_Info;
            const u32 value = ((info >> 17) & 7) + ((v >> ((info >> 8) & 31)) & (info & 0xFF));
            SendRenderState(record.m_State, value);
            changed &= record.m_ClearMask;
        }
    }
    else if (w < Dx8StateKey_CoordWord)
        SendStageBytes((w - Dx8StateKey_SamplingWord) * 4, v, changed, SendSamplingByte);
    else if (w < Dx8StateKey_StageWord)
        SendStageBytes((w - Dx8StateKey_CoordWord) * 4, v, changed, SendCoordByte);
    else
    {
        const u32 stage = w - Dx8StateKey_StageWord;
        for (const SStageField& field : s_StageWordFields)
        {
            const u32 mask = FieldMask(field.m_Width) << field.m_Shift;
            if (changed & mask)
                SendStageState(stage, field.m_Type, (v & mask) >> field.m_Shift);
        }
    }
    // Only live bits are copied into the key; locked bits keep the key's value.
    s_Tables.m_Key[w] = (s_Tables.m_Key[w] & ~live) | (v & live);
}

void Dx8StateCache::SetPixelShaderLookup(PixelShaderLookup lookup, void* context)
{
    // The callback and context FindPixelShaderRecord uses to turn a pixel program file into its
    // record.
    s_Tables.m_Lookup = lookup;
    s_Tables.m_LookupContext = context;
}

const void* Dx8StateCache::GetPixelShaderLookupContext()
{
    return s_Tables.m_LookupContext;
}

Dx8PixelShaderRecord* Dx8StateCache::FindPixelShaderRecord(const CPlugFilePsh* file)
{
    // Without a file or a lookup there is no record.
    if (!file || !s_Tables.m_Lookup)
        return nullptr;
    return s_Tables.m_Lookup(s_Tables.m_LookupContext, file);
}

u32 Dx8StateCache::GetRenderState(u32 state)
{
    return state < RenderStateCount ? s_Tables.m_RenderStates[state] : 0;
}

bool Dx8StateCache::IsRenderStateLocked(u32 state)
{
    return state < RenderStateCount && s_Tables.m_Locked[state];
}

bool Dx8StateCache::IsRenderStateTracked(u32 state)
{
    return state < RenderStateCount && s_Tables.m_RenderTracked[state];
}

u32 Dx8StateCache::GetStageState(u32 stage, u32 type)
{
    return stage < StageCount && type < StageStateCount ? s_Tables.m_StageStates[stage][type] : 0;
}

bool Dx8StateCache::IsStageStateTracked(u32 type)
{
    return type < StageStateCount && s_Tables.m_StageTracked[type];
}

const Dx8TextureRecord* Dx8StateCache::GetStageTexture(u32 stage)
{
    return stage < StageCount ? s_Tables.m_Textures[stage] : nullptr;
}

u32 Dx8StateCache::GetKeyWord(u32 word)
{
    return word < Dx8StateKeyWordCount ? s_Tables.m_Key[word] : 0;
}

u32 Dx8StateCache::GetLiveMask(u32 word)
{
    return word < Dx8StateKeyWordCount ? s_Tables.m_LiveMask[word] : 0;
}

const SDecodeRecord& Dx8StateCache::GetDecodeRecord(u32 bit)
{
    // The bit is masked to 0-31, so any argument reads one of the 32 records.
    return s_Tables.m_Decode[bit & 31];
}

SStreamSource Dx8StateCache::GetStreamSource(u32 stream)
{
    // An out-of-range stream reads as an empty source.
    return stream < StreamCount ? s_Tables.m_Streams[stream] : SStreamSource{};
}

s32 Dx8StateCache::GetMaterial()
{
    // -1 after a reset, until a material is set.
    return s_Tables.m_Material;
}

const Dx8PixelShaderRecord* Dx8StateCache::GetPixelShader()
{
    return s_Tables.m_PixelShader;
}

u16 Dx8StateCache::GetPalette()
{
    return s_Tables.m_Palette;
}

u32 Dx8StateCache::GetStageLimit()
{
    return s_Tables.m_StageLimit;
}
