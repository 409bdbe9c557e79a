// Dx8VisualRecord: layouts, slots, static vertex buffers and their merging.
#include "vision/Dx8VisualRecord.h"

#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTypes.h"
#include "plug/visual/PlugVisual2D.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "plug/visual/PlugVisualSprite.h"
#include "plug/visual/PlugVisualStrip.h"
#include "vision/Dx8StaticVB.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cstring>

namespace
{
// Copies the four bytes with memcpy so the cursor need not be aligned, then advances it past them;
// the other Store helpers build on this one, so every write moves the cursor by exactly its size.
void StoreF32(u8*& out, f32 value)
{
    std::memcpy(out, &value, 4);
    out += 4;
}
void StoreU32(u8*& out, u32 value)
{
    std::memcpy(out, &value, 4);
    out += 4;
}
void StoreVec3(u8*& out, const GmVec3& v)
{
    StoreF32(out, v.x);
    StoreF32(out, v.y);
    StoreF32(out, v.z);
}
} // namespace

// Packs alpha, red, green, blue from the high byte down. For example, {1, 0.5, 0, 1} gives red
// 255, green 127.5 truncated to 127, blue 0 and alpha 255, so 0xFFFF7F00. A channel of 1.5 gives
// 382.5, truncated to 382, whose low byte is 126.
u32 Dx8ColorBytes(const f32 (&color)[4])
{
    // Each product truncated to its low 8 bits.
    auto byte = [](f32 c)
    {
        const f32 product = c * 255.f;
        // NaN fails both comparisons and also yields 0. The bound keeps the s32 conversion within
        // that type's range.
        if (!(product > -2e9f && product < 2e9f))
            return 0u; // beyond what a 32-bit truncation keeps meaningful
        return static_cast<u32>(static_cast<s32>(product)) & 0xFF;
    };
    return byte(color[3]) << 24 | byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2]);
}

// Refresh runs first because choosing the slot below reads the kind flags. Init comes last because
// the layout and static buffer depend on m_Slot.
Dx8VisualRecord::Dx8VisualRecord(CVisionViewportDx8& viewport, CPlugVisual* visual, bool wantSoftware,
                                 bool deferStatic)
    : m_Viewport(viewport), m_Visual(visual)
{
    Refresh();
    // A viewport forced to software or hardware decides alone. In mixed mode, slot 1 is chosen
    // when point sprites lack vertex-shader support, when the bone count exceeds the device's
    // largest blend-matrix index (30 bones against an index of 25, say), or when the caller asks
    // for it.
    switch (viewport.m_VertexProcessing)
    {
    case CVisionViewportDx8::Processing_Software:
        m_Slot = 1;
        break;
    case CVisionViewportDx8::Processing_Hardware:
        m_Slot = 0;
        break;
    default:
    {
        const bool spritesInSoftware =
            HasKindFlag(KindFlag_PointSprites) && !viewport.m_AreVertexShadersSupported;
        const bool bonesInSoftware =
            HasKindFlag(KindFlag_Skinned) &&
            viewport.m_DeviceCaps.m_HalCaps.m_MaxVertexBlendMatrixIndex < GetBoneCount();
        m_Slot = spritesInSoftware || bonesInSoftware || wantSoftware ? 1 : 0;
        break;
    }
    }
    Init(deferStatic);
}

Dx8VisualRecord::~Dx8VisualRecord()
{
    ReleaseVertexBuffers();
    ReleaseIndexBuffers();
}

u32 Dx8VisualRecord::GetBoneCount() const
{
    return m_Visual->GetSkinBindLocations().GetCount();
}

bool Dx8VisualRecord::IsSoftwareSkinned() const
{
    return HasKindFlag(KindFlag_Skinned) && m_Viewport.m_IsSkinningDoneByKernova != 0;
}

// Every slot's buffers are write-only. Slot 1 adds software processing and sprites add point
// usage. The merge step only groups buffers whose usage matches exactly.
u32 Dx8VisualRecord::SlotUsage(u32 slot) const
{
    u32 usage = RenderUsage_WriteOnly;
    if (slot == 1)
        usage |= RenderUsage_SoftwareProcessing;
    if (GetKind() == EPlugVisualKind_Sprite)
        usage |= RenderUsage_Points;
    return usage;
}

