/*
 * CPlugTree is a node of a tree. It owns its children outright: they are not counted, and they are
 * deleted with the node. It holds counted references to a visual, a shader, a surface, a generator
 * and a func tree, plus an optional model, a location, a flag word that also packs the sub-visual
 * index, and tree references that start as id cells and become node pointers once the node sits in
 * a solid. A child that joins a node attached to a solid is generated and registered with the
 * solid. A child that leaves is detached, and it is deleted when no counted holder remains.
 * Reflected members go through the member table and VirtualGet, VirtualSet and VirtualSub. Archive
 * chunks read the children, ids, resources, flags and older layouts, and a static stack of trees
 * being read lets ReadChild refuse cycles; OnLoaded then clamps the sub-visual index and refreshes
 * from the model.
 */
#include "plug/tree/PlugTree.h"

#include "plug/generator/PlugCrystal.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmMat3.h"
#include "geometry/GmQuat.h"
#include "geometry/GmVec3.h"
#include "plug/func/FuncTree.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/shader/PlugShaderOld.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurface.h"
#include "plug/tree/PlugTreeGenerator.h"
#include "plug/visual/PlugVisual.h"
#include "plug/visual/PlugVisualSprite.h"
#include "system/SystemFid.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CPlugTree, CPlug)

namespace
{
// The boolean members have no field: they are bits of m_Flags, so both reading and writing go
// through VirtualGet and VirtualSet.
constexpr u32 FlagMember = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Computed members: VirtualGet derives them on each read (from m_Model or m_BBox), and they cannot
// be written.
constexpr u32 ComputedRead = MwAccess_Read | MwAccess_VirtualGet;
// Resource members are read from their field, but writes go through VirtualSet so that the setters
// (SetVisual, SetGenerator and the rest) run.
constexpr u32 ResourceMember = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
// The built-in sprite shader among the system's files.
constexpr u32 SystemFile_SpriteShader = 29;
// The value the children chunk starts with.
constexpr u32 ChildsChunkVersion = 10;
// Bytes of one node reference at least (its index).
constexpr u32 NodRefBytes = 4;
// Bytes of one archived id at least (its version and value).
constexpr u32 MwIdBytes = 8;

// LogLine is a shared buffer, so it is cleared first to drop any leftover text, and flushed at
// once so each refusal shows as its own line.
void LogTreeLine(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// Accepts null. The result is true only for a sprite visual in quad render mode, and the sprite
// rules choose the shader class from it.
bool IsQuadSprite(const CPlugVisual* visual)
{
    return visual && visual->IsKindOf(CPlugVisualSprite::ClassId) &&
           static_cast<const CPlugVisualSprite*>(visual)->GetRenderMode() ==
               CPlugVisualSprite::ERenderMode_Quad;
}

// The trees whose children are being read, innermost last: a child read
// inside one of them that is one of them would close a cycle.
CFastBuffer<const CPlugTree*>& ReadingTrees()
{
    // A single function-local stack serves every read in progress, whatever archive it comes from;
    // it is built on first use.
    static CFastBuffer<const CPlugTree*> s_Trees;
    return s_Trees;
}

// Pushes on construction and pops on destruction, so the stack stays balanced on every return
// path; copying is deleted because a copy would pop twice.
struct SReadingTreeGuard
{
    explicit SReadingTreeGuard(const CPlugTree* tree) { ReadingTrees().Add(tree); }
    ~SReadingTreeGuard() { ReadingTrees().RemoveLast(); }
    SReadingTreeGuard(const SReadingTreeGuard&) = delete;
    SReadingTreeGuard& operator=(const SReadingTreeGuard&) = delete;
};

// A linear scan; the stack is only as deep as the nesting of child reads.
bool IsBeingRead(const CPlugTree* tree)
{
    for (const CPlugTree* reading : ReadingTrees())
        if (reading == tree)
            return true;
    return false;
}

// Ends a node that left the tree: a node nobody else holds is deleted with
// its subtree; one still held (a load in progress) is left to its holders.
void DestroyNode(CPlugTree* node)
{
    // Null is accepted. A count of zero means no counted holder, and the destructor this runs
    // deletes the node's own children in turn.
    if (node && node->GetRefCount() == 0)
        delete node;
}

// Gives the tree the present shader a legacy shader converts to.
void SetConvertedShader(CPlugTree& tree, const CPlugShaderOld& old)
{
    // The local counted reference keeps the converted shader alive until SetShader has stored it;
    // SetShader does nothing when the tree has no shader yet.
    CMwNodRef<CPlugShader> shader = old.ConvertToShader();
    tree.SetShader(shader.Get());
}
} // namespace

// ---------------------------------------------------------------- members

struct CPlugTree::SMwMembers
{
    // Sub access means removing a child by index goes through VirtualSub, which deletes that
    // child; GetMemberPathTo also appends this member to name each step down.
    static inline CMwMemberInfoContainer Childs = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Childs, "Childs",
        MW_FIELD(CPlugTree, m_Childs), "Childs", MwAccess_Read | MwAccess_Sub | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read | MwAccess_Write, "Child", &CPlugTree::s_MwClassInfo);
    static inline CMwMemberInfo IsVisible =
        MwMemberValue(EMwType_Bool, Member_IsVisible, "IsVisible", MW_NO_FIELD, "Visible", FlagMember);
    static inline CMwMemberInfo IsCollidable = MwMemberValue(
        EMwType_Bool, Member_IsCollidable, "IsCollidable", MW_NO_FIELD, "Collidable", FlagMember);
    static inline CMwMemberInfo IsRooted =
        MwMemberValue(EMwType_Bool, Member_IsRooted, "IsRooted", MW_NO_FIELD, "IsRooted", FlagMember);
    static inline CMwMemberInfo IsLightVolume = MwMemberValue(
        EMwType_Bool, Member_IsLightVolume, "IsLightVolume", MW_NO_FIELD, "LightVolume", FlagMember);
    static inline CMwMemberInfo IsLightVolumeVisible =
        MwMemberValue(EMwType_Bool, Member_IsLightVolumeVisible, "IsLightVolumeVisible", MW_NO_FIELD,
                      "LightVolumeVisible", FlagMember);
    static inline CMwMemberInfo UseLocation = MwMemberValue(EMwType_Bool, Member_UseLocation, "UseLocation",
                                                            MW_NO_FIELD, "UseLocation", FlagMember);
    static inline CMwMemberInfo DisableShadowGen =
        MwMemberValue(EMwType_Bool, Member_DisableShadowGen, "DisableShadowGen", MW_NO_FIELD,
                      "DisableShadowGen", FlagMember);
    static inline CMwMemberInfo IsDebugShowBBox = MwMemberValue(
        EMwType_Bool, Member_IsDebugShowBBox, "IsDebugShowBBox", MW_NO_FIELD, "Show BBox", FlagMember);
    static inline CMwMemberInfo IsFixedRatio2D = MwMemberValue(
        EMwType_Bool, Member_IsFixedRatio2D, "IsFixedRatio2D", MW_NO_FIELD, "Is Fixed Ratio 2D", FlagMember);
    static inline CMwMemberInfo IsPickable =
        MwMemberValue(EMwType_Bool, Member_IsPickable, "IsPickable", MW_NO_FIELD, "Is Pickable", FlagMember);
    static inline CMwMemberInfo IsPortal =
        MwMemberValue(EMwType_Bool, Member_IsPortal, "IsPortal", MW_NO_FIELD, "Portal", FlagMember);
    // Answered from whether m_Model is set; it cannot be written.
    static inline CMwMemberInfo HasModel =
        MwMemberValue(EMwType_Bool, Member_HasModel, "HasModel", MW_NO_FIELD, "Has model", ComputedRead);
    static inline CMwMemberInfo TestBBoxVisibility =
        MwMemberValue(EMwType_Bool, Member_TestBBoxVisibility, "TestBBoxVisibility", MW_NO_FIELD,
                      "TestBBoxVisibility", FlagMember);
    // Read and written straight in m_Location with no VirtualSet access, so VirtualSet has no case
    // for it.
    static inline CMwMemberInfo Location =
        MwMemberValue(EMwType_Iso4, Member_Location, "Location", MW_FIELD(CPlugTree, m_Location), "Location",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoClass Visual =
        MwMemberClass(Member_Visual, "Visual", MW_FIELD(CPlugTree, m_Visual), "Visual", ResourceMember,
                      MwToolFlags_Default, &CPlugVisual::s_MwClassInfo);
    // Stored in the SubVisualMask bits of m_Flags; a write through VirtualSet is clamped by
    // SetSubVisualIndex.
    static inline CMwMemberInfo SubVisualIndex = MwMemberValue(
        EMwType_Natural, Member_SubVisualIndex, "SubVisualIndex", MW_NO_FIELD, "SubVisual", FlagMember);
    static inline CMwMemberInfoClass Generator =
        MwMemberClass(Member_Generator, "Generator", MW_FIELD(CPlugTree, m_Generator), "Generator",
                      ResourceMember, MwToolFlags_Default, &CPlugTreeGenerator::s_MwClassInfo);
    static inline CMwMemberInfoClass Shader =
        MwMemberClass(Member_Shader, "Shader", MW_FIELD(CPlugTree, m_Shader), "Shader", ResourceMember,
                      MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoClass Surface =
        MwMemberClass(Member_Surface, "Surface", MW_FIELD(CPlugTree, m_Surface), "Surface", ResourceMember,
                      MwToolFlags_Default, &CPlugSurface::s_MwClassInfo);
    // Write-only actions: invoking UpdateBBox refreshes the boxes of the whole subtree, and
    // Generate forces regeneration down the subtree.
    static inline CMwMemberInfoAction UpdateBBox =
        MwMemberAction(Member_UpdateBBox, "UpdateBBox", MW_ACTION(CPlugTree, UpdateBBoxAction), "UpdateBBox",
                       MwAccess_Write);
    static inline CMwMemberInfoAction Generate = MwMemberAction(
        Member_Generate, "Generate", MW_ACTION(CPlugTree, GenerateAction), "Generate", MwAccess_Write);
    static inline CMwMemberInfoClass FuncTree =
        MwMemberClass(Member_FuncTree, "FuncTree", MW_FIELD(CPlugTree, m_FuncTree), "FuncTree",
                      ResourceMember, MwToolFlags_Default, &CFuncTree::s_MwClassInfo);
    // Derived from m_BBox; VirtualGet also accepts a following index that picks one component or
    // the length.
    static inline CMwMemberInfoVec3 BoundingBoxCenter = MwMemberVec3(
        Member_BoundingBoxCenter, "BoundingBoxCenter", MW_NO_FIELD, "BoundingBoxCenter", ComputedRead);
    static inline CMwMemberInfoVec3 BoundingBoxHalfDiag = MwMemberVec3(
        Member_BoundingBoxHalfDiag, "BoundingBoxHalfDiag", MW_NO_FIELD, "BoundingBoxHalfDiag", ComputedRead);

    // The table only lists the members for registration; VirtualGet and VirtualSet dispatch on
    // member ids, not on positions here.
    static inline CMwMemberInfo* const Table[] = {&Childs,
                                                  &IsVisible,
                                                  &IsCollidable,
                                                  &IsRooted,
                                                  &IsLightVolume,
                                                  &IsLightVolumeVisible,
                                                  &UseLocation,
                                                  &DisableShadowGen,
                                                  &IsDebugShowBBox,
                                                  &IsFixedRatio2D,
                                                  &IsPickable,
                                                  &IsPortal,
                                                  &HasModel,
                                                  &TestBBoxVisibility,
                                                  &Location,
                                                  &Visual,
                                                  &SubVisualIndex,
                                                  &Generator,
                                                  &Shader,
                                                  &Surface,
                                                  &UpdateBBox,
                                                  &Generate,
                                                  &FuncTree,
                                                  &BoundingBoxCenter,
                                                  &BoundingBoxHalfDiag};
};
MW_REGISTER_MEMBERS(CPlugTree, CPlugTree::SMwMembers::Table)

// ---------------------------------------------------------------- life

CPlugTree::CPlugTree()
    : m_Solid(nullptr), m_Parent(nullptr), m_BBox{{0.f, 0.f, 0.f}, {-1.f, -1.f, -1.f}},
      m_UserTag(0xFFFFFFFFu), m_SceneAttachment(nullptr), m_UserBlock(nullptr), m_TreeRefCells(false),
      m_RenderIndex(-1), m_NearLights{0xFFFF, 0xFFFF}, m_Location(GmIso4Identity), m_Surface(nullptr),
      m_Visual(nullptr), m_Shader(nullptr), m_Flags(NewFlags), m_Generator(nullptr), m_FuncTree(nullptr)
{
}

// The order matters. The node first leaves its parent's list, so the parent never keeps a pointer
// to a dead node. Then it releases its resources, ungenerates while the generator and the children
// still exist, and only after that deletes the children.
CPlugTree::~CPlugTree()
{
    // A child let go before its parent (a failed load releases what it made
    // in the order it made it) leaves the parent's list.
    if (m_Parent)
        for (u32 i = m_Parent->m_Childs.GetCount(); i-- > 0;)
            if (m_Parent->m_Childs[i] == this)
                m_Parent->m_Childs.RemoveAt(i);
    m_Parent = nullptr;
    // The model link is dropped before the children go.
    m_Model.Reset();
    MwStoreRef(m_Visual, nullptr);
    MwStoreRef(m_Shader, nullptr);
    MwStoreRef(m_Surface, nullptr);
    // A crystal lends its mesh's arrays to the visuals it generates here: it
    // takes them back before they go.
    if (IsCrystalGenerated())
        m_Generator->Ungenerate(this);
    MwStoreRef(m_Generator, nullptr);
    m_ShaderOverrides.Clear();
    MwStoreRef(m_FuncTree, nullptr);
    // Children deleted without the overridable operations (the subclass part
    // is gone already).
    while (m_Childs.GetCount())
    {
        // Children are taken from the end. m_Parent is cleared before the delete, so the child's
        // destructor does not search this list while it is being emptied.
        CPlugTree* child = m_Childs[m_Childs.GetCount() - 1];
        m_Childs.RemoveLast();
        child->m_Parent = nullptr;
        // A child that some holder still counts survives, detached and without a parent.
        DestroyNode(child);
    }
    ::operator delete(m_UserBlock);
    // Cells are freed last; it also deletes any id cells left unresolved.
    FreeTreeRefs();
}

// Takes ownership of the block. Passing the block already held is a no-op; otherwise that block
// would be freed while still stored.
void CPlugTree::SetUserBlock(void* block)
{
    if (block == m_UserBlock)
        return;
    ::operator delete(m_UserBlock);
    m_UserBlock = block;
}

// Null, an empty text or "Unassigned" all give the default MwId. SetId then attaches the node to
// its solid again when IsRootedNode holds.
void CPlugTree::SetIdName(const char* text)
{
    MwId id;
    if (text && *text && std::strcmp(text, "Unassigned") != 0)
        id = MwId::CreateFromName(text);
    SetId(id);
}

// ---------------------------------------------------------------- children

u32 CPlugTree::GetChildCount() const
{
    return m_Childs.GetCount();
}

// An out-of-range index gives null instead of failing.
CPlugTree* CPlugTree::GetChild(u32 index) const
{
    return index < m_Childs.GetCount() ? m_Childs[index] : nullptr;
}

CPlugTree* CPlugTree::GetLastChild() const
{
    return m_Childs.GetCount() ? m_Childs[m_Childs.GetCount() - 1] : nullptr;
}

// Does not touch m_Childs; the caller adds the node. In a solid, the child subtree is attached
// first so its nodes can be found, and then the tree references are resolved from here down.
void CPlugTree::AttachChild(CPlugTree* node)
{
    node->m_Parent = this;
    if (m_Solid)
    {
        m_Solid->AttachTree(node);
        ResolveTreeRefs();
    }
}

// Uses the node's own solid, not this node's, and does not touch m_Childs.
void CPlugTree::DetachChild(CPlugTree* node)
{
    node->m_Parent = nullptr;
    if (node->m_Solid)
        node->m_Solid->DetachTreeNodes(node);
}

// Null is ignored, and neither a duplicate nor a node that already has a parent is checked. The
// node is generated (only when this tree is in a solid) before it is attached, so the generated
// content joins the solid with it.
void CPlugTree::AddChild(CPlugTree* node)
{
    if (!node)
        return;
    m_Childs.Add(node);
    if (m_Solid)
        node->Generate(false);
    AttachChild(node);
}

// Null, an out-of-range index or the same node is a no-op. The new node is attached before the
// previous one is detached and then deleted if nobody counts it.
void CPlugTree::SetChild(CPlugTree* node, u32 index)
{
    if (!node || index >= m_Childs.GetCount())
        return;
    CPlugTree* previous = m_Childs[index];
    if (previous == node)
        return;
    m_Childs[index] = node;
    if (m_Solid)
        node->Generate(false);
    AttachChild(node);
    DetachChild(previous);
    DestroyNode(previous);
}

s32 CPlugTree::GetChildIndex(const CPlugTree* node) const
{
    for (u32 i = 0; i < m_Childs.GetCount(); ++i)
        if (m_Childs[i] == node)
            return static_cast<s32>(i);
    return -1;
}

// The count is taken once. RemoveChild moves the last child into slot 0, so deleting index 0 count
// times empties the list.
void CPlugTree::DeleteAllChilds()
{
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        DeleteChild(0u);
}

// i advances only past rooted children. After a delete the last child moves into slot i, so that
// slot is tested again. Example: [A rooted, B, C rooted]: A is kept (i=1), B is deleted and C
// moves to slot 1, C is kept, and the list ends as [A, C].
void CPlugTree::DeleteNonRootedChilds()
{
    u32 i = 0;
    while (i < m_Childs.GetCount())
    {
        if (m_Childs[i]->HasFlag(Flag_IsRooted))
            ++i;
        else
            DeleteChild(i);
    }
}

void CPlugTree::DeleteChild(u32 index)
{
    DestroyNode(RemoveChild(index));
}

void CPlugTree::DeleteChild(CPlugTree* node)
{
    DestroyNode(RemoveChild(node));
}

// Removes by moving the last child into the hole, so the order is not kept. Example: [A, B, C, D]
// with index 1 becomes [A, D, C]. The detached node is returned, and the caller owns it.
CPlugTree* CPlugTree::RemoveChild(u32 index)
{
    const u32 count = m_Childs.GetCount();
    if (index >= count)
        return nullptr;
    CPlugTree* node = m_Childs[index];
    m_Childs[index] = m_Childs[count - 1];
    m_Childs.RemoveLast();
    DetachChild(node);
    return node;
}

// A node that is not a direct child gives null.
CPlugTree* CPlugTree::RemoveChild(CPlugTree* node)
{
    const s32 index = GetChildIndex(node);
    return index < 0 ? nullptr : RemoveChild(static_cast<u32>(index));
}

// Looks only at direct children, and the first match wins.
CPlugTree* CPlugTree::GetChildById(MwId id) const
{
    for (CPlugTree* child : m_Childs)
        if (child->m_Id == id)
            return child;
    return nullptr;
}

u32 CPlugTree::CountRootedChilds() const
{
    u32 count = 0;
    for (const CPlugTree* child : m_Childs)
        count += child->HasFlag(Flag_IsRooted) ? 1u : 0u;
    return count;
}

// Walks up from the node through m_Parent, so the result is true for this node itself and for any
// node below it; null gives false.
bool CPlugTree::Contains(const CPlugTree* node) const
{
    for (; node; node = node->m_Parent)
        if (node == this)
            return true;
    return false;
}

// found stays false for null, for this node itself and for nodes outside the subtree. Example: a
// node that is child 2 of child 0 of this collects indices [2, 0] going up, which are appended
// reversed as Childs, 0, Childs, 2.
void CPlugTree::GetMemberPathTo(CMwMemberPath& path, const CPlugTree* node, bool& found) const
{
    found = false;
    if (!node || node == this || !Contains(node))
        return;
    // The steps from the node up, then appended from this node down.
    CFastBuffer<u32> indices;
    for (const CPlugTree* step = node; step != this; step = step->m_Parent)
        indices.Add(static_cast<u32>(step->m_Parent->GetChildIndex(step)));
    // Each step down takes two path entries, the member and its index.
    path.Reserve(path.GetCount() + 2 * indices.GetCount());
    for (u32 i = indices.GetCount(); i-- > 0;)
    {
        path.Append(reinterpret_cast<uptr>(static_cast<CMwMemberInfo*>(&SMwMembers::Childs)),
                    MwPathKind_Member);
        path.Append(indices[i], MwPathKind_Index);
    }
    found = true;
}

// ---------------------------------------------------------------- resources

void CPlugTree::SetVisual(CPlugVisual* visual, CPlugShader* shader, bool adapt)
{
    // Nothing changes when the visual is the same and the shader is either absent or the one
    // already held.
    if (visual == m_Visual && (!shader || shader == m_Shader))
        return;
    MwStoreRef(m_Visual, visual);
    // Removing the visual removes the shader with it.
    if (!visual)
    {
        MwStoreRef(m_Shader, nullptr);
        return;
    }
    // A given shader replaces the current one. Without one, a node lacking a shader gets a new
    // material shader, and a node that has one keeps its class but has its maps cleared.
    if (shader)
    {
        if (shader != m_Shader)
            MwStoreRef(m_Shader, shader);
    }
    else if (!m_Shader)
        MwStoreRef(m_Shader, static_cast<CPlugShader*>(new CPlugShaderMaterial));
    else
        m_Shader->ClearMaps();
    // The sprite rules may swap the shader, so AdaptShader runs afterwards on whichever shader
    // remains.
    ApplySpriteRules();
    if (adapt)
        m_Visual->AdaptShader(m_Shader);
}

// Keeps the shader's point-size flag in line with whether the visual is a quad sprite. A quad
// takes the built-in sprite shader from the system files; otherwise the shader becomes a material
// one. If the load fails, the current shader stays and a line is logged.
void CPlugTree::ApplySpriteRules()
{
    if (!m_Visual || !m_Shader)
        return;
    const bool quad = IsQuadSprite(m_Visual);
    if (quad != m_Shader->HasFlag(CPlugShader::Flag_UsesVertexPointSize))
    {
        if (quad)
        {
            CMwNod* nod = nullptr;
            LoadSystemNod(CSystemNodArchive::SystemFidBase | SystemFile_SpriteShader, nod);
            if (nod && nod->IsKindOf(CPlugShader::ClassId))
            {
                if (CSystemFid* fid = nod->GetFid())
                    CSystemFid::UnbindNod(nod, fid);
                MwStoreRef(m_Shader, static_cast<CPlugShader*>(nod));
            }
            else
                LogTreeLine(
                    "Tree: the built-in sprite shader could not be loaded; the node keeps its shader");
        }
        else
            ChangeShaderClass(CPlugShaderMaterial::ClassId);
    }
    // This runs even when the flag already matched: a sprite that is not a quad ends up with an
    // apply shader, and ChangeShaderClass returns at once when the class is already right.
    if (!quad && m_Visual->IsKindOf(CPlugVisualSprite::ClassId))
        ChangeShaderClass(CPlugShaderApply::ClassId);
}

// Does nothing while the node has no shader, so the first shader comes from SetVisual; passing
// null clears an existing shader.
void CPlugTree::SetShader(CPlugShader* shader)
{
    if (!m_Shader || shader == m_Shader)
        return;
    MwStoreRef(m_Shader, shader);
}

// The duplicate (which shares bitmaps) replaces the current shader only when both exist; the
// current shader is returned either way.
CPlugShader* CPlugTree::SetShaderDuplicate(CPlugShader* shader)
{
    if (m_Shader && shader)
        MwStoreRef(m_Shader, shader->DuplicateSharingBitmaps());
    return m_Shader;
}

// The current shader is returned unchanged when there is no visual or shader, when the visual is a
// quad sprite and the class is not a sprite shader, when the class is the same, or when the class
// does not make a shader (the made node is deleted). Between generic shaders the color block is
// carried over.
CPlugShader* CPlugTree::ChangeShaderClass(u32 classId)
{
    if (!m_Visual || !m_Shader)
        return m_Shader;
    if (IsQuadSprite(m_Visual) && !IsClassKindOf(classId, CPlugShaderSprite::ClassId))
        return m_Shader;
    if (m_Shader->GetClassId() == classId)
        return m_Shader;
    CMwNod* nod = NewNodFromClassId(classId);
    if (!nod || !nod->IsKindOf(CPlugShader::ClassId))
    {
        delete nod;
        return m_Shader;
    }
    // The local counted reference keeps the new shader alive until SetShader stores it.
    CMwNodRef<CPlugShader> shader = static_cast<CPlugShader*>(nod);
    const bool keepColors =
        m_Shader->IsKindOf(CPlugShaderGeneric::ClassId) && shader->IsKindOf(CPlugShaderGeneric::ClassId);
    SPlugColorBlock colors{};
    if (keepColors)
        colors = static_cast<CPlugShaderGeneric*>(m_Shader)->GetColorBlock();
    SetShader(shader.Get());
    m_Visual->AdaptShader(shader.Get());
    // The colors are put back after AdaptShader, so they win over anything the adaptation writes.
    if (keepColors)
        static_cast<CPlugShaderGeneric*>(shader.Get())->SetColorBlock(colors);
    return m_Shader;
}

// The overrides form a stack: a shader already present is refused and false is returned, and the
// last one added is the one GetShaderOverride gives.
bool CPlugTree::AddShaderOverride(CPlugShader* shader)
{
    for (const CMwNodRef<CPlugShader>& entry : m_ShaderOverrides)
        if (entry.Get() == shader)
            return false;
    m_ShaderOverrides.Add(CMwNodRef<CPlugShader>(shader));
    return true;
}

// Only the first match is removed, and the later entries shift down so the stack order is kept.
bool CPlugTree::RemoveShaderOverride(CPlugShader* shader)
{
    const u32 count = m_ShaderOverrides.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (m_ShaderOverrides[i].Get() != shader)
            continue;
        for (u32 j = i + 1; j < count; ++j)
            m_ShaderOverrides[j - 1] = std::move(m_ShaderOverrides[j]);
        m_ShaderOverrides.RemoveLast();
        return true;
    }
    return false;
}

CPlugShader* CPlugTree::GetShaderOverride() const
{
    const u32 count = m_ShaderOverrides.GetCount();
    return count ? m_ShaderOverrides[count - 1].Get() : nullptr;
}

void CPlugTree::SetSurface(CPlugSurface* surface)
{
    if (surface != m_Surface)
        MwStoreRef(m_Surface, surface);
}

void CPlugTree::SetFuncTree(CFuncTree* func)
{
    MwStoreRef(m_FuncTree, func);
}

void CPlugTree::SetModel(CPlugSolid* model)
{
    m_Model = model;
}

// True only for a generator of the crystal kind, which lends its arrays to the visuals it makes
// and must take them back before the node goes.
bool CPlugTree::IsCrystalGenerated() const
{
    return m_Generator && m_Generator->IsKindOf(CPlugCrystal::ClassId);
}

// The new node is owned by this tree. With a visual, SetVisual gives it a material shader;
// AddChild then generates and attaches it when the tree is in a solid.
CPlugTree* CPlugTree::AddVisualChild(CPlugVisual* visual)
{
    CPlugTree* node = new CPlugTree;
    if (visual)
        node->SetVisual(visual, nullptr, true);
    AddChild(node);
    return node;
}

// keep holds a counted reference to the new generator for the whole call. Replacing or
// regenerating ungenerates the old content first. Removing the generator without regenerating
// keeps that content.
void CPlugTree::SetGenerator(CPlugTreeGenerator* generator, bool regenerate)
{
    CMwNodRef<CPlugTreeGenerator> keep = generator;
    const bool hadGenerator = m_Generator != nullptr;
    if (m_Generator && (regenerate || generator))
        m_Generator->Ungenerate(this);
    // The walk runs only through non-rooted children, so a rooted child and everything below it is
    // left alone. Each node reached gets an empty id and is then rooted, along with this node.
    if (hadGenerator && !regenerate && !generator)
    {
        // The generated content stays as authored content with fresh ids.
        CFastBuffer<CPlugTree*> pending;
        pending.Add(this);
        CFastBuffer<CPlugTree*> generated;
        while (pending.GetCount())
        {
            CPlugTree* node = pending[pending.GetCount() - 1];
            pending.RemoveLast();
            const u32 count = node->GetChildCount();
            for (u32 i = 0; i < count; ++i)
            {
                CPlugTree* child = node->GetChild(i);
                if (!child || child->HasFlag(Flag_IsRooted))
                    continue;
                // All ids are cleared before any node is rooted, since each SetIsRooted call in a
                // solid asks the solid to make the rooted ids unique.
                child->m_Id = MwId();
                generated.Add(child);
                pending.Add(child);
            }
        }
        SetIsRooted(true);
        for (CPlugTree* node : generated)
            node->SetIsRooted(true);
    }
    MwStoreRef(m_Generator, generator);
    // Generation runs only when asked for and when there is a generator.
    if (generator && regenerate)
        generator->Generate(this);
}

void CPlugTree::Generate(bool force)
{
    if (m_Generator)
    {
        bool hasGenerated = false;
        for (const CPlugTree* child : m_Childs)
            hasGenerated = hasGenerated || !child->HasFlag(Flag_IsRooted);
        // Without force, generation runs only for a node that has no visual and no non-rooted
        // (generated) child. Example: a node with only rooted children and no visual is generated;
        // once it has a generated child it is skipped.
        if (force || (!m_Visual && !hasGenerated))
        {
            m_Generator->Generate(this);
            UpdateBBox(true);
        }
    }
    // The count is read after generating, so new children are visited as well.
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = GetChild(i))
            child->Generate(force);
}

