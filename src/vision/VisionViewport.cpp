/*
 * Tracks each resource the renderer draws in per-kind registration lists, the viewport becoming
 * the resource's dependant, and links every registered shader to a device record that equal
 * shaders share through a use count. Releases reported through the dependency system are queued
 * per kind, and change hooks fill dirty lists. BeginFrameResources handles both at frame begin: it
 * drains the release queues, replays dirty bitmaps to the shader records, then drops the records
 * of changed shaders or, on a quiet frame, re-sorts the records by their first bitmap. The removal
 * functions answer 1 when they took a resource out and 0 when it was not registered.
 */
#include "vision/VisionViewport.h"

#include "foundation/base/Log.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShader.h"
#include "plug/visual/PlugVisual.h"
#include "vision/VisionShaderRecord.h"

#include <algorithm>
#include <utility>

MW_REGISTER_ABSTRACT(CVisionViewport, CHmsViewport)

SVisionResourceAccess CVisionViewport::s_ResourceAccess;
// Compared across every viewport, so a second viewport holding the same record count skips its
// sort.
u32 CVisionViewport::s_LastSortedRecordCount = 0;

namespace
{
// The resource classes store a function and a context; the context is the viewport that installed
// these trampolines.
void BitmapChangeHook(void* context, CPlugBitmap* bitmap)
{
    static_cast<CVisionViewport*>(context)->OnBitmapChanged(bitmap);
}

void ShaderChangeHook(void* context, CPlugShader* shader)
{
    static_cast<CVisionViewport*>(context)->OnShaderChanged(shader);
}

CPlugShader* AsPlugShader(CMwNod* nod)
{
    // Null, or a node of another class, gives null, so callers take their generic path.
    return nod != nullptr && nod->IsKindOf(CPlugShader::ClassId) ? static_cast<CPlugShader*>(nod) : nullptr;
}

// A visual without vertices has nothing to draw; a node of another class is
// never refused.
bool IsVisualEmpty(CMwNod* visual)
{
    return visual != nullptr && visual->IsKindOf(CPlugVisual::ClassId) &&
           static_cast<CPlugVisual*>(visual)->GetVertexCount() == 0;
}

// The queues in drain order, and the removal each one gets.
enum EResourceKind : u32
{
    Kind_Shader,
    Kind_Bitmap,
    Kind_Visual,
    Kind_VertexShaderFile,
    Kind_PixelShaderFile,
    Kind_Count,
};
} // namespace

s32 VisionFindResource(const CVisionViewport::ResourceList& list, const CMwNod* nod)
{
    // Linear search by pointer; the first match wins, so with duplicates the lowest index is
    // returned.
    const auto it = std::find(list.begin(), list.end(), nod);
    return it == list.end() ? -1 : static_cast<s32>(it - list.begin());
}

CVisionViewport::CVisionViewport()
{
    // Each viewport made takes over both hooks, so the last one constructed receives every change.
    CPlugBitmap::SetChangeHook(&BitmapChangeHook, this);
    CPlugShader::s_ChangedHook = {&ShaderChangeHook, this};
}

CVisionViewport::~CVisionViewport()
{
    // The bitmap hook is cleared whichever viewport holds it, the shader hook only when its
    // context still names this one.
    CPlugBitmap::SetChangeHook(nullptr, nullptr);
    if (CPlugShader::s_ChangedHook.m_Context == this)
        CPlugShader::s_ChangedHook = {};
    // Forget every registration without collecting: the resources belong to
    // their other holders.
    for (ResourceList* list : {&m_Shaders, &m_Bitmaps, &m_Visuals, &m_VertexShaderFiles, &m_PixelShaderFiles})
        for (CMwNod* resource : *list)
            resource->DependantRemoveIfPresent(this);
    // Each deleted record is the last in the list, so its destructor erases it and the vector
    // shrinks by one per step.
    while (!m_ShaderRecords.empty())
        delete m_ShaderRecords.back();
    // The scratch visual's indices are borrowed: let them go unfreed.
    if (m_SkinnedCopy)
        m_SkinnedCopy->GetIndices().Detach();
}

