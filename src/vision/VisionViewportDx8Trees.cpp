// CVisionViewportDx8: the trees handed over by the corpus pass, drawn at
// once or queued as draw records in the zone's sorted draw lists, and the
// three list flushes.
//
// Every list is sorted ascending by the low 15 bits of its keys; bits 15-31
// carry the record's place in the pool and take no part in the order. The
// keys are made so that no two different draws can share their meaning: a
// tree whose shader record index does not fit the opaque key's 12 bits, or
// that would overflow the record field, is drawn at once instead, and a fog
// plane beyond the key's 7 index bits is not queued.
#include "foundation/base/Log.h"
#include "hms/HmsFogPlane.h"
#include "hms/HmsZone.h"
#include "platform/render/RenderTypes.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/shader/PlugShaderPass.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>

namespace
{
// These are values for the ZFunc render state; FlushCustomList picks one per record from
// Flag_SortZTest.
enum : u32
{
    ZFunc_LessEqual = 4,
    ZFunc_Always = 8,
};

// Each overflow is reported once per run.
bool s_ShaderIndexWarned = false;
// Each flag is set by its first WarnOnce call and never reset.
bool s_RecordCountWarned = false;
bool s_FogPlaneWarned = false;

// The flag is set before logging, so each text is written at most once. Later calls return at
// once.
void WarnOnce(bool& warned, const char* text)
{
    if (warned)
        return;
    warned = true;
    LogLine.Clear();
    LogLine.AppendFormat("%s\r\n", text);
    LogFlush();
}

// The cast is unchecked: each record that passes through it is treated as a CDx8ShaderRecord.
CDx8ShaderRecord* AsDx8(CVisionShaderRecord* record)
{
    return static_cast<CDx8ShaderRecord*>(record);
}

// A null record counts as having no specular map.
bool HasSpecularMap(CVisionShaderRecord* record)
{
    return record != nullptr && AsDx8(record)->GetSpecularLightAddress() != nullptr;
}

bool IsSecondForm(CVisionShaderRecord* record)
{
    return record != nullptr && AsDx8(record)->HasFlag(CDx8ShaderRecord::Flag_VertexShaderPass);
}

// The custom list of a sort position: 0, 1, and 2 for 2 or 3.
u32 CustomListOf(u32 sortPosition)
{
    // Sort positions 0 and 1 keep their own lists; any higher position, for example 3 or 7, goes
    // to list 2.
    return std::min<u32>(sortPosition, 2);
}
} // namespace

// With a forced shader, trees flagged Flag_DisableShadowGen get null and are skipped. A
// double-sided own shader uses the double-sided caster if it exists; any other tree gets the
// forced shader. Without a forced shader, the override wins over the tree's own shader.
CPlugShader* CVisionViewportDx8::ChooseShader(CPlugTree* tree) const
{
    CPlugShader* own = tree->GetShader();
    if (m_ForcedShader != nullptr)
    {
        if (tree->HasFlag(CPlugTree::Flag_DisableShadowGen))
            return nullptr;
        if (own != nullptr && own->HasFlag(CPlugShader::Flag_IsDoubleSided))
        {
            // If the double-sided caster is missing, control falls through to the override or the
            // own shader, not to the forced one.
            if (CPlugShader* caster = m_BuiltinShaders[BuiltinShader_DoubleSidedCaster].Get())
                return caster;
        }
        else
            return m_ForcedShader;
    }
    if (CPlugShader* shader = tree->GetShaderOverride())
        return shader;
    return own;
}