void CPlugTree::UpdateBBoxAction()
{
    UpdateBBox(true);
}

void CPlugTree::GenerateAction()
{
    Generate(true);
}

// ---------------------------------------------------------------- ids, flags, location

void CPlugTree::SetId(MwId id)
{
    // In a solid, and when IsRootedNode holds, the node is attached again so the solid sees its
    // new id.
    m_Id = id;
    if (m_Solid && IsRootedNode())
        m_Solid->AttachTree(this);
}

void CPlugTree::SetIsRooted(bool rooted)
{
    // Only rooting asks the solid to make the rooted ids unique; unrooting just clears the bit.
    SetFlag(Flag_IsRooted, rooted);
    if (rooted && m_Solid)
        m_Solid->MakeRootedIdsUnique();
}

// Returns the whole previous flag word, not just the old bit. The changed flag is raised even when
// the value stays the same.
u32 CPlugTree::SetUseLocation(bool use)
{
    const u32 previous = m_Flags;
    SetFlag(Flag_UseLocation, use);
    m_Flags |= Flag_LocationChanged;
    return previous;
}

// Each location setter raises Flag_LocationChanged, which OnLoaded also raises after a load.
void CPlugTree::SetLocation(const GmIso4& location)
{
    m_Location = location;
    m_Flags |= Flag_LocationChanged;
}

