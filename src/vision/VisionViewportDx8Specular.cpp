// CVisionViewportDx8: specular sphere maps. While the frame is drawn, each
// specular entry an object uses gathers one record per zone light (colour
// and direction in the sphere map's frame); at the end of the frame the
// entries with records are redrawn into their bitmap and sent to the device.
#include "foundation/base/Log.h"
#include "geometry/GmBox.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "vision/Dx8Color.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>

namespace
{
// Builds and redraws the specular sphere-map entries of bitmaps. UseSpecularEntry and
// UpdateSpecularEntry each pick one entry, queue its bitmap in m_PendingBitmaps and call
// ComputeSpecularLights. That call appends the entry's light records to its group in the record's
// shared m_Lights list. RebuildSpecularBitmap later draws every entry that has records into the
// locked fill texture, drops all records and copies the result to the device texture. Groups in
// m_Lights are contiguous and ordered by entry, so each insert or removal moves the m_FirstLight
// of every later entry. AddPending keeps each bitmap in the pending list at most once.
void AddPending(CVisionViewport::ResourceList& list, CPlugBitmap* bitmap)
{
    // A negative index means the bitmap is not listed yet, so a bitmap used by many objects in a
    // frame is queued only once.
    if (VisionFindResource(list, bitmap) < 0)
        list.push_back(bitmap);
}

// Drops the entry's records from the shared list; later entries' groups move down.
void DropEntryRecords(SPlugBitmapSpecular& settings, u32 entry)
{
    SPlugSpecularEntry& e = settings.m_Entries[entry];
    const u32 count = e.m_LightCount;
    // An entry without records leaves both the list and the later offsets untouched.
    if (count == 0)
        return;
    CFastBuffer<SPlugSpecularLight>& lights = settings.m_Lights;
    const u32 total = lights.GetCount();
    // Moves everything after the group down over it. For example, with first 2, count 3 and total
    // 8, elements 5..7 move to 2..4 and the list shrinks to 5.
    std::copy(lights.begin() + e.m_FirstLight + count, lights.end(), lights.begin() + e.m_FirstLight);
    lights.SetCount(total - count);
    e.m_LightCount = 0;
    // Later groups now start count places earlier, so each m_FirstLight still points at its own
    // records.
    for (u32 i = entry + 1; i < settings.m_Entries.GetCount(); ++i)
        settings.m_Entries[i].m_FirstLight -= count;
}
} // namespace

// Takes the first entry of the bitmap that has no records yet, queues the bitmap and computes that
// entry's records at position. If every entry already has records, or the bitmap has no specular
// record, nothing happens.
void CVisionViewportDx8::UseSpecularEntry(CPlugBitmap* bitmap, const GmVec3& position)
{
    SPlugBitmapSpecular* settings = bitmap->GetSpecularRecord();
    if (!settings)
        return;
    for (u32 i = 0; i < settings->m_Entries.GetCount(); ++i)
    {
        if (settings->m_Entries[i].m_LightCount != 0)
            continue;
        AddPending(m_PendingBitmaps, bitmap);
        ComputeSpecularLights(position, *settings, i);
        return;
    }
}

// Binds tree to an entry of the built-in specular atlas. A tree found in m_AtlasAssignments reuses
// its entry. Otherwise the first entry with no records whose m_Mark equals SpecularEntryFree is
// assigned and remembered. The call returns false when there is no atlas record or no such entry.
bool CVisionViewportDx8::UpdateSpecularEntry(const void* tree, const CPlugShaderGeneric* shader,
                                             const GmBox& visualBox, CPlugBitmapAddress* address)
{
    CPlugBitmap* atlas = m_BuiltinBitmaps[SpecularAtlasBitmap].Get();
    SPlugBitmapSpecular* settings = atlas ? atlas->GetSpecularRecord() : nullptr;
    if (!settings)
        return false;
    // The atlas is queued before an entry is searched for, so it is queued even when false is
    // returned.
    AddPending(m_PendingBitmaps, atlas);
    auto found = std::find_if(m_AtlasAssignments.begin(), m_AtlasAssignments.end(),
                              [tree](const SAtlasAssignment& a) { return a.m_Tree == tree; });
    u32 entry = 0;
    if (found != m_AtlasAssignments.end())
        entry = found->m_Entry;
    else
    {
        const u32 count = settings->m_Entries.GetCount();
        // An entry counts as free only if it has no records and its mark is SpecularEntryFree;
        // reaching count means none qualifies.
        while (entry < count && (settings->m_Entries[entry].m_LightCount != 0 ||
                                 settings->m_Entries[entry].m_Mark != SpecularEntryFree))
            ++entry;
        if (entry == count)
            return false;
        m_AtlasAssignments.push_back({tree, entry});
    }
    SPlugSpecularEntry& e = settings->m_Entries[entry];
    e.m_Mark = 0.0f;
    if (address)
    {
        // The UV transform is created on demand; if enabling still yields none, the mapping is not
        // written.
        if (!address->GetTexCoordTransfo())
            address->EnableUVTransfo(true, true);
        if (GmIso3* uv = address->GetTexCoordTransfo())
        {
            // m_Mapping holds six floats: the first four fill the rotation's m array in order, and
            // the last two are the translation.
            std::copy(e.m_Mapping, e.m_Mapping + 4, uv->m_Rot.m);
            uv->m_Trans.Set(e.m_Mapping[4], e.m_Mapping[5]);
        }
    }
    if (shader)
    {
        // Only the first three values of the specular RGB block are copied; the exponent is the
        // first value of its own block.
        const f32* rgb = shader->GetColor(SPlugColorBlock::SpecularRGB);
        std::copy(rgb, rgb + 3, e.m_Color);
        e.m_Exponent = *shader->GetColor(SPlugColorBlock::SpecularExp);
    }
    // Records are computed once at the centre of visualBox, not per vertex.
    ComputeSpecularLights(visualBox.m_Center, *settings, entry);
    return true;
}