namespace
{
// What the first three steps of both tree hooks give: the shader, the
// visual's device record and the shader's record.
struct STreeDraw
{
    // PrepareTreeDraw fills these fields. Even when it returns false because the shader record is
    // missing, the first three may already be set.
    CPlugShader* m_Shader = nullptr;
    CPlugVisual* m_Visual = nullptr;
    Dx8VisualRecord* m_VisualRecord = nullptr;
    CVisionShaderRecord* m_ShaderRecord = nullptr;
};

// False when the tree is not drawn.
bool PrepareTreeDraw(CVisionViewportDx8& viewport, CPlugTree* tree, STreeDraw& out)
{
    // The order is fixed: choose the shader, adapt the visual to it, find or create the visual's
    // device record, then look up the shader record.
    CPlugVisual* visual = tree->GetVisual();
    CPlugShader* shader = viewport.ChooseShader(tree);
    if (visual == nullptr || shader == nullptr)
        return false;
    visual->AdaptToShader(shader, viewport.m_BuiltinShaders[0].Get());
    if (shader == nullptr)
        return false;
    Dx8VisualRecord* visualRecord = viewport.FindVisualRecord(visual);
    if (visualRecord == nullptr)
    {
        const CPlugShaderPass* firstPass = shader->GetPassCount() != 0 ? shader->GetPass(0) : nullptr;
        // Vertex-shader emulation is asked for only when it is enabled, the device lacks vertex
        // shaders, and the shader's first pass has a vertex shader.
        const bool emulate = viewport.m_IsVertexShaderEmulationEnable != 0 &&
                             !viewport.m_AreVertexShadersSupported && firstPass != nullptr &&
                             firstPass->GetVertexShader() != nullptr;
        // The emulation choice is passed on as 1 or 0 when the device record is created.
        if (viewport.VisualAdd(visual, emulate ? 1 : 0, 0) == 0)
        {
            // Not tried again every frame.
            tree->SetFlag(CPlugTree::Flag_IsVisible, false);
            return false;
        }
        // The record is looked up again, because VisualAdd reports success and does not return the
        // record.
        visualRecord = viewport.FindVisualRecord(visual);
        if (visualRecord == nullptr)
            return false;
    }
    out.m_Shader = shader;
    out.m_Visual = visual;
    out.m_VisualRecord = visualRecord;
    // Success depends only on getting a shader record.
    out.m_ShaderRecord = viewport.GetShaderRecord(shader, visual);
    return out.m_ShaderRecord != nullptr;
}

// The tree's specular-map entry refreshed when its shader record samples one.
void RefreshSpecular(CVisionViewportDx8& viewport, CPlugTree* tree, CPlugShader* shader,
                     CVisionShaderRecord* record)
{
    // Only generic shaders whose record samples a specular light address refresh the entry.
    if (!HasSpecularMap(record) || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
        return;
    viewport.UpdateSpecularEntry(tree, static_cast<CPlugShaderGeneric*>(shader), tree->GetBBox(),
                                 const_cast<CPlugBitmapAddress*>(AsDx8(record)->GetSpecularLightAddress()));
}
} // namespace

// How a tree is handled depends on m_DeferredMode. It is drawn at once, noted as a shadow caster,
// or queued as a draw record with keys in the opaque, translucent or custom lists, plus fog-plane
// keys.
void CVisionViewportDx8::RenderTree(CPlugTree* tree)
{
    if (tree == nullptr)
        return;
    STreeDraw draw;
    if (!PrepareTreeDraw(*this, tree, draw))
        return;
    // The picking test runs before any choice between drawing and queueing, so queued trees are
    // picked too.
    if (m_IsPickingPossible != 0 && m_PickContextTree != nullptr)
        PickTestTree(m_PickContextTree, draw.m_Visual, draw.m_Shader, false);

    const u32 recordIndex = draw.m_ShaderRecord->GetIndex();
    // The number is the pool index the new record will take, so it is read before emplace_back.
    const u32 number = static_cast<u32>(m_DrawRecords.size());
    // Only the sorted lists carry the record number in their keys; the
    // shadow casters stay in step with the pool instead.
    bool drawNow = m_DeferredMode == Deferred_DrawNow;
    // When records reach Dx8DrawKey::MaxRecords, each further tree in queue mode is drawn at once.
    if (m_DeferredMode == Deferred_Queue && number >= Dx8DrawKey::MaxRecords)
    {
        WarnOnce(s_RecordCountWarned, "Draw lists: more trees in a zone than the sort keys can number; "
                                      "the rest are drawn unsorted");
        drawNow = true;
    }
    else if (m_DeferredMode == Deferred_Queue && recordIndex >= Dx8DrawKey::MaxShaderRecords &&
             !draw.m_Shader->HasFlag(CPlugShader::Flag_SortCustom) &&
             !draw.m_Shader->HasFlag(CPlugShader::Flag_IsTranslucentBlended))
    {
        WarnOnce(s_ShaderIndexWarned, "Draw lists: shader record beyond the opaque sort key's 4096; "
                                      "its trees are drawn unsorted");
        drawNow = true;
    }
    // A part too small to show in its group's shadow texture is left out of it.
    if (m_DeferredMode == Deferred_ShadowCasters && m_ShadowCasterPartLimit > 0.f &&
        tree->GetBBox().m_HalfSize.GetLength() < m_ShadowCasterPartLimit)
        return;
    // An immediate draw uses the corpus clip mask and the current model state; the specular entry
    // is refreshed after the draw.
    if (drawNow)
    {
        DrawTreeWithRecord(tree, draw.m_Shader, draw.m_VisualRecord, draw.m_ShaderRecord,
                           m_CorpusClipPlaneMask);
        RefreshSpecular(*this, tree, draw.m_Shader, draw.m_ShaderRecord);
        return;
    }

    // The record keeps the corpus, clip mask and a copy of the top model state, so a flush can
    // restore them through MakeRecordCurrent. With an empty model stack the transform stays
    // default.
    SDx8DrawRecord& record = m_DrawRecords.emplace_back();
    record.m_Corpus = m_CurrentCorpus;
    record.m_Tree = tree;
    record.m_VisualRecord = draw.m_VisualRecord;
    record.m_ClipPlaneMask = m_CorpusClipPlaneMask;
    record.m_Shader = draw.m_Shader;
    if (const CHmsModelState* top = GetTopModel())
        record.m_Transform = *top;
    // The record number is shifted above the sort bits: number 3 becomes 3 << RecordShift, and
    // this has no effect on the order.
    const u32 recordBits = number << Dx8DrawKey::RecordShift;

    if (m_DeferredMode == Deferred_ShadowCasters)
    {
        // A caster's key is its visual's list index. Double-sided shaders add the visual count so
        // their keys stay apart: with 10 visuals, list index 4 becomes 14.
        u32 key = draw.m_VisualRecord->m_ListIndex;
        const CPlugShader* own = tree->GetShader();
        if (own != nullptr && own->HasFlag(CPlugShader::Flag_IsDoubleSided))
            key += static_cast<u32>(m_Visuals.size());
        m_ShadowCasterList.push_back(key);
        return;
    }

    const CPlugShader& shader = *draw.m_Shader;
    const bool custom = shader.HasFlag(CPlugShader::Flag_SortCustom);
    // The low bits of a custom key are the shader's sort index, so each custom list orders by that
    // index.
    if (custom)
        m_CustomLists[CustomListOf(shader.GetSortPosition())].push_back(shader.GetSortIndex() | recordBits);
    else if (shader.IsTranslucentBlended())
    {
        const GmVec3& centre = tree->GetBBox().m_Center;
        GmVec3 inCamera;
        // The box centre is taken into the camera's space with the recorded transform.
        inCamera.SetTransformed(centre, record.m_Transform.m_CameraLocation);
        // Without a frustum, the far distance is 1. For an orthographic frustum, it is the far z
        // face of its box.
        f32 far = 1.f;
        if (const GmFrustum* frustum = GetTopFrustum())
        {
            if (frustum->IsOrtho())
            {
                const GmBox box = frustum->GetBox();
                far = box.m_Center.z + box.m_HalfSize.z;
            }
            else
                far = frustum->m_Far;
        }
        // The value u runs from 1 at the camera to 0 at the far distance. With far 100 and z 25, u
        // is 0.75. The ascending sort puts small u, the farthest trees, first, so translucent
        // draws go back to front.
        const f32 u = std::clamp(1.f - inCamera.z / far, 0.f, 1.f);
        // NaN (a zero far distance) counts as behind.
        const u32 depth =
            std::isnan(u) ? 0u : static_cast<u32>(u * static_cast<f32>(Dx8DrawKey::MaxDepthValue));
        m_TranslucentList.push_back(depth | recordBits);
    }
    else
    {
        // Each pass of the shader record gets its own key, so one record can appear several times.
        // FlushOpaqueList reads the index and the pass back from the key.
        const u32 passes = draw.m_ShaderRecord->GetPassCountInWord();
        for (u32 pass = 0; pass < passes; ++pass)
            m_OpaqueList.push_back(Dx8DrawKey::Opaque(recordIndex, pass, number));
    }
    // Custom-sorted trees are not passed to RegisterReceiver.
    if (!custom)
        RegisterReceiver(number);

    const CHmsZone* zone = m_CurrentZone;
    if (!shader.HasFlag(CPlugShader::Flag_IsFogPlaneEnable) || zone == nullptr ||
        zone->GetFogPlanes().GetCount() == 0)
        return;
    GmVec3 centre;
    GmVec3 half;
    // An explicit world box is used when one is set. Otherwise the tree box is moved by the
    // recorded world location, or by the model state below the top when the tree uses its location
    // and the stack holds two or more.
    if (m_TreeWorldBox != nullptr)
    {
        centre = m_TreeWorldBox->m_Center;
        half = m_TreeWorldBox->m_HalfSize;
    }
    else
    {
        const GmBox& box = tree->GetBBox();
        GmIso4 location = record.m_Transform.m_WorldLocation;
        if (tree->UsesLocation() && m_Models.size() >= 2)
            location = m_Models[m_Models.size() - 2].m_WorldLocation;
        centre.SetTransformed(box.m_Center, location);
        half = box.m_HalfSize;
    }
    // This is four times the squared half-extent, that is the squared full diagonal: half (1,1,1)
    // gives 12.
    const f32 radius2 = 4.f * (half.x * half.x + half.y * half.y + half.z * half.z);
    const bool secondForm = IsSecondForm(draw.m_ShaderRecord);
    const auto& planes = zone->GetFogPlanes();
    for (u32 i = 0; i < planes.GetCount(); ++i)
    {
        const f32 d = planes[i]->GetPlane().GetDistance(centre);
        // A plane is queued when the centre is on its positive side or close to it. With radius2
        // 12, d = -3 (9 < 12) is queued and d = -4 (16) is not.
        if (!(d > 0.f || d * d < radius2))
            continue;
        // Fog planes from index MaxPlanes onward end the loop for this tree.
        if (i >= Dx8DrawKey::MaxPlanes)
        {
            WarnOnce(s_FogPlaneWarned, "Draw lists: a zone has more fog planes than the sort keys can "
                                       "number; the others are not drawn");
            break;
        }
        m_FogPlaneList.push_back(Dx8DrawKey::Plane(i, secondForm, number));
    }
}

// This is always an immediate draw with no queueing. Indexed triangles are picked only after the
// box test passes.
void CVisionViewportDx8::RenderTreeDirect(CPlugTree* tree)
{
    if (tree == nullptr)
        return;
    STreeDraw draw;
    if (!PrepareTreeDraw(*this, tree, draw))
        return;
    // Indexed triangles are picked through their skinned copy, which lies
    // in zone space.
    if (m_IsPickingPossible != 0 && m_PickContextTree != nullptr && PickTestBox(draw.m_Visual) != 0 &&
        draw.m_Visual->IsKindOf(CPlugVisualIndexedTriangles::ClassId))
        PickTestTree(m_PickContextTree,
                     MakeSkinnedCopy(static_cast<CPlugVisualIndexedTriangles*>(draw.m_Visual)), draw.m_Shader,
                     true);
    DrawTreeWithRecord(tree, draw.m_Shader, draw.m_VisualRecord, draw.m_ShaderRecord, m_CorpusClipPlaneMask);
    RefreshSpecular(*this, tree, draw.m_Shader, draw.m_ShaderRecord);
}

// The masked low bits are sorted in scratch. The returned ranks list indices into keys, smallest
// first, and they belong to m_DrawSorter, so each flush uses them before it sorts again.
const u32* CVisionViewportDx8::SortDrawKeys(std::vector<u32>& keys)
{
    m_SortScratch.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        m_SortScratch[i] = keys[i] & Dx8DrawKey::SortMask;
    m_DrawSorter.SortIntegers(m_SortScratch.data(), static_cast<u32>(m_SortScratch.size()), false);
    return m_DrawSorter.GetRanks();
}

namespace
{
// The record becomes the one drawn: its corpus current, its transform the
// only model state (marked changed).
void MakeRecordCurrent(CVisionViewportDx8& viewport, SDx8DrawRecord& record,
                       CHmsRecordStack<CHmsModelState>& models)
{
    // The model stack is reduced to this record's transform, so each draw sees only the state
    // saved when it was queued.
    viewport.m_CurrentCorpus = record.m_Corpus;
    models.SetOnly(record.m_Transform).m_IsChanged = true;
}
} // namespace

// Records are drawn in sorted order. A shader pass is begun only when the shader record or the
// pass changes, so neighbouring keys share one Begin and End. Missing or out-of-range records are
// skipped.
void CVisionViewportDx8::FlushOpaqueList(std::vector<u32>& keys)
{
    if (keys.empty())
        return;
    const u32* ranks = SortDrawKeys(keys);
    CVisionShaderRecord* previous = nullptr;
    u32 previousPass = 0;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const u32 key = keys[ranks[i]];
        SDx8DrawRecord& record = m_DrawRecords[Dx8DrawKey::Record(key)];
        const u32 index = key & Dx8DrawKey::ShaderRecordMask;
        CVisionShaderRecord* shaderRecord = index < m_ShaderRecords.size() ? m_ShaderRecords[index] : nullptr;
        if (shaderRecord == nullptr)
            continue;
        const u32 pass = (key >> Dx8DrawKey::PassShift) & Dx8DrawKey::PassMask;
        // The recorded transform is made current before the specular refresh and before the pass
        // begins for this record.
        MakeRecordCurrent(*this, record, m_Models);
        RefreshSpecular(*this, record.m_Tree, record.m_Shader, shaderRecord);
        if (shaderRecord != previous || pass != previousPass)
        {
            if (previous != nullptr)
                EndShaderPass(previous);
            BeginShaderPass(shaderRecord, pass, record);
            previous = shaderRecord;
            previousPass = pass;
        }
        DrawInShaderPass(shaderRecord, record);
    }
    // The last open pass is closed here.
    if (previous != nullptr)
        EndShaderPass(previous);
}