void CPlugTree::SetLocationFromQuat(const GmQuat& rotation, const GmVec3& translation)
{
    m_Location.m_Rot.SetFromQuat(rotation);
    m_Location.m_Trans = translation;
    m_Flags |= Flag_LocationChanged;
}

void CPlugTree::SetLocationTranslation(const GmVec3& translation)
{
    m_Location.m_Trans = translation;
    m_Flags |= Flag_LocationChanged;
}

void CPlugTree::SetLocationRotation(const GmMat3& rotation)
{
    m_Location.m_Rot = rotation;
    m_Flags |= Flag_LocationChanged;
}

void CPlugTree::SetVelocity(const GmVec3& velocity)
{
    // The velocity is allocated on the first set only; until then the node has none.
    if (!m_Velocity)
        m_Velocity = std::make_unique<GmVec3>(velocity);
    else
        *m_Velocity = velocity;
}

// Clamped to the last sub-visual, or to 0 with no visual or no sub-visuals. Example: 3 sub-visuals
// and index 5 give 2. The result is shifted into the mask bits of m_Flags, and the other flags are
// kept.
void CPlugTree::SetSubVisualIndex(u32 index)
{
    u32 last = 0;
    if (m_Visual && m_Visual->GetSubVisuals().GetCount())
        last = m_Visual->GetSubVisuals().GetCount() - 1;
    if (index > last)
        index = last;
    m_Flags = (m_Flags & ~SubVisualMask) | ((index << SubVisualShift) & SubVisualMask);
}