// Appends one record per usable light in buckets 1 onward to the entry's group. Each record holds
// the light colour times the entry colour, and the light direction expressed through m.
void CVisionViewportDx8::ComputeSpecularLights(const GmVec3& position, SPlugBitmapSpecular& settings,
                                               u32 entry)
{
    // No light buckets or an out-of-range entry means no records are added.
    if (!m_LightBuckets || entry >= settings.m_Entries.GetCount())
        return;
    bool any = false;
    // Bucket 0 is not read here. If every other bucket is empty, the transforms below are skipped.
    for (u32 b = 1; b < SHmsLightBuckets::BucketCount; ++b)
        any = any || !m_LightBuckets->m_Buckets[b].empty();
    if (!any)
        return;

    GmVec3 pc, pw;
    // pc is the position in camera space, used to orient the basis. pw is the position in world
    // space, used for the point-light vectors.
    pc.SetTransformed(position, m_SpecularModel.m_CameraLocation);
    pw.SetTransformed(position, m_SpecularModel.m_WorldLocation);
    GmMat3 basis;
    // -pc points from the position to the camera origin. The basis built from it with world up +Y
    // has its first three elements negated, is transposed, and is then combined with the view's
    // inverse rotation into m.
    basis.SetFromDirUp(GmVec3{-pc.x, -pc.y, -pc.z}, GmVec3{0.0f, 1.0f, 0.0f});
    basis.m[0] = -basis.m[0];
    basis.m[1] = -basis.m[1];
    basis.m[2] = -basis.m[2];
    basis.Transpose();
    GmMat3 m;
    m.SetProduct(m_SpecularView.m_InverseLocation.m_Rot, basis); // view rotation applied first

    SPlugSpecularEntry& e = settings.m_Entries[entry];
    for (u32 b = 1; b < SHmsLightBuckets::BucketCount; ++b)
    {
        for (const CHmsCorpusLight* corpus : m_LightBuckets->m_Buckets[b])
        {
            const GxLight* light = corpus->GetGxLight();
            // Lights without a GxLight, or with negative intensity, add no record.
            if (!light || light->m_Intensity < 0.0f)
                continue;
            GmVec3 dir;
            GmVec3 point;
            // A point light uses the unit vector from the position to the light. When the two
            // coincide (squared length at most 1e-10), the first column of m is used instead.
            if (corpus->GetPointPosition(point))
            {
                GmVec3 d{point.x - pw.x, point.y - pw.y, point.z - pw.z};
                const f32 lengthSq = d.GetSquaredLength();
                if (lengthSq > 1e-10f)
                    dir.SetInverseRotated(d * (1.0f / std::sqrt(lengthSq)), m);
                else
                    dir = m.GetColumn(0);
            }
            else if (corpus->GetDirection(point))
                dir.SetInverseRotated(GmVec3{-point.x, -point.y, -point.z}, m);
            else
                continue;
            // For example, light colour (1, 0.5, 0) with entry colour (0.8, 0.8, 0.8) gives (0.8,
            // 0.4, 0) before it is packed into an opaque word.
            const u32 colour =
                Dx8ColorWordOpaque(light->m_Color.x * e.m_Color[0], light->m_Color.y * e.m_Color[1],
                                   light->m_Color.z * e.m_Color[2]);
            // Insert at the end of the entry's group; the later groups move up one place.
            CFastBuffer<SPlugSpecularLight>& lights = settings.m_Lights;
            // Example: a group starting at 3 with 2 records in a list of 7. A blank is appended (8
            // elements), elements 5..6 shift to 6..7, and the new record lands at 5.
            const u32 at = e.m_FirstLight + e.m_LightCount;
            lights.Add(SPlugSpecularLight{});
            std::copy_backward(lights.begin() + at, lights.end() - 1, lights.end());
            lights[at] = SPlugSpecularLight{colour, dir};
            ++e.m_LightCount;
            // Every later group now starts one place further on.
            for (u32 i = entry + 1; i < settings.m_Entries.GetCount(); ++i)
                ++settings.m_Entries[i].m_FirstLight;
        }
    }
}