// The shader record is found again from the shader. If it is null, DrawTreeWithRecord draws
// nothing.
void CVisionViewportDx8::FlushTranslucentList(std::vector<u32>& keys)
{
    if (keys.empty())
        return;
    const u32* ranks = SortDrawKeys(keys);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SDx8DrawRecord& record = m_DrawRecords[Dx8DrawKey::Record(keys[ranks[i]])];
        MakeRecordCurrent(*this, record, m_Models);
        DrawTreeWithRecord(record.m_Tree, record.m_Shader, record.m_VisualRecord,
                           FindShaderRecord(record.m_Shader), record.m_ClipPlaneMask, &record);
    }
}

void CVisionViewportDx8::FlushCustomList(std::vector<u32>& keys)
{
    if (keys.empty())
        return;
    // The cached Z states are saved first so that they can be restored after the per-record
    // changes.
    const u32 zWrite = Dx8StateCache::GetRenderState(RenderState_ZWriteEnable);
    const u32 zFunc = Dx8StateCache::GetRenderState(RenderState_ZFunc);
    const u32* ranks = SortDrawKeys(keys);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SDx8DrawRecord& record = m_DrawRecords[Dx8DrawKey::Record(keys[ranks[i]])];
        MakeRecordCurrent(*this, record, m_Models);
        const CPlugShader& shader = *record.m_Shader;
        // Each record sets its own depth test and depth write from its shader's sort flags.
        SetRenderStateCached(RenderState_ZFunc,
                             shader.HasFlag(CPlugShader::Flag_SortZTest) ? ZFunc_LessEqual : ZFunc_Always);
        SetRenderStateCached(RenderState_ZWriteEnable, shader.HasFlag(CPlugShader::Flag_SortZWrite) ? 1 : 0);
        DrawTreeWithRecord(record.m_Tree, record.m_Shader, record.m_VisualRecord,
                           FindShaderRecord(record.m_Shader), record.m_ClipPlaneMask, &record);
    }
    SetRenderStateCached(RenderState_ZFunc, zFunc);
    SetRenderStateCached(RenderState_ZWriteEnable, zWrite);
}

