// Copying, instancing and cloning trees, their resources made private, and
// transforms pushed into subtrees.
#include "plug/func/FuncTree.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurface.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeCrystal.h"
#include "plug/tree/PlugTreeDuplicate.h"
#include "plug/tree/PlugTreeGenerator.h"
#include "plug/visual/PlugVisual.h"
#include "system/SystemNodArchive.h"

namespace
{

// Adapts CopyNode to the CopyFunction that CloneWith takes; CopyTree uses it.
CPlugTree* CopyNodeOf(const CPlugTree* source)
{
    return source->CopyNode();
}

// Adapts CopyOrInstantiateNode for CloneWith; Clone uses it.
CPlugTree* CopyOrInstantiateNodeOf(const CPlugTree* source)
{
    return source->CopyOrInstantiateNode();
}
} // namespace

// Acts only when nod is a CPlugTree or a subclass, and always copies the location. A null node or
// a node of another class leaves this node unchanged.
void CPlugTree::CopyFrom(const CMwNod* nod)
{
    if (nod && nod->IsKindOf(ClassId))
        CopyFrom(static_cast<const CPlugTree*>(nod), true);
}

// Takes the source's content onto this node. Generated content comes through the source's
// generator; otherwise the node gets the same visual, shader and surface pointers. The func tree,
// five behaviour flags and, with withLocation, the placement follow. The id and model link are not
// touched here.
void CPlugTree::CopyFrom(const CPlugTree* source, bool withLocation)
{
    if (!source)
        return;
    // A source with no tree refs leaves this node's own refs as they are.
    if (source->m_TreeRefs.GetCount())
    {
        const u32 count = source->m_TreeRefs.GetCount();
        CFastBuffer<MwId> ids;
        for (u32 i = 0; i < count; ++i)
            ids.Add(source->GetTreeRefId(i));
        TakeTreeRefIds(ids.GetData(), count);
    }
    // This node's own generator removes its content first, so that content is not kept next to
    // what comes from the source.
    if (m_Generator)
        m_Generator->Ungenerate(this);
    // The source's generator fills this node and gives it that generator. CopyGenerated takes a
    // non-const source, hence the cast.
    if (source->m_Generator)
        source->m_Generator->CopyGenerated(const_cast<CPlugTree*>(source), this);
    else
    {
        // The resources are shared, not duplicated; MakeResourcesUnique gives a node private
        // copies.
        SetVisual(source->m_Visual, source->m_Shader, true);
        SetSurface(source->m_Surface);
        SetGenerator(nullptr, true);
    }
    SetFuncTree(source->m_FuncTree);
    constexpr u32 copied =
        Flag_UserFlagA | Flag_UserFlagB | Flag_IsPortal | Flag_DisableShadowGen | Flag_IsRooted;
    // Only the five bits in copied take the source's value; every other bit keeps this node's.
    m_Flags = (m_Flags & ~copied) | (source->m_Flags & copied);
    if (withLocation)
    {
        constexpr u32 placed = Flag_UseLocation | Flag_IsVisible | Flag_IsCollidable | Flag_IsPickable;
        // LocationChanged is set even when the copied location equals the old one.
        m_Flags = (m_Flags & ~placed) | (source->m_Flags & placed) | Flag_LocationChanged;
        m_Location = source->m_Location;
    }
    UpdateBBox(true);
}

// Makes an empty node to copy into. Subclasses get a node of their own class. CPlugTree and
// CPlugTreeCrystal nodes get a plain CPlugTree. A plain CPlugTree is also used when the factory
// gives null or a non-tree, which is deleted here.
CPlugTree* CPlugTree::NewNodeOfCopyClass() const
{
    if (GetClassId() != ClassId && GetClassId() != CPlugTreeCrystal::ClassId)
    {
        CMwNod* nod = NewNodFromClassId(GetClassId());
        if (nod && nod->IsKindOf(ClassId))
            return static_cast<CPlugTree*>(nod);
        delete nod;
    }
    return new CPlugTree;
}