void CVisionViewport::Init(CSystemWindow* window)
{
    CHmsViewport::Init(window);
}

void CVisionViewport::OnDependencyReleased(CMwNod* nod)
{
    // Shaders, visuals and shader files are matched by list membership, while any bitmap is queued
    // by its class alone; a node matching none goes to the base viewport.
    if (VisionFindResource(m_Shaders, nod) >= 0)
        m_ReleasedShaders.push_back(nod);
    else if (nod->IsKindOf(CPlugBitmap::ClassId))
        m_ReleasedBitmaps.push_back(nod);
    else if (VisionFindResource(m_Visuals, nod) >= 0)
        m_ReleasedVisuals.push_back(nod);
    else if (VisionFindResource(m_VertexShaderFiles, nod) >= 0)
        m_ReleasedVertexShaderFiles.push_back(nod);
    else if (VisionFindResource(m_PixelShaderFiles, nod) >= 0)
        m_ReleasedPixelShaderFiles.push_back(nod);
    else
        CHmsViewport::OnDependencyReleased(nod);
}

// ---------------------------------------------------------------------------
void CVisionViewport::Register(ResourceList& list, CMwNod* resource)
{
    // No duplicate check: a second Register adds a second entry, and each Unregister takes out
    // only one.
    list.push_back(resource);
    resource->DependantAdd(this);
}

u32 CVisionViewport::Unregister(ResourceList& list, CMwNod* resource, u32 collect)
{
    const s32 at = VisionFindResource(list, resource);
    if (at < 0)
        return 0;
    // Swap-and-pop does not keep the order: removing A from [A, B, C] leaves [C, B].
    list[static_cast<size_t>(at)] = list.back();
    list.pop_back();
    // The drain passes collect 1; RemoveAllResources and ProcessDirtyShaders pass 0.
    if (collect != 0)
        resource->DependantRemoveAndCollect(this);
    else
        resource->DependantRemove(this);
    return 1;
}

u32 CVisionViewport::ShaderRemove(CMwNod* shader, u32 collect, u32 /*deviceOnly*/)
{
    const auto link = m_ShaderRecordLinks.find(shader);
    if (link != m_ShaderRecordLinks.end())
    {
        CVisionShaderRecord* record = link->second;
        m_ShaderRecordLinks.erase(link);
        // Read before ReleaseUse, because a count of 1 deletes the record there and it must not be
        // touched afterwards.
        const bool shared = record->GetUseCount() > 1;
        ReleaseUse(record);
        // A shared record stays with the shaders left, one of which owns it.
        if (shared && record->GetOwner() == shader)
            for (const auto& [other, linked] : m_ShaderRecordLinks)
                if (linked == record)
                {
                    // The first other shader met in the map takes ownership; unordered_map
                    // iteration order is unspecified, so which one is not fixed.
                    record->SetOwner(other);
                    break;
                }
    }
    // The record link is dropped even for a shader that is not registered; only then is the answer
    // 0.
    if (VisionFindResource(m_Shaders, shader) < 0)
        return 0;
    // A shader collected here must not stay behind in the dirty list.
    std::erase(m_DirtyShaders, shader);
    return Unregister(m_Shaders, shader, collect);
}

u32 CVisionViewport::BitmapAdd(CPlugBitmap* bitmap)
{
    Register(m_Bitmaps, bitmap);
    return 1;
}

void CVisionViewport::BitmapUpdate(CPlugBitmap* bitmap)
{
    // Bitmaps without renderer data are skipped. A record shared by several shaders is told once
    // per linked shader.
    if (bitmap->m_RendererData == nullptr)
        return;
    for (CMwNod* shader : m_Shaders)
        if (CVisionShaderRecord* record = FindShaderRecord(shader))
            record->OnBitmapChanged(shader, bitmap);
}