// Builds the kind word: the visual's kind in the low byte plus flags. Indexed lines count as
// indexed only in mode 0; other modes are drawn as thick lines. Sprites are flagged as shared
// quads when rotated and as point sprites otherwise.
void Dx8VisualRecord::Refresh()
{
    const u32 kind = m_Visual->GetKind() & 0xFF;
    u32 word = kind;
    switch (kind)
    {
    case EPlugVisualKind_IndexedLines:
        if (static_cast<CPlugVisualIndexedLines*>(m_Visual)->GetMode() == 0)
            word |= KindFlag_Indexed;
        break;
    case EPlugVisualKind_IndexedTriangles:
    case EPlugVisualKind_IndexedStrip:
    case EPlugVisualKind_IndexedTriangles2D:
        word |= KindFlag_Indexed;
        break;
    case EPlugVisualKind_Grid:
        word |= KindFlag_Grid;
        break;
    case EPlugVisualKind_Quads:
    case EPlugVisualKind_Quads2D:
        word |= KindFlag_SharedQuads;
        break;
    case EPlugVisualKind_Sprite:
        word |= static_cast<CPlugVisualSprite*>(m_Visual)->GetRenderMode() ==
                        CPlugVisualSprite::ERenderMode_RotatedQuad
                    ? KindFlag_SharedQuads
                    : KindFlag_PointSprites;
        break;
    default:
        break;
    }
    // Only 3D vertices carry skin.
    if (m_Visual->GetSkinCode() != 0 && m_Visual->GetSkinData() != nullptr &&
        m_Visual->IsKindOf(CPlugVisual3D::ClassId))
        word |= KindFlag_Skinned;
    m_KindWord = word;
}

// The layout is computed before any buffer is made because CreateStaticVB sizes the buffer from
// m_Stride. Both buffer kinds are dropped first so a re-init never keeps buffers of an old layout.
void Dx8VisualRecord::Init(bool deferStatic)
{
    ComputeLayout();
    ReleaseVertexBuffers();
    ReleaseIndexBuffers();
    if (m_Visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic))
        CreateStaticVB(deferStatic);
    // Static indices are made on the first draw (PrepareIndices), from the
    // list the visual has then.
}

void Dx8VisualRecord::ComputeLayout()
{
    Refresh();
    m_ElementMask = 0;
    m_Layout = 0;
    const u32 kind = GetKind();
    const bool isSprite = kind == EPlugVisualKind_Sprite;
    if (isSprite && HasKindFlag(KindFlag_PointSprites))
    {
        // 20 bytes: a 12-byte position, a 4-byte point size and a 4-byte colour.
        m_Stride = 20;
        m_Fvf = RenderFvf_Xyz | RenderFvf_PSize | RenderFvf_Diffuse;
        m_ElementMask = 1u << Element_Position | 1u << Element_PointSize | 1u << Element_Diffuse;
        return;
    }
    const bool thickLines = kind == EPlugVisualKind_IndexedLines && !HasKindFlag(KindFlag_Indexed);
    if (isSprite || thickLines)
    {
        // 24 bytes: a 12-byte position, a 4-byte colour and one 8-byte texture pair.
        m_Stride = 24;
        m_Fvf = RenderFvf_Xyz | RenderFvf_Diffuse | RenderFvf_Tex1;
        m_ElementMask = 1u << Element_Position | 1u << Element_Diffuse | 1u << Element_TexCoord0;
        return;
    }

    // s is the count of skin dwords per vertex, capped at MaxSkinCode. It is zero for unskinned
    // visuals.
    u32 s = HasKindFlag(KindFlag_Skinned) ? std::min(m_Visual->GetSkinCode(), CPlugVisual::MaxSkinCode) : 0;
    if (s > 0 && m_Viewport.m_IsSkinningDoneByKernova != 0)
    {
        // Skinned on the CPU: the written vertices carry no skin, always a normal.
        s = 0;
        m_Layout = Layout_Position | Layout_Normal;
    }
    else
    {
        m_Layout = Layout_Position | s << Layout_SkinShift;
        if (m_Visual->HasFlag(CPlugVisual::Flag_UseNormal))
            m_Layout |= Layout_Normal;
    }
    if (m_Visual->HasFlag(CPlugVisual::Flag_UseColorVertex))
        m_Layout |= Layout_Color;
    const u32 sets = std::min(m_Visual->GetTexCoordSetCount(), 8u);
    m_Layout |= sets << Layout_SetShift;
    const auto* visual3D =
        m_Visual->IsKindOf(CPlugVisual3D::ClassId) ? static_cast<CPlugVisual3D*>(m_Visual) : nullptr;
    if (visual3D != nullptr && visual3D->HasTangents())
        m_Layout |= Layout_Tangent;

    const u32 normal = (m_Layout & Layout_Normal) ? 1 : 0;
    const u32 color = (m_Layout & Layout_Color) ? 1 : 0;
    const u32 tangent = (m_Layout & Layout_Tangent) ? 1 : 0;
    // Counted in dwords: three each for position, normal and tangent, one for colour, two per set
    // and s for skin. For example, a normal, a colour, two sets and s = 3 give 4 * (6 + 1 + 4 + 3)
    // = 56 bytes.
    m_Stride = 4 * (3 * (1 + normal + tangent) + color + 2 * sets + s);

    // Each skin dword past the first steps the position format by 2 from Fvf_XyzB1. With skin
    // present, the last beta is flagged as holding the packed index bytes.
    m_Fvf =
        (s == 0 ? u32{RenderFvf_Xyz} : u32{Fvf_XyzB1} + 2 * (s - 1)) | (s > 0 ? u32{Fvf_LastBetaUByte4} : 0u);
    m_ElementMask = 1u << Element_Position;
    if (s > 0)
        m_ElementMask |= 1u << Element_BlendIndices;
    // The weight type sits above the register bits as s - 2. So s = 2 stores 0 and s = 4 stores 2.
    if (s > 1)
        m_ElementMask |= 1u << Element_BlendWeight | (s - 2) << Element_WeightTypeShift;
    if (normal)
    {
        m_Fvf |= RenderFvf_Normal;
        m_ElementMask |= 1u << Element_Normal;
    }
    if (color)
    {
        m_Fvf |= RenderFvf_Diffuse;
        m_ElementMask |= 1u << Element_Diffuse;
    }
    m_Fvf |= sets << RenderFvf_TexCountShift;
    for (u32 i = 0; i < sets; ++i)
        m_ElementMask |= 1u << (Element_TexCoord0 + i);
    // No vertex-format bit expresses a tangent, so m_Fvf becomes 0. The element mask still lists
    // the tangent, and Dx8DeclarationCache uses a declaration shader for such masks.
    if (tangent)
    {
        m_ElementMask |= 1u << Element_Tangent;
        m_Fvf = 0;
    }
}