CPlugTree* CPlugTree::CopyNode() const
{
    CPlugTree* node = NewNodeOfCopyClass();
    node->CopyFrom(this, true);
    // The id and rooted flag are set after CopyFrom. The flag comes from IsRootedNode, not from
    // the bit CopyFrom took over.
    node->m_Id = m_Id;
    node->SetFlag(Flag_IsRooted, IsRootedNode());
    return node;
}

// Null without a model, when the model has no tree, or when no node there has m_ModelNodeId.
CPlugTree* CPlugTree::FindModelNode() const
{
    CPlugTree* root = m_Model ? m_Model->GetTree() : nullptr;
    return root ? root->FindById(m_ModelNodeId) : nullptr;
}

CPlugTree* CPlugTree::CopyOrInstantiateNode() const
{
    const CPlugTree* modelNode = FindModelNode();
    CPlugTree* node = nullptr;
    // When the model still holds the counterpart, the copy is rebuilt from that counterpart and
    // stays linked to the model.
    if (modelNode)
        node = modelNode->Instantiate();
    else
    {
        // Without a model, or with a model that lacks the node: a plain copy.
        node = NewNodeOfCopyClass();
        node->CopyFrom(this, true);
    }
    node->m_Id = m_Id;
    node->SetFlag(Flag_IsRooted, IsRootedNode());
    return node;
}

// The new node's model is this node's m_Solid, and its model node id is this node's id, which
// FindModelNode later looks up. An unparented node whose id is not a name gives an empty model
// node id. The new node's own id is left for the caller to set.
CPlugTree* CPlugTree::Instantiate() const
{
    CPlugTree* node = NewNodeOfCopyClass();
    node->m_Model = m_Solid;
    node->m_ModelNodeId = m_Parent || m_Id.GetKind() == MwId::KindName ? m_Id : MwId();
    node->CopyFrom(this, true);
    return node;
}

// Copies this node with copy, then recurses into the children with Flag_IsRooted, keeping their
// order; other children are skipped.
CPlugTree* CPlugTree::CloneWith(CopyFunction copy)
{
    CPlugTree* result = copy(this);
    for (u32 i = 0; i < m_Childs.GetCount(); ++i)
    {
        CPlugTree* child = m_Childs[i];
        if (child->HasFlag(Flag_IsRooted))
            result->AddChild(child->CloneWith(copy));
    }
    return result;
}

CPlugTree* CPlugTree::CopyTree()
{
    // Plain copies throughout, with no generation afterwards.
    return CloneWith(&CopyNodeOf);
}

CPlugTree* CPlugTree::Clone()
{
    // Generation and the box update run once, on the root, after the whole tree is built.
    CPlugTree* result = CloneWith(&CopyOrInstantiateNodeOf);
    result->Generate(false);
    result->UpdateBBox(true);
    return result;
}

// Copies the model node's content without its location, so this node keeps its placement, then
// generates again. Does nothing when the model node can't be found.
void CPlugTree::RefreshFromModel()
{
    const CPlugTree* modelNode = FindModelNode();
    if (!modelNode)
        return;
    CopyFrom(modelNode, false);
    Generate(false);
}

void CPlugTree::RefreshFromModelRecursive()
{
    // Only nodes with a model refresh, but every non-null child is visited either way.
    if (m_Model)
        RefreshFromModel();
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = GetChild(i))
            child->RefreshFromModelRecursive();
}