u32 CVisionViewport::BitmapRemove(CPlugBitmap* bitmap, u32 collect, u32 /*deviceOnly*/)
{
    if (VisionFindResource(m_Bitmaps, bitmap) < 0)
        return 0;
    // Taken off the dirty list first, so a removed bitmap is not updated at the next frame begin.
    std::erase(m_DirtyBitmaps, bitmap);
    return Unregister(m_Bitmaps, bitmap, collect);
}

u32 CVisionViewport::GetBitmapVideoBytes(CPlugBitmap* /*bitmap*/)
{
    return 0;
}

u32 CVisionViewport::VisualAdd(CMwNod* visual, u32 /*flag1*/, u32 /*flag2*/)
{
    // An empty visual is refused with 0 and never registered, so it gets no dependency and no
    // later release.
    if (IsVisualEmpty(visual))
    {
        LogLine.Clear();
        LogLine
            << "VisionViewport::VisualAdd() : Invalid visual discarded from render (maybe empty).\r\n\t=> "
               "Containing Tree is set as non-visible.";
        LogLine << "\r\n";
        LogFlush();
        return 0;
    }
    Register(m_Visuals, visual);
    return 1;
}

u32 CVisionViewport::VisualRemove(CMwNod* visual, u32 collect, u32 /*deviceOnly*/)
{
    return Unregister(m_Visuals, visual, collect);
}

u32 CVisionViewport::VertexShaderAdd(CMwNod* file)
{
    Register(m_VertexShaderFiles, file);
    return 1;
}

u32 CVisionViewport::VertexShaderRemove(CMwNod* file, u32 collect, u32 /*deviceOnly*/)
{
    return Unregister(m_VertexShaderFiles, file, collect);
}

u32 CVisionViewport::VertexShaderCompile(IVisionShaderFile* /*file*/, s32* /*errorLine*/,
                                         CFastString* /*errorText*/)
{
    // The base viewport compiles nothing and answers 0, leaving the error line and text untouched.
    return 0;
}

u32 CVisionViewport::PixelShaderAdd(CMwNod* file)
{
    Register(m_PixelShaderFiles, file);
    return 1;
}

u32 CVisionViewport::PixelShaderRemove(CMwNod* file, u32 collect, u32 /*deviceOnly*/)
{
    return Unregister(m_PixelShaderFiles, file, collect);
}

u32 CVisionViewport::PixelShaderCompile(IVisionShaderFile* /*file*/, s32* /*errorLine*/,
                                        CFastString* /*errorText*/)
{
    return 0;
}

u32 CVisionViewport::CreateDevice()
{
    // Device creation in the base viewport always answers 1, and ReleaseDevice does nothing.
    return 1;
}

void CVisionViewport::ReleaseDevice() {}

// ---------------------------------------------------------------------------
CVisionShaderRecord* CVisionViewport::FindShaderRecord(CMwNod* shader) const
{
    // Only the link map is consulted, so a shader in m_Shaders without a link gives null.
    const auto link = m_ShaderRecordLinks.find(shader);
    return link == m_ShaderRecordLinks.end() ? nullptr : link->second;
}

CVisionShaderRecord* CVisionViewport::GetShaderRecord(CMwNod* shader, void* parameter)
{
    // A linked shader gets its record back with its use count unchanged; the count grows only when
    // a new shader shares a record.
    if (CVisionShaderRecord* record = FindShaderRecord(shader))
        return record;
    Register(m_Shaders, shader);
    CPlugShader* plugShader = AsPlugShader(shader);
    if (plugShader != nullptr)
        plugShader->UpdateTranslucency();
    // The record's constructor appends it to m_ShaderRecords, so it sits at the back during the
    // equality scan below.
    CVisionShaderRecord* record = NewShaderRecord();
    record->SetUseCount(1);
    record->Init(shader, parameter);
    // A shader drawn like one already registered shares its record.
    for (CVisionShaderRecord* other : m_ShaderRecords)
        if (other != record && other->IsEqual(*record))
        {
            // The destructor takes the new record out of m_ShaderRecords; the matched record keeps
            // its owner and gains one use, e.g. 2 becomes 3.
            delete record;
            record = other;
            record->SetUseCount(record->GetUseCount() + 1);
            break;
        }
    m_ShaderRecordLinks[shader] = record;
    // The shader's changes from now on concern this record.
    if (plugShader != nullptr)
        plugShader->SetDirty(false, false);
    return record;
}