// Record numbers restart at 0 after this, so keys made before the clear must not be flushed after
// it.
void CVisionViewportDx8::ClearDrawLists()
{
    m_DrawRecords.clear();
    for (std::vector<u32>& list : m_CustomLists)
        list.clear();
    m_OpaqueList.clear();
    m_TranslucentList.clear();
    m_ShadowReceiverList.clear();
    m_FogPlaneList.clear();
    m_ProjectorQueues.clear();
}

namespace
{
// The draw context of a tree drawn with its model state.
Dx8DrawContext MakeContext(CPlugTree* tree, CPlugShader* shader, Dx8VisualRecord* visual, u32 clipPlaneMask,
                           const CHmsModelState* model, const void* traced)
{
    Dx8DrawContext context;
    context.m_Model = model;
    context.m_DrawRecord = traced;
    context.m_Instance = tree;
    context.m_VisualRecord = visual;
    context.m_SubVisualIndex = tree->GetSubVisualIndex();
    context.m_ClipPlaneMask = clipPlaneMask;
    context.m_Shader = shader;
    return context;
}
} // namespace

// A null record draws nothing. The traced pointer is the draw record when one is given, else the
// tree. The first pass is applied before Draw.
void CVisionViewportDx8::DrawTreeWithRecord(CPlugTree* tree, CPlugShader* shader, Dx8VisualRecord* visual,
                                            CVisionShaderRecord* record, u32 clipPlaneMask,
                                            const SDx8DrawRecord* drawRecord)
{
    if (record == nullptr)
        return;
    Dx8DrawContext context = MakeContext(tree, shader, visual, clipPlaneMask, GetTopModel(),
                                         drawRecord != nullptr ? static_cast<const void*>(drawRecord) : tree);
    CDx8ShaderRecord* dx8 = AsDx8(record);
    dx8->ApplyFirstPass();
    dx8->Draw(context);
}