void CPlugTree::ClampSubVisualIndex()
{
    // Clamps the stored index again against the current visual, which may have changed since it
    // was set.
    SetSubVisualIndex(GetSubVisualIndex());
}

// ---------------------------------------------------------------- boxes and visibility

bool CPlugTree::GetLocalBBox(bool refresh, GmBox& out)
{
    // out becomes the visual's box, widened by the surface's box; it is untouched when the node
    // has neither. With refresh, each box is recomputed first.
    if (m_Visual)
    {
        if (refresh)
            m_Visual->UpdateBBox();
        out = m_Visual->GetBBox();
    }
    if (m_Surface)
    {
        if (refresh)
            m_Surface->UpdateBBox();
        if (m_Visual)
            out.Add(m_Surface->GetBBox());
        else
            out = m_Surface->GetBBox();
    }
    return m_Visual || m_Surface;
}

// m_BBox becomes the union of the node's own box and every child box that exists, in the parent's
// space when the location is used. The return tells whether a box was found. A leaf with no
// geometry returns the opposite of its visible flag and leaves m_BBox as it was.
bool CPlugTree::UpdateBBox(bool refresh)
{
    const u32 count = GetChildCount();
    GmBox box{};
    const bool own = GetLocalBBox(refresh, box);
    u32 next = 0;
    // Without its own box, the node starts from the first child that reports one, and the loop
    // below goes on after it. Example: children [a false, b true, c true] start from b and add c.
    // If no child reports a box, false is returned and m_BBox is unchanged.
    if (!own)
    {
        if (count == 0)
            return !IsVisible();
        for (; next < count; ++next)
        {
            CPlugTree* child = GetChild(next);
            if (child && child->UpdateBBox(refresh))
            {
                box = child->m_BBox;
                break;
            }
        }
        if (next == count)
            return false;
        ++next;
    }
    for (; next < count; ++next)
    {
        CPlugTree* child = GetChild(next);
        if (child && child->UpdateBBox(refresh))
            box.Add(child->m_BBox);
    }
    // With the location in use, the box is carried through m_Location.
    if (UsesLocation())
        m_BBox.SetTransformed(box, m_Location);
    else
        m_BBox = box;
    return true;
}