void CVisionViewport::ReleaseUse(CVisionShaderRecord* record)
{
    // A count of 0 is handled like 1 and deletes the record.
    const u32 count = record->GetUseCount();
    if (count > 1)
        record->SetUseCount(count - 1);
    else
        delete record;
}

void CVisionViewport::OnShaderChanged(CMwNod* shader)
{
    // Unlinked shaders are ignored; a linked one can be pushed several times, which
    // ProcessDirtyShaders tolerates because a later pass finds it no longer registered.
    if (FindShaderRecord(shader) != nullptr)
        m_DirtyShaders.push_back(shader);
}

void CVisionViewport::OnBitmapChanged(CPlugBitmap* bitmap)
{
    // Deduplicated, and only bitmaps with renderer data are queued.
    if (bitmap->m_RendererData != nullptr && VisionFindResource(m_DirtyBitmaps, bitmap) < 0)
        m_DirtyBitmaps.push_back(bitmap);
}

void CVisionViewport::MarkShaderChanged(CMwNod* shader)
{
    // An installed replacement is used first; a shader-class node is marked dirty and reaches
    // OnShaderChanged through the change hook; any other node goes there directly.
    if (s_ResourceAccess.m_SetShaderDirty != nullptr)
        s_ResourceAccess.m_SetShaderDirty(shader);
    else if (CPlugShader* plugShader = AsPlugShader(shader))
        plugShader->SetDirty(true, true);
    else
        OnShaderChanged(shader);
}

CPlugBitmap* CVisionViewport::ShaderFirstBitmap(CMwNod* shader)
{
    // An installed replacement answers first, even for nodes that are not shaders.
    if (s_ResourceAccess.m_ShaderFirstBitmap != nullptr)
        return s_ResourceAccess.m_ShaderFirstBitmap(shader);
    const CPlugShader* plugShader = AsPlugShader(shader);
    // A non-shader, or a shader with no bitmap addresses, has no first bitmap.
    if (plugShader == nullptr || plugShader->GetBitmapAddressCount() == 0)
        return nullptr;
    const CPlugBitmapAddress* address = plugShader->GetBitmapAddress(0);
    return address != nullptr ? address->GetBitmap() : nullptr;
}

// ---------------------------------------------------------------------------
namespace
{
u32 RemoveOfKind(CVisionViewport& viewport, u32 kind, CMwNod* nod, u32 collect, u32 deviceOnly)
{
    // Any kind after Kind_VertexShaderFile, including out-of-range values, falls to the
    // pixel-shader removal.
    switch (kind)
    {
    case Kind_Shader:
        return viewport.ShaderRemove(nod, collect, deviceOnly);
    case Kind_Bitmap:
        return viewport.BitmapRemove(static_cast<CPlugBitmap*>(nod), collect, deviceOnly);
    case Kind_Visual:
        return viewport.VisualRemove(nod, collect, deviceOnly);
    case Kind_VertexShaderFile:
        return viewport.VertexShaderRemove(nod, collect, deviceOnly);
    default:
        return viewport.PixelShaderRemove(nod, collect, deviceOnly);
    }
}
} // namespace

void CVisionViewport::DrainReleaseQueues()
{
    // The array follows the enum order, so RemoveOfKind gets the kind matching each queue.
    ResourceList* const queues[Kind_Count] = {&m_ReleasedShaders, &m_ReleasedBitmaps, &m_ReleasedVisuals,
                                              &m_ReleasedVertexShaderFiles, &m_ReleasedPixelShaderFiles};
    for (u32 kind = 0; kind < Kind_Count; ++kind)
    {
        // Taken out before the walk: a removal may release further resources,
        // whose entries then wait in their queue for the next drain.
        const ResourceList entries = std::exchange(*queues[kind], ResourceList());
        for (CMwNod* nod : entries)
            RemoveOfKind(*this, kind, nod, 1, 0);
    }
}