// For strips, even i read the first row and odd i the second, at column i / 2. For example, i = 5
// reads GetSecondRowStart() + 2.
u32 Dx8VisualRecord::SourceIndex(u32 i) const
{
    if (GetKind() != EPlugVisualKind_Strip)
        return i;
    const auto* strip = static_cast<const CPlugVisualStrip*>(m_Visual);
    return ((i & 1) ? strip->GetSecondRowStart() : strip->GetFirstRowStart()) + i / 2;
}

void Dx8VisualRecord::WriteVertices(u8* out, u32 count, u32 layout, u32 stride) const
{
    // What every vertex reads, taken once.
    const u32 kind = GetKind();
    // 2D kinds read CPlugVertex2D: z is written as 0 and the normal slot carries the corner
    // direction.
    const bool flat = kind == EPlugVisualKind_Lines2D || kind == EPlugVisualKind_Quads2D ||
                      kind == EPlugVisualKind_IndexedTriangles2D;
    const auto* visual2D = flat ? static_cast<const CPlugVisual2D*>(m_Visual) : nullptr;
    const CPlugVertex* vertices = flat ? nullptr : static_cast<const CPlugVisual3D*>(m_Visual)->GetVertices();
    const auto* strip =
        kind == EPlugVisualKind_Strip ? static_cast<const CPlugVisualStrip*>(m_Visual) : nullptr;
    const u32 s = (layout & Layout_SkinMask) >> Layout_SkinShift;
    // The per-vertex size of a skin record in the visual's skin data follows the skin code through
    // a table.
    const u32 skinBytes = CPlugVisual::SkinRecordBytes[std::min(s, CPlugVisual::MaxSkinCode)];
    const u8* skin = const_cast<CPlugVisual*>(m_Visual)->GetSkinData();
    const u64 skinTotal = m_Visual->GetSkinDataBytes();
    const u32 sets = (layout & Layout_SetMask) >> Layout_SetShift;
    const GmVec2* setData[8] = {};
    // Only the layout's set count is fetched. The loop below treats a null set as zeros.
    for (u32 k = 0; k < sets; ++k)
        setData[k] = m_Visual->GetTexCoordSet(k);
    const u32 entries = m_Visual->GetTexCoordEntryCount();
    const CExactArray<GmVec3>* tangents = (layout & Layout_Tangent) != 0
                                              ? &static_cast<const CPlugVisual3D*>(m_Visual)->GetTangents()
                                              : nullptr;

    for (u32 i = 0; i < count; ++i, out += stride)
    {
        u8* at = out;
        u32 source = i;
        if (flat)
        {
            const CPlugVertex2D& v = visual2D->GetVertex2D(i);
            StoreVec3(at, {v.m_Position.x, v.m_Position.y, 0.f});
            if (layout & Layout_Normal)
                StoreVec3(at, {v.m_CornerDir.x, v.m_CornerDir.y, 0.f});
            if (layout & Layout_Color)
                StoreU32(at, Dx8ColorBytes(v.m_Color));
        }
        else
        {
            if (strip != nullptr)
                source = SourceIndex(i);
            const CPlugVertex& v = vertices[source];
            StoreVec3(at, v.m_Position);
            if (s > 0)
            {
                // Skin records: the index bytes first, then s - 1 weights.
                u8 record[16] = {};
                // The record is copied only when the whole record of this source vertex lies
                // inside the skin data. Otherwise its indices and weights stay zero.
                if (skin != nullptr && (static_cast<u64>(source) + 1) * skinBytes <= skinTotal)
                    std::memcpy(record, skin + static_cast<size_t>(source) * skinBytes, skinBytes);
                // With one skin dword there are no weights, so only the first index byte is
                // written, widened to a dword.
                if (s == 1)
                    StoreU32(at, record[0]);
                else
                {
                    // The weights start at byte 4 of the record and go out first. The indices
                    // follow, packed as one dword. For example, s = 3 writes two weights, then
                    // record[0] | record[1] << 8 | record[2] << 16.
                    std::memcpy(at, record + 4, 4 * (s - 1));
                    at += 4 * (s - 1);
                    u32 indices = 0;
                    for (u32 k = 0; k < s; ++k)
                        indices |= u32{record[k]} << (8 * k);
                    StoreU32(at, indices);
                }
            }
            if (layout & Layout_Normal)
                StoreVec3(at, v.m_Normal);
            if (layout & Layout_Color)
                StoreU32(at, Dx8ColorBytes(v.m_Color));
        }
        for (u32 k = 0; k < sets; ++k)
        {
            // A set that is absent, or a source past the texture-coordinate entry count, gives (0,
            // 0).
            const GmVec2 uv =
                setData[k] != nullptr && source < entries ? setData[k][source] : GmVec2{0.f, 0.f};
            StoreF32(at, uv.x);
            StoreF32(at, uv.y);
        }
        if (tangents != nullptr)
            StoreVec3(at,
                      source < tangents->GetCount() ? tangents->GetData()[source] : GmVec3{0.f, 0.f, 0.f});
    }
}