bool CPlugTree::HasVisibleGeometry() const
{
    return m_Visual && m_Visual->GetVertexCount() != 0;
}

// The call comes first in the ||, so every child is updated. A node with a visual is visible when
// it has vertices; a node without one is visible when any child is visible.
bool CPlugTree::UpdateVisibility()
{
    bool anyChild = false;
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = GetChild(i))
            anyChild = child->UpdateVisibility() || anyChild;
    SetFlag(Flag_IsVisible, m_Visual ? HasVisibleGeometry() : anyChild);
    return IsVisible();
}

// Only hides, never shows. An invisible node returns false and its subtree is not visited.
bool CPlugTree::HideEmpty()
{
    if (!IsVisible())
        return false;
    bool anyChild = false;
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = GetChild(i))
            anyChild = child->HideEmpty() || anyChild;
    if (m_Visual ? !HasVisibleGeometry() : !anyChild)
        SetFlag(Flag_IsVisible, false);
    return IsVisible();
}

// ---------------------------------------------------------------- tree references

void CPlugTree::FreeTreeRefs()
{
    // Entries are either id cells made here (while m_TreeRefCells is set) or node pointers the
    // tree does not own; only cells are deleted.
    if (m_TreeRefCells)
        for (void* cell : m_TreeRefs)
            delete static_cast<MwId*>(cell);
    m_TreeRefs.SetCount(0);
    m_TreeRefCells = false;
}

// Marks the references unresolved. Each entry gets a new cell with ids[i], or an empty id when ids
// is null, which ArchiveTreeRefs then reads into.
void CPlugTree::TakeTreeRefIds(const MwId* ids, u32 count)
{
    FreeTreeRefs();
    m_Flags |= Flag_RefsUnresolved;
    m_TreeRefs.SetCount(count);
    // The entries are nulled before any allocation, so with m_TreeRefCells set, FreeTreeRefs only
    // ever meets cells made here or null.
    for (u32 i = 0; i < count; ++i)
        m_TreeRefs[i] = nullptr;
    m_TreeRefCells = true;
    for (u32 i = 0; i < count; ++i)
        m_TreeRefs[i] = new MwId(ids ? ids[i] : MwId());
}