// Returns 1 when the entries were drawn into the fill texture, otherwise 0. Once at least one
// entry has records, every entry's records are dropped whether or not drawing happened.
u32 CVisionViewportDx8::RebuildSpecularBitmap(CPlugBitmap* bitmap)
{
    SPlugBitmapSpecular* settings = bitmap->GetSpecularRecord();
    if (!settings)
        return 0;
    const u32 entryCount = settings->m_Entries.GetCount();
    // The rectangle starts inverted, so the first entry's rect sets it. For example, rects
    // (0,0,64,64) and (64,0,128,64) give (0,0,128,64); only this union is locked.
    SPlugBitmapRect area{~0u, ~0u, 0, 0};
    bool any = false;
    for (const SPlugSpecularEntry& e : settings->m_Entries)
    {
        if (e.m_LightCount == 0)
            continue;
        any = true;
        area.m_X0 = std::min(area.m_X0, e.m_Rect.m_X0);
        area.m_Y0 = std::min(area.m_Y0, e.m_Rect.m_Y0);
        area.m_X1 = std::max(area.m_X1, e.m_Rect.m_X1);
        area.m_Y1 = std::max(area.m_Y1, e.m_Rect.m_Y1);
    }
    if (!any)
        return 0;

    // m_RendererData is read as the texture keeper. The low byte of its pixel layout gives the
    // bytes per texel.
    const auto* keeper = static_cast<const CDx8TextureKeeper*>(bitmap->m_RendererData);
    auto* system = keeper ? dynamic_cast<CRenderTexture*>(keeper->GetFillTexture()) : nullptr;
    const u32 bytes = keeper ? (keeper->m_PixelLayout & 0xFF) : 0;
    SRenderLockedRect locked{};
    const SRenderRect rect{s32(area.m_X0), s32(area.m_Y0), s32(area.m_X1), s32(area.m_Y1)};
    bool drawn = false;
    if (system && bytes < 3)
    {
        // Texels too small for blue, green and red: the entries are dropped unrebuilt.
        LogLine.Clear();
        LogLine.AppendFormat("Specular map of %u-byte texels not rebuilt.\r\n", bytes);
        LogFlush();
    }
    else if (system && RenderSucceeded(system->LockRect(0, locked, &rect, 0)))
    {
        auto* base = static_cast<u8*>(locked.m_Bits);
        for (u32 i = 0; i < entryCount; ++i)
        {
            const SPlugSpecularEntry& e = settings->m_Entries[i];
            if (e.m_LightCount == 0)
                continue;
            const u32 w = e.m_Rect.m_X1 - e.m_Rect.m_X0;
            const u32 h = e.m_Rect.m_Y1 - e.m_Rect.m_Y0;
            // The lock begins at the area's corner, so offsets are relative to it. For example, an
            // entry at (64,32), area at (0,0), pitch 512 and 4 bytes give 32*512 + 64*4 = 16640.
            u8* dst = base + size_t(e.m_Rect.m_Y0 - area.m_Y0) * u32(locked.m_Pitch) +
                      size_t(e.m_Rect.m_X0 - area.m_X0) * bytes;
            CPlugBitmap::ClearTexels(w, h, bytes, dst, u32(locked.m_Pitch));
            // m_RendererState holds the entry being drawn and its first record while its lights
            // are added.
            settings->m_RendererState[0] = i;
            settings->m_RendererState[1] = e.m_FirstLight;
            for (u32 k = 0; k < e.m_LightCount; ++k)
            {
                const SPlugSpecularLight& light = settings->m_Lights[e.m_FirstLight + k];
                CPlugBitmap::AddSpecularLight(w, h, bytes, dst, u32(locked.m_Pitch), light.m_Direction,
                                              light.m_Color, e.m_Exponent);
            }
        }
        system->UnlockRect(0);
        drawn = true;
    }
    // Records are dropped even when the lock failed, the keeper is missing or the texels were too
    // small.
    for (u32 i = 0; i < entryCount; ++i)
        DropEntryRecords(*settings, i);
    // The copy to the device texture happens only when that texture exists and differs from the
    // fill texture.
    if (drawn && keeper->GetTexture() && keeper->GetTexture() != system)
        m_Device->UpdateTexture(system, keeper->GetTexture());
    return drawn ? 1 : 0;
}