// Rotated sprites, thick lines and visuals skinned on the CPU get no static buffer. Zero vertices
// or a size past 0x7FFFFFFF bytes also gives none.
void Dx8VisualRecord::CreateStaticVB(bool deferred)
{
    const bool rotated = GetKind() == EPlugVisualKind_Sprite && !HasKindFlag(KindFlag_PointSprites);
    const bool thickLines = GetKind() == EPlugVisualKind_IndexedLines && !HasKindFlag(KindFlag_Indexed);
    if (rotated || thickLines || IsSoftwareSkinned())
        return;
    const u32 count = m_Visual->GetVertexCount();
    const u64 bytes = static_cast<u64>(count) * m_Stride;
    if (count == 0 || bytes > 0x7FFFFFFF)
        return;
    SStaticSlot& slot = m_StaticSlots[m_Slot];
    auto* buffer = new SDx8StaticVB;
    buffer->m_Stride = m_Stride;
    buffer->m_Usage = SlotUsage(m_Slot);
    buffer->m_RefCount = 1;
    buffer->m_BytesUsed = static_cast<u32>(bytes);
    buffer->m_Visuals.emplace_back(this, m_Slot);
    // Deferred, the record gets its buffer bookkeeping without a device buffer, and
    // m_BytesToCreate is not assigned here. Dx8OptimizeStaticGeometry creates and fills buffers
    // whose m_BytesToCreate is 0.
    if (!deferred)
    {
        CRenderDevice* device = m_Viewport.GetDevice();
        if (device == nullptr ||
            RenderFailed(device->CreateVertexBuffer(static_cast<u32>(bytes), buffer->m_Usage, 0,
                                                    RenderPool_Managed, buffer->m_Buffer)))
        {
            // On a missing device or a failed creation, the buffer is deleted and the slot stays
            // empty, so nothing is counted.
            delete buffer;
            return;
        }
        buffer->m_BytesToCreate = static_cast<u32>(bytes);
        ++m_Viewport.m_UsedVBCount;
    }
    // The slot starts at vertex 0 of its own buffer. Its bytes count toward the geometry total
    // even when deferred.
    slot = {buffer, 0, count};
    m_Viewport.m_BytesUsedByGeometry += static_cast<u32>(bytes);
    if (!deferred)
        FillVertices(m_Slot);
}