CPlugTree* CPlugTree::GetTreeRef(u32 index) const
{
    // Null while the entries are still id cells, or when out of range.
    if (index >= m_TreeRefs.GetCount() || m_TreeRefCells)
        return nullptr;
    return static_cast<CPlugTree*>(m_TreeRefs[index]);
}

// Works in both states: while unresolved it reads the cell, and once resolved it reads the id of
// the node referred to.
MwId CPlugTree::GetTreeRefId(u32 index) const
{
    if (index >= m_TreeRefs.GetCount())
        return MwId();
    if (m_TreeRefCells)
        return *static_cast<const MwId*>(m_TreeRefs[index]);
    return static_cast<const CPlugTree*>(m_TreeRefs[index])->m_Id;
}

// Needs a solid. Each cell is looked up by model id when the node is model-linked, otherwise by
// id, and an id not found makes the entry point to this node, so no resolved entry is null. The
// solid is then told it has references, and every child is handled the same way.
void CPlugTree::ResolveTreeRefs()
{
    // The cells decide what the entries are; the flag is only kept in step.
    if ((m_TreeRefCells || HasFlag(Flag_RefsUnresolved)) && m_TreeRefs.GetCount() && m_Solid)
    {
        // The loop also tests m_TreeRefCells, so when only the flag is set, no entry is taken for
        // a cell.
        for (u32 i = 0; m_TreeRefCells && i < m_TreeRefs.GetCount(); ++i)
        {
            MwId* cell = static_cast<MwId*>(m_TreeRefs[i]);
            CPlugTree* found = m_Model ? m_Solid->FindTreeByModelId(*cell) : m_Solid->FindTreeById(*cell);
            delete cell;
            m_TreeRefs[i] = found ? found : this;
        }
        m_TreeRefCells = false;
        SetFlag(Flag_RefsUnresolved, false);
    }
    if (m_TreeRefs.GetCount() && m_Solid)
        m_Solid->SetHasTreeRefs(true);
    for (CPlugTree* child : m_Childs)
        child->ResolveTreeRefs();
}

// ---------------------------------------------------------------- overridable defaults

CPlugTree* CPlugTree::GetRenderSubTree()
{
    // The base node has no render sub-tree.
    return nullptr;
}

void CPlugTree::UpdateForView(const GmFrustum&, const GmBox&, const GmIso4&, const GmIso4&, bool&) {}

// ---------------------------------------------------------------- reflected access

u32 CPlugTree::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Flag members come back as a u32 of 0 or 1.
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case Member_IsVisible:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsVisible));
    case Member_IsCollidable:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsCollidable));
    case Member_IsRooted:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsRooted));
    case Member_IsLightVolume:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsLightVolume));
    case Member_IsLightVolumeVisible:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsLightVolumeVisible));
    case Member_UseLocation:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_UseLocation));
    case Member_DisableShadowGen:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_DisableShadowGen));
    case Member_IsDebugShowBBox:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsDebugShowBBox));
    case Member_IsFixedRatio2D:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsFixedRatio2D));
    case Member_IsPickable:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsPickable));
    case Member_IsPortal:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsPortal));
    case Member_HasModel:
        return MwAnswerValue<u32>(path, out, m_Model ? 1u : 0u);
    case Member_TestBBoxVisibility:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_TestBBoxVisibility));
    case Member_SubVisualIndex:
        return MwAnswerValue<u32>(path, out, GetSubVisualIndex());
    case Member_BoundingBoxCenter:
    case Member_BoundingBoxHalfDiag:
    {
        // A following index picks a component: 0 to 2 give x, y, z, 0xFFFFFFFF gives the length,
        // and anything else is a range error. Example: a center of (3, 4, 0) read with 0xFFFFFFFF
        // gives 5. The answer goes into out's scratch storage; with out null, only the checks run.
        const GmVec3& v = id == Member_BoundingBoxCenter ? m_BBox.m_Center : m_BBox.m_HalfSize;
        path->Pop(nullptr);
        if (path->HasCurrent() && path->GetCurrentKind() == MwPathKind_Index)
        {
            u32 component = 0;
            path->PopIndex(&component);
            const f32 value = component == 0xFFFFFFFFu ? v.GetLength()
                              : component < 3          ? (&v.x)[component]
                                                       : 0.f;
            if (component != 0xFFFFFFFFu && component >= 3)
                return MwParam_NullOrRange;
            if (out)
            {
                *out->Scratch<f32>() = value;
                out->m_Value = out->Scratch<f32>();
            }
            return MwParam_Ok;
        }
        if (out)
        {
            *out->Scratch<GmVec3>() = v;
            out->m_Value = out->Scratch<GmVec3>();
        }
        return MwParam_Ok;
    }
    default:
        return CPlug::VirtualGet(path, out);
    }
}

u32 CPlugTree::VirtualSet(CMwMemberPath* path, const void* value)
{
    // The plain flag cases only record their bit and break to the shared code at the end; the
    // other cases return from inside the switch.
    const u32 id = MwCurrentMemberId(path);
    u32 flag = 0;
    switch (id)
    {
    case Member_IsVisible:
        flag = Flag_IsVisible;
        break;
    case Member_IsCollidable:
        flag = Flag_IsCollidable;
        break;
    case Member_IsLightVolume:
        flag = Flag_IsLightVolume;
        break;
    case Member_IsLightVolumeVisible:
        flag = Flag_IsLightVolumeVisible;
        break;
    case Member_UseLocation:
        flag = Flag_UseLocation;
        break;
    case Member_DisableShadowGen:
        flag = Flag_DisableShadowGen;
        break;
    case Member_IsDebugShowBBox:
        flag = Flag_IsDebugShowBBox;
        break;
    case Member_IsFixedRatio2D:
        flag = Flag_IsFixedRatio2D;
        break;
    case Member_IsPickable:
        flag = Flag_IsPickable;
        break;
    case Member_IsPortal:
        flag = Flag_IsPortal;
        break;
    case Member_TestBBoxVisibility:
        flag = Flag_TestBBoxVisibility;
        break;
    case Member_IsRooted:
    {
        u32 on = 0;
        if (!MwTakeValue(path, value, on))
            return MwParam_NullOrRange;
        SetIsRooted(on != 0);
        return MwParam_Ok;
    }
    case Member_SubVisualIndex:
    {
        u32 index = 0;
        if (!MwTakeValue(path, value, index))
            return MwParam_NullOrRange;
        SetSubVisualIndex(index);
        return MwParam_Ok;
    }
    case Member_Visual:
    {
        // With more path after Visual, the write goes into the visual. For a sprite, the render
        // mode is captured before and compared after, so a mode change can switch the shader
        // class.
        path->Pop(nullptr);
        if (path->HasCurrent())
        {
            if (!m_Visual)
                return MwParam_NullOrRange;
            const CMwMemberInfo* member = path->GetCurrentMember();
            const u32 memberId = member ? member->m_MemberId : 0;
            const bool sprite = m_Visual->IsKindOf(CPlugVisualSprite::ClassId);
            const u32 oldMode = sprite ? static_cast<CPlugVisualSprite*>(m_Visual)->GetRenderMode() : 0;
            const u32 result = m_Visual->ParamSet(path, value);
            if (sprite && memberId == CPlugVisualSprite::Member_RenderMode)
                OnVisualMemberSet(memberId, oldMode);
            return result;
        }
        // A whole value must be a visual or null; null removes the visual and its shader through
        // SetVisual.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CPlugVisual::ClassId))
            return MwParam_NullOrRange;
        SetVisual(static_cast<CPlugVisual*>(nod), nullptr, true);
        return MwParam_Ok;
    }
    case Member_Shader:
    {
        path->Pop(nullptr);
        if (path->HasCurrent())
            return m_Shader ? m_Shader->ParamSet(path, value) : MwParam_NullOrRange;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A legacy shader is converted first. The value is ignored (still Ok) when the node has no
        // shader or the value is not a shader.
        if (m_Shader && nod && nod->IsKindOf(CPlugShaderOld::ClassId))
            SetConvertedShader(*this, *static_cast<CPlugShaderOld*>(nod));
        else if (m_Shader && nod && nod->IsKindOf(CPlugShader::ClassId))
            SetShader(static_cast<CPlugShader*>(nod));
        return MwParam_Ok;
    }
    case Member_Surface:
    case Member_Generator:
    case Member_FuncTree:
    {
        path->Pop(nullptr);
        // These three share one path: a deeper path is forwarded to the held node, and a whole
        // value is checked for the right class. A non-null generator regenerates; null removes the
        // generator and keeps its content.
        CMwNod* held = id == Member_Surface     ? static_cast<CMwNod*>(m_Surface)
                       : id == Member_Generator ? static_cast<CMwNod*>(m_Generator)
                                                : static_cast<CMwNod*>(m_FuncTree);
        if (path->HasCurrent())
            return held ? held->ParamSet(path, value) : MwParam_NullOrRange;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        const u32 wanted = id == Member_Surface     ? CPlugSurface::ClassId
                           : id == Member_Generator ? CPlugTreeGenerator::ClassId
                                                    : CFuncTree::ClassId;
        if (nod && !nod->IsKindOf(wanted))
            return MwParam_NullOrRange;
        if (id == Member_Surface)
            SetSurface(static_cast<CPlugSurface*>(nod));
        else if (id == Member_Generator)
            SetGenerator(static_cast<CPlugTreeGenerator*>(nod), nod != nullptr);
        else
            SetFuncTree(static_cast<CFuncTree*>(nod));
        return MwParam_Ok;
    }
    default:
        return CPlug::VirtualSet(path, value);
    }
    // Reached only from the flag cases: one u32 is taken, and any nonzero value sets the bit.
    u32 on = 0;
    if (!MwTakeValue(path, value, on))
        return MwParam_NullOrRange;
    SetFlag(flag, on != 0);
    return MwParam_Ok;
}