// Without force, a node with no model is left alone and false is returned. Otherwise the model
// link is dropped first, even if every duplication then fails. A node with a generator duplicates
// only that generator. A node without one duplicates its visual, shader and surface. Both
// duplicate the func tree, and any failed duplicate stays shared.
bool CPlugTree::MakeResourcesUnique(bool force)
{
    if (!m_Model && !force)
        return false;
    m_Model.Reset();
    if (m_Generator)
    {
        CMwNodRef<CPlugTreeGenerator> generator = DuplicateTreeResource(m_Generator);
        if (generator)
            SetGenerator(generator.Get(), true);
    }
    else
    {
        if (m_Visual)
        {
            CMwNodRef<CPlugVisual> visual = DuplicateTreeResource(m_Visual);
            CMwNodRef<CPlugShader> shader = DuplicateTreeResource(m_Shader);
            // A new shader is used only with a new visual; if the shader copy fails, the old
            // shader is kept.
            if (visual)
                SetVisual(visual.Get(), shader ? shader.Get() : m_Shader, true);
        }
        if (m_Surface)
        {
            CMwNodRef<CPlugSurface> surface = DuplicateTreeResource(m_Surface);
            if (surface)
                SetSurface(surface.Get());
        }
    }
    if (m_FuncTree)
    {
        CMwNodRef<CFuncTree> func = DuplicateTreeResource(m_FuncTree);
        if (func)
            SetFuncTree(func.Get());
    }
    return UpdateBBox(true);
}

void CPlugTree::MakeResourcesUniqueRecursive(bool force)
{
    MakeResourcesUnique(force);
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = GetChild(i))
            child->MakeResourcesUniqueRecursive(force);
}

// Moves this node's location translation by m and rotates its geometry and subtree, leaving the
// location's rotation as it was. Example: with location translation (1, 0, 0) and m a pure
// translation by (0, 2, 0), the location moves to (1, 2, 0). The rotation part is then the
// identity, so the visual, surface and children get the identity.
void CPlugTree::BakeTransform(const GmIso4& m)
{
    m_Flags |= Flag_LocationChanged;
    // A node without a location gets the identity first, so there is a translation to move.
    if (!UsesLocation())
    {
        m_Location = GmIso4Identity;
        SetUseLocation(true);
    }
    GmIso4 rotation = m;
    // Only the rotation goes on to the geometry and children, so each child's translation is
    // rotated but not shifted.
    rotation.m_Trans.Set(0.f, 0.f, 0.f);
    GmVec3 moved;
    moved.SetTransformed(m_Location.m_Trans, m);
    m_Location.m_Trans = moved;
    // The rotation seen from the node's own frame: Rl⁻¹ · R · Rl.
    GmIso4 own = m_Location;
    own.m_Trans.Set(0.f, 0.f, 0.f);
    GmIso4 ownInverse;
    ownInverse.SetInverse(own);
    GmIso4 local;
    local.SetProduct(own, rotation);
    local.SetProduct(local, ownInverse);
    if (m_Visual)
        m_Visual->Transform(local);
    if (m_Surface)
        m_Surface->Transform(local);
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = GetChild(i))
            child->BakeTransform(local);
}

void CPlugTree::AddShaderOverrideRecursive(CPlugShader* shader)
{
    // Each node the walk yields gets the override; the walk ends when the counter is -1.
    s32 counter = WalkAllBegin();
    while (counter != -1)
        WalkAllNext(counter)->AddShaderOverride(shader);
}

void CPlugTree::RemoveShaderOverrideRecursive(CPlugShader* shader)
{
    s32 counter = WalkAllBegin();
    while (counter != -1)
        WalkAllNext(counter)->RemoveShaderOverride(shader);
}

void CPlugTree::SetGenericColorRecursive(f32 r, f32 g, f32 b)
{
    const f32 rgb[3] = {r, g, b};
    s32 counter = WalkAllBegin();
    while (counter != -1)
    {
        CPlugShader* shader = WalkAllNext(counter)->GetShader();
        // Only generic shaders take the highlight; other shaders and nodes without one are
        // skipped.
        if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
            static_cast<CPlugShaderGeneric*>(shader)->SetHighlight(rgb);
    }
}

void CPlugTree::SetSurfaceMaterialRecursive(u32 material, u32 flags)
{
    if (m_Surface)
        m_Surface->SetMaterial(material, flags);
    const u32 count = GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (CPlugTree* child = GetChild(i))
            child->SetSurfaceMaterialRecursive(material, flags);
}