// Locks only the slot's range, from m_StartVertex * stride for m_VertexCount * stride bytes, so
// visuals sharing a merged buffer each write their own part.
void Dx8VisualRecord::FillVertices(u32 slotIndex)
{
    SStaticSlot& slot = m_StaticSlots[slotIndex];
    SDx8StaticVB* buffer = slot.m_Buffer;
    if (buffer == nullptr || !buffer->m_Buffer)
        return;
    const u32 stride = buffer->m_Stride;
    u8* data = nullptr;
    if (RenderFailed(
            buffer->m_Buffer->Lock(slot.m_StartVertex * stride, slot.m_VertexCount * stride, &data, 0)) ||
        data == nullptr)
        return;
    // The minimum keeps vertices added to the visual since the buffer was sized from running past
    // its range.
    const u32 count = std::min(slot.m_VertexCount, m_Visual->GetVertexCount());
    // Only point sprites reach here among sprites, since rotated ones get no static buffer. Their
    // 20-byte layout stores normal.x as the point size.
    if (GetKind() == EPlugVisualKind_Sprite)
    {
        const CPlugVertex* vertices = static_cast<CPlugVisual3D*>(m_Visual)->GetVertices();
        for (u32 i = 0; i < count; ++i)
        {
            u8* out = data + static_cast<size_t>(i) * stride;
            StoreVec3(out, vertices[i].m_Position);
            StoreF32(out, vertices[i].m_Normal.x);
            StoreU32(out, Dx8ColorBytes(vertices[i].m_Color));
        }
    }
    else
    {
        WriteVertices(data, count, m_Layout, stride);
    }
    buffer->m_Buffer->Unlock();
    // The geometry-changed flag is cleared only after a successful lock and write.
    m_Visual->ClearChangedFlags(CPlugVisual::Flag_GeometryChanged);
}

namespace
{
// One use of the buffer less; deleted at none.
void DropStaticUse(CVisionViewportDx8& viewport, SDx8StaticVB* buffer, Dx8VisualRecord* record, u32 slot,
                   u32 bytes)
{
    // Subtraction is clamped at zero. Then only this record's pair is removed; at zero uses the
    // buffer is deleted, and the used-VB count drops if a device buffer existed.
    buffer->m_BytesUsed -= std::min(buffer->m_BytesUsed, bytes);
    auto& visuals = buffer->m_Visuals;
    visuals.erase(std::remove(visuals.begin(), visuals.end(), std::pair<Dx8VisualRecord*, u32>(record, slot)),
                  visuals.end());
    if (--buffer->m_RefCount != 0)
        return;
    if (buffer->m_Buffer)
        --viewport.m_UsedVBCount;
    delete buffer;
}
} // namespace

void Dx8VisualRecord::ReleaseVertexBuffers()
{
    for (u32 i = 0; i < SlotCount; ++i)
    {
        SStaticSlot& slot = m_StaticSlots[i];
        if (slot.m_Buffer == nullptr)
            continue;
        // This equals the count * m_Stride added in CreateStaticVB, so the viewport's geometry
        // total returns to what it was.
        const u32 bytes = slot.m_VertexCount * slot.m_Buffer->m_Stride;
        DropStaticUse(m_Viewport, slot.m_Buffer, this, i, bytes);
        m_Viewport.m_BytesUsedByGeometry -= std::min(m_Viewport.m_BytesUsedByGeometry, bytes);
        slot = {};
    }
    m_Instances.clear();
}