namespace
{
// The record's own context, its per-draw fields refreshed; what its earlier
// passes left in it (constants' place, light choice) is kept.
Dx8DrawContext& RecordContext(SDx8DrawRecord& drawRecord)
{
    // Only the per-draw fields are overwritten; the rest of the record's context survives from its
    // earlier passes.
    Dx8DrawContext& context = drawRecord.m_Context;
    const Dx8DrawContext fresh =
        MakeContext(drawRecord.m_Tree, drawRecord.m_Shader, drawRecord.m_VisualRecord,
                    drawRecord.m_ClipPlaneMask, &drawRecord.m_Transform, &drawRecord);
    context.m_Model = fresh.m_Model;
    context.m_DrawRecord = fresh.m_DrawRecord;
    context.m_Instance = fresh.m_Instance;
    context.m_VisualRecord = fresh.m_VisualRecord;
    context.m_SubVisualIndex = fresh.m_SubVisualIndex;
    context.m_ClipPlaneMask = fresh.m_ClipPlaneMask;
    context.m_Shader = fresh.m_Shader;
    return context;
}
} // namespace

// FlushOpaqueList pairs Begin, one or more DrawInShaderPass calls, and End for each run of one
// shader record and pass.
void CVisionViewportDx8::BeginShaderPass(CVisionShaderRecord* record, u32 pass, SDx8DrawRecord& drawRecord)
{
    AsDx8(record)->BeginPass(pass, RecordContext(drawRecord));
}

void CVisionViewportDx8::DrawInShaderPass(CVisionShaderRecord* record, SDx8DrawRecord& drawRecord)
{
    AsDx8(record)->DrawPass(RecordContext(drawRecord));
}

void CVisionViewportDx8::EndShaderPass(CVisionShaderRecord* record)
{
    AsDx8(record)->EndPass();
}