u32 CPlugTree::VirtualSub(CMwMemberPath* path, const void* value)
{
    // Only Childs supports removal here. The child is deleted, and the last child moves into its
    // index.
    if (MwCurrentMemberId(path) != Member_Childs)
        return CPlug::VirtualSub(path, value);
    u32 index = 0;
    if (!MwTakeValue(path, value, index))
        return MwParam_NullOrRange;
    if (index >= GetChildCount())
        return MwParam_NullOrRange;
    DeleteChild(index);
    return MwParam_Ok;
}

void CPlugTree::OnVisualMemberSet(u32, u32 oldRenderMode)
{
    // Only a change to a mode other than quad switches the shader to the apply class.
    const u32 mode = static_cast<CPlugVisualSprite*>(m_Visual)->GetRenderMode();
    if (mode != oldRenderMode && mode != CPlugVisualSprite::ERenderMode_Quad)
        ChangeShaderClass(CPlugShaderApply::ClassId);
}

// ---------------------------------------------------------------- chunks

u32 CPlugTree::GetChunkCount() const
{
    // The node's own chunks are numbered ClassId + 0 up to OwnChunkCount - 1, after the inherited
    // ones.
    return CPlug::GetChunkCount() + OwnChunkCount;
}

u32 CPlugTree::GetChunkId(u32 index) const
{
    // Example: with 2 inherited chunks, index 3 gives ClassId + 1, and an index past the node's
    // own chunks gives MwChunk_End.
    const u32 inherited = CPlug::GetChunkCount();
    if (index < inherited)
        return CPlug::GetChunkId(index);
    index -= inherited;
    return index < OwnChunkCount ? ClassId + index : static_cast<u32>(MwChunk_End);
}

u32 CPlugTree::GetChunkFlags(u32 chunkId) const
{
    switch (chunkId)
    {
    case Chunk_Childs:
    case Chunk_TreeRefs:
    case Chunk_Ids:
    case Chunk_FuncTree:
    case Chunk_Flags:
        return MwChunk_ReadWrite;
    case Chunk_Resources:
        // A model-linked node is not written with resources, since ArchiveChunk skips that chunk
        // when a model is set.
        return m_Model ? MwChunk_Read : MwChunk_ReadWrite;
    case Chunk_OldVisual:
    case Chunk_OldLocationLinks:
    case Chunk_OldLocation:
    case Chunk_OldSurface:
        return MwChunk_Read;
    default:
        // Other own ids are read-only, and ArchiveChunk skips them.
        if (chunkId >= ClassId && chunkId < ClassId + OwnChunkCount)
            return MwChunk_Read;
        return CPlug::GetChunkFlags(chunkId);
    }
}

void CPlugTree::ArchiveFlagsAndLocation(CClassicArchive& ar)
{
    // On read, the flag word just read decides whether a location follows, so the two have to stay
    // in this order.
    GxArchiveRawWord(ar, m_Flags);
    if (HasFlag(Flag_UseLocation))
        ArchiveLocation(ar);
}

void CPlugTree::ArchiveLocation(CClassicArchive& ar)
{
    {
        // Nine rotation floats and then three translation floats. The buffer is filled from the
        // fields in both directions and copied back only when reading.
        f32 floats[12];
        for (u32 i = 0; i < 9; ++i)
            floats[i] = m_Location.m_Rot.m[i];
        floats[9] = m_Location.m_Trans.x;
        floats[10] = m_Location.m_Trans.y;
        floats[11] = m_Location.m_Trans.z;
        ar.ArchiveReal(floats, 12);
        if (!ar.IsWriting())
        {
            for (u32 i = 0; i < 9; ++i)
                m_Location.m_Rot.m[i] = floats[i];
            m_Location.m_Trans.Set(floats[9], floats[10], floats[11]);
        }
    }
}

CPlugTree* CPlugTree::ReadChild(CClassicArchive& ar)
{
    // The tree drops a child that holds it or that is still being read
    // (below) before it counts it, so the reference may name such a node.
    CMwNod* nod = nullptr;
    ar.ArchiveUncountedNodRef(nod);
    const char* refused = nullptr;
    // Each refused case is logged and yields null, so the caller skips that entry.
    CPlugTree* child = nod && nod->IsKindOf(ClassId) ? static_cast<CPlugTree*>(nod) : nullptr;
    if (!nod)
        refused = "Tree: a null child is dropped";
    else if (!child)
        refused = "Tree: a child that is not a tree is dropped";
    else if (child->m_Parent || child->m_Solid)
        refused = "Tree: a child that already has a place is dropped";
    else if (child->Contains(this) || IsBeingRead(child))
        refused = "Tree: a child that holds its parent is dropped";
    if (refused)
    {
        LogTreeLine(refused);
        return nullptr;
    }
    // The tree owns its children outright (uncounted, deleted with it).
    CSystemNodArchive::KeepReadNod(ar, child);
    return child;
}