void Dx8VisualRecord::ReleaseIndexBuffers()
{
    // Both index lists are walked. Counters change only for entries that hold a device buffer.
    for (auto* list : {m_IndexBuffers, m_EdgeIndexBuffers})
        for (u32 i = 0; i < SlotCount; ++i)
        {
            if (!list[i])
                continue;
            if (list[i]->m_Buffer)
            {
                --m_Viewport.m_UsedIBCount;
                m_Viewport.m_BytesUsedByIndexation -=
                    std::min(m_Viewport.m_BytesUsedByIndexation, list[i]->m_Bytes);
            }
            list[i].reset();
        }
}

void Dx8VisualRecord::OnDeviceLost()
{
    // Only the instance buffers go. Static buffers were made in the managed pool and survive
    // device loss.
    m_Instances.clear();
}

// The first pass lets each static slot join an earlier buffer of the same stride and usage whose
// total stays below 0x10000 bytes; otherwise its own buffer becomes a candidate. For example, with
// 20000, 30000 and 20000 bytes in turn, the second joins the first (50000) and the third starts
// its own.
void Dx8OptimizeStaticGeometry(CVisionViewportDx8& viewport, const std::vector<Dx8VisualRecord*>& records)
{
    std::vector<SDx8StaticVB*> merged;
    for (Dx8VisualRecord* record : records)
    {
        if (record->IsSoftwareSkinned())
            continue;
        for (u32 slotIndex = 0; slotIndex < Dx8VisualRecord::SlotCount; ++slotIndex)
        {
            Dx8VisualRecord::SStaticSlot& slot = record->m_StaticSlots[slotIndex];
            SDx8StaticVB* own = slot.m_Buffer;
            if (own == nullptr)
                continue;
            const u32 bytes = slot.m_VertexCount * own->m_Stride;
            SDx8StaticVB* target = nullptr;
            for (SDx8StaticVB* candidate : merged)
                if (candidate != own && candidate->m_Stride == own->m_Stride &&
                    candidate->m_Usage == own->m_Usage && u64{candidate->m_BytesUsed} + bytes < 0x10000)
                {
                    target = candidate;
                    break;
                }
            if (target == nullptr)
            {
                if (std::find(merged.begin(), merged.end(), own) == merged.end())
                    merged.push_back(own);
                continue;
            }
            // The visual moves: its old buffer loses it, the target is made again.
            const bool ownGoes = own->m_RefCount == 1;
            DropStaticUse(viewport, own, record, slotIndex, bytes);
            if (!ownGoes)
            {
                // Own keeps other visuals but loses its device buffer and creation mark, so the
                // second pass rebuilds it without the gap.
                own->m_BytesToCreate = 0;
                if (own->m_Buffer)
                    --viewport.m_UsedVBCount;
                own->m_Buffer = nullptr;
            }
            else
                merged.erase(std::remove(merged.begin(), merged.end(), own), merged.end());
            target->m_BytesUsed += bytes;
            ++target->m_RefCount;
            target->m_Visuals.emplace_back(record, slotIndex);
            // The target grows, so its device buffer is dropped and it is made again at the new
            // size.
            target->m_BytesToCreate = 0;
            if (target->m_Buffer)
                --viewport.m_UsedVBCount;
            target->m_Buffer = nullptr;
            slot.m_Buffer = target;
        }
    }

    CRenderDevice* device = viewport.GetDevice();
    for (SDx8StaticVB* buffer : merged)
    {
        // Buffers still holding a created device buffer, and empty ones, are skipped.
        if (buffer->m_BytesToCreate != 0 || buffer->m_BytesUsed == 0)
            continue;
        if (device == nullptr ||
            RenderFailed(device->CreateVertexBuffer(buffer->m_BytesUsed, buffer->m_Usage, 0,
                                                    RenderPool_Managed, buffer->m_Buffer)))
        {
            buffer->m_Buffer = nullptr;
            continue;
        }
        buffer->m_BytesToCreate = buffer->m_BytesUsed;
        ++viewport.m_UsedVBCount;
        // Visuals are laid out back to back in m_Visuals order. For example, 100 and 250 vertices
        // start at 0 and 100.
        u32 start = 0;
        for (const auto& [record, slotIndex] : buffer->m_Visuals)
        {
            Dx8VisualRecord::SStaticSlot& slot = record->m_StaticSlots[slotIndex];
            slot.m_StartVertex = start;
            start += slot.m_VertexCount;
            // The record's slot follows the usage of the buffer it now draws from.
            record->m_Slot = (buffer->m_Usage & RenderUsage_SoftwareProcessing) ? 1 : 0;
            record->FillVertices(slotIndex);
        }
    }
}