bool CVisionViewport::HasReleasePending() const
{
    return !m_ReleasedShaders.empty() || !m_ReleasedBitmaps.empty() || !m_ReleasedVisuals.empty() ||
           !m_ReleasedVertexShaderFiles.empty() || !m_ReleasedPixelShaderFiles.empty();
}

void CVisionViewport::RemoveAllResources(u32 deviceOnly)
{
    // Loops because each drain can queue new releases that the previous walk left waiting.
    while (HasReleasePending())
        DrainReleaseQueues();
    ResourceList* const lists[Kind_Count] = {&m_Shaders, &m_Bitmaps, &m_Visuals, &m_VertexShaderFiles,
                                             &m_PixelShaderFiles};
    for (u32 kind = 0; kind < Kind_Count; ++kind)
    {
        ResourceList& list = *lists[kind];
        size_t at = 0;
        // A successful removal moves the last entry into list[at], which must be tried next, so
        // the index advances only when the answer is not 1; otherwise a refused entry would be
        // retried forever.
        while (at < list.size())
            if (RemoveOfKind(*this, kind, list[at], 0, deviceOnly) != 1)
                ++at;
    }
}

void CVisionViewport::ProcessDirtyShaders()
{
    // A frame with dirty shaders does only this and skips the sort below.
    if (!m_DirtyShaders.empty())
    {
        const ResourceList dirty = std::exchange(m_DirtyShaders, ResourceList());
        for (CMwNod* shader : dirty)
        {
            // A colour-only change keeps the record: its draw patches pass 0.
            const CPlugShader* plugShader = AsPlugShader(shader);
            if (plugShader != nullptr && !plugShader->HasFlag(CPlugShader::Flag_IsChanged))
                continue;
            // Duplicates stop here because after the first removal the shader is no longer
            // registered. Removal also drops the record link, so the next GetShaderRecord builds a
            // fresh record.
            if (VisionFindResource(m_Shaders, shader) >= 0)
                ShaderRemove(shader, 0, 0);
        }
        return;
    }
    const u32 count = static_cast<u32>(m_ShaderRecords.size());
    // Sorts only when the count changed since the last sort and is at least 3; e.g. counts 5, 5, 6
    // over three frames sort on the first and third.
    if (count == s_LastSortedRecordCount || count < 3)
        return;
    s_LastSortedRecordCount = count;
    auto position = [this](const CVisionShaderRecord* record)
    {
        // Records without an owner or a bitmap, or whose bitmap is unregistered, get -1 and move
        // to the front; positions 2, -1, 0 end as -1, 0, 2, with ties keeping their order.
        CPlugBitmap* bitmap = record->GetOwner() ? ShaderFirstBitmap(record->GetOwner()) : nullptr;
        return bitmap ? VisionFindResource(m_Bitmaps, bitmap) : -1;
    };
    std::stable_sort(m_ShaderRecords.begin(), m_ShaderRecords.end(),
                     [&](const CVisionShaderRecord* a, const CVisionShaderRecord* b)
                     { return position(a) < position(b); });
    // Indices are rewritten so each record's index matches its slot again, which the record
    // destructor needs to find itself.
    for (u32 i = 0; i < count; ++i)
        m_ShaderRecords[i]->SetIndex(i);
}

void CVisionViewport::BeginFrameResources()
{
    // Drained before the dirty bitmaps are taken, so a released bitmap has already left the dirty
    // list through BitmapRemove.
    if (HasReleasePending())
        DrainReleaseQueues();
    const ResourceList dirty = std::exchange(m_DirtyBitmaps, ResourceList());
    for (CMwNod* bitmap : dirty)
        BitmapUpdate(static_cast<CPlugBitmap*>(bitmap));
    ProcessDirtyShaders();
}