CPlugTree* CPlugTree::ReadOwnedNode(CClassicArchive& ar)
{
    // Pushes this node so that a child read here which is this node or an ancestor being read is
    // refused.
    SReadingTreeGuard guard(this);
    return ReadChild(ar);
}

void CPlugTree::ArchiveChilds(CClassicArchive& ar)
{
    u32 version = ChildsChunkVersion;
    ar.ArchiveNat32(&version);
    if (ar.IsWriting())
    {
        // A model-linked node writes only its rooted children, and the count matches what the loop
        // writes.
        u32 count = m_Model ? CountRootedChilds() : m_Childs.GetCount();
        ar.ArchiveNat32(&count);
        for (CPlugTree* child : m_Childs)
        {
            if (m_Model && !child->HasFlag(Flag_IsRooted))
                continue;
            CMwNod* nod = child;
            ar.ArchiveNodRef(nod);
        }
        return;
    }
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // The count is checked against the bytes left, at NodRefBytes per entry, before the loop runs.
    PlugCheckCount(ar, count, NodRefBytes);
    SReadingTreeGuard guard(this);
    for (u32 i = 0; i < count; ++i)
    {
        // Refused children are skipped, so m_Childs may end up shorter than the count read.
        if (CPlugTree* child = ReadChild(ar))
        {
            m_Childs.Add(child);
            child->m_Parent = this;
        }
    }
}

void CPlugTree::ArchiveTreeRefs(CClassicArchive& ar)
{
    // Written from the ids in either state. On read, the ids go into new cells that stay
    // unresolved until ResolveTreeRefs runs.
    u32 count = m_TreeRefs.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (u32 i = 0; i < count; ++i)
        {
            MwId id = GetTreeRefId(i);
            id.Archive(ar);
        }
        return;
    }
    PlugCheckCount(ar, count, MwIdBytes);
    TakeTreeRefIds(nullptr, count);
    for (u32 i = 0; i < count; ++i)
        static_cast<MwId*>(m_TreeRefs[i])->Archive(ar);
}

u32 CPlugTree::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    const bool reading = !ar.IsWriting();
    switch (chunkId)
    {
    case Chunk_Childs:
        ArchiveChilds(ar);
        return 0;
    case Chunk_TreeRefs:
        ArchiveTreeRefs(ar);
        return 0;
    case Chunk_Ids:
    {
        m_Id.Archive(ar);
        // The model node id is in the stream only when a model is set.
        PlugArchiveRef(ar, m_Model, CPlugSolid::ClassId);
        if (m_Model)
            m_ModelNodeId.Archive(ar);
        // A model still being read holds this node (its tree is read inside
        // it): held back counted, the two would keep each other alive.
        if (m_Model && CSystemNodArchive::IsNodBeingRead(ar, m_Model.Get()))
        {
            LogTreeLine("Tree: a model that holds the tree is dropped");
            m_Model.Reset();
            m_ModelNodeId = MwId();
        }
        return 0;
    }
    case Chunk_ResourcesOld:
    case Chunk_Resources:
    {
        // A model-linked node takes its resources from its model.
        if (m_Model)
            return 0;
        // The fields are copied into local counted references so that one set of calls serves both
        // directions; on read, the setters apply the results.
        CMwNodRef<CPlugVisual> visual = m_Visual;
        CMwNodRef<CPlugShader> shader = m_Shader;
        CMwNodRef<CPlugSurface> surface = m_Surface;
        CMwNodRef<CPlugTreeGenerator> generator = m_Generator;
        PlugArchiveRef(ar, visual, CPlugVisual::ClassId);
        PlugArchiveRef(ar, shader, CPlugShader::ClassId);
        PlugArchiveRef(ar, surface, CPlugSurface::ClassId);
        if (chunkId == Chunk_Resources)
        {
            // With the R flag set, the generator is written as null.
            if (!reading && ar.IsRFlagSet())
                generator.Reset();
            PlugArchiveRef(ar, generator, CPlugTreeGenerator::ClassId);
        }
        if (reading)
        {
            // SetVisual has to come first: it gives the node the shader that SetShader then
            // replaces, because SetShader does nothing without one. The generator is set without
            // regenerating.
            SetVisual(visual.Get(), nullptr, true);
            SetShader(shader.Get());
            SetSurface(surface.Get());
            if (chunkId == Chunk_Resources)
                SetGenerator(generator.Get(), false);
        }
        return 0;
    }
    case Chunk_FlagsOld:
    case Chunk_Flags:
        ArchiveFlagsAndLocation(ar);
        if (reading)
        {
            // Reading marks the references unresolved and turns on the box test; the old chunk
            // always roots the node, and the new one roots it only with the R flag set.
            if (chunkId == Chunk_FlagsOld)
                m_Flags |= Flag_RefsUnresolved | Flag_TestBBoxVisibility | Flag_IsRooted;
            else
            {
                m_Flags |= Flag_RefsUnresolved | Flag_TestBBoxVisibility;
                if (ar.IsRFlagSet())
                    m_Flags |= Flag_IsRooted;
            }
        }
        return 0;
    case Chunk_FuncTree:
    {
        CMwNodRef<CFuncTree> func = m_FuncTree;
        PlugArchiveRef(ar, func, CFuncTree::ClassId);
        if (reading)
            SetFuncTree(func.Get());
        return 0;
    }
    case Chunk_OldVisual:
    {
        CMwNodRef<CPlugVisual> visual;
        PlugArchiveRef(ar, visual, CPlugVisual::ClassId);
        SetVisual(visual.Get(), nullptr, true);
        // The legacy shader body is in the stream only when SetVisual left a shader, which needs a
        // non-null visual; the read body stays held in m_LegacyShaderBody.
        if (m_Shader)
        {
            // A whole legacy shader body follows in place: read, then converted.
            CMwNodRef<CPlugShaderOld> old = new CPlugShaderOld;
            old->Archive(ar);
            SetConvertedShader(*this, *old);
            m_LegacyShaderBody = old.Get();
        }
        return 0;
    }
    case Chunk_OldLocationLinks:
    case Chunk_OldLocation:
    {
        u32 use = 0;
        // A bool tells whether a location follows; the links chunk then carries two references
        // that are read and dropped.
        ar.ArchiveBool(&use);
        if (use)
            ArchiveLocation(ar);
        if (chunkId == Chunk_OldLocationLinks)
        {
            // The parent and the solid are set by those who own the node:
            // the two links (uncounted) are read and dropped.
            CSystemNodArchive::ArchiveDroppedNodRef(ar, true);
            CSystemNodArchive::ArchiveDroppedNodRef(ar, true);
        }
        SetFlag(Flag_UseLocation, use != 0);
        return 0;
    }
    case Chunk_OldSurface:
    {
        CMwNodRef<CPlugSurface> surface;
        PlugArchiveRef(ar, surface, CPlugSurface::ClassId);
        SetSurface(surface.Get());
        return 0;
    }
    default:
        // The node's other own chunks are accepted and skipped.
        if (chunkId >= ClassId && chunkId < ClassId + OwnChunkCount)
            return 0;
        return CPlug::ArchiveChunk(ar, chunkId);
    }
}

void CPlugTree::OnLoaded()
{
    CPlug::OnLoaded();
    // The loaded location counts as changed, and the sub-visual index is clamped against the
    // visual that was read; a model-linked node then takes its content from its model.
    m_Flags |= Flag_LocationChanged;
    ClampSubVisualIndex();
    if (m_Model)
        RefreshFromModel();
}
