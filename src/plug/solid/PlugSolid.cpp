/*
 * Implements the solid. It holds a root CPlugTree, or mirrors a model solid by cloning that
 * model's tree as instance nodes; it keeps the ids of rooted nodes unique, archives tree, model
 * and mass chunks, and exposes the mass fields and tree/model paths as reflected members. Each
 * tree change goes through SetTree, ReleaseTree, DetachTree or StoreTreeFromFile, which keep
 * m_MassProperties.m_Tree equal to m_Tree and set or clear each node's owning solid. A tree read
 * from a file is stored first and attached later, in OnLoaded or when another solid takes this one
 * as its model; m_TreeFromFile marks that pending state.
 */
#include "plug/solid/PlugSolid.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/func/FuncTree.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSurface.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeGenerator.h"
#include "plug/visual/PlugVisual.h"
#include "plug/visual/PlugVisualBox.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <unordered_set>
#include <utility>
#include <vector>

MW_REGISTER_CLASS(CPlugSolid, CPlug)

namespace
{
// Members without a field are both read and written through VirtualGet and VirtualSet.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Read through the field; writes go through VirtualSet.
constexpr u32 ByField = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// The resources every node of a tree holds, counted while they are looked at.
void CollectTreeResources(const CPlugTree* node, std::vector<CMwNodRef<CMwNod>>& out)
{
    if (!node)
        return;
    // Five kinds of resource per node; a resource shared by several nodes appears once per node.
    for (CMwNod* nod : {static_cast<CMwNod*>(node->GetVisual()), static_cast<CMwNod*>(node->GetShader()),
                        static_cast<CMwNod*>(node->GetSurface()), static_cast<CMwNod*>(node->GetGenerator()),
                        static_cast<CMwNod*>(node->GetFuncTree())})
        if (nod)
            out.emplace_back(nod);
    for (u32 i = 0; i < node->GetChildCount(); ++i)
        CollectTreeResources(node->GetChild(i), out);
}
} // namespace

// Mass, frictions and MaxDistPerStep live in m_MassProperties and have no field here; Tree and
// Model writes are routed to VirtualSet, while UseModel is a plain field.
struct CPlugSolid::SMwMembers
{
    using C = CPlugSolid;
    static inline CMwMemberInfo Mass =
        MwMemberValue(EMwType_Real, Member_Mass, "Mass", MW_NO_FIELD, "Mass", Computed);
    static inline CMwMemberInfo LinearFluidFriction =
        MwMemberValue(EMwType_Real, Member_LinearFluidFriction, "LinearFluidFriction", MW_NO_FIELD,
                      "Linear Fluid Friction", Computed);
    static inline CMwMemberInfo AngularFluidFriction =
        MwMemberValue(EMwType_Real, Member_AngularFluidFriction, "AngularFluidFriction", MW_NO_FIELD,
                      "Angular Fluid Friction", Computed);
    static inline CMwMemberInfoClass Tree =
        MwMemberClass(Member_Tree, "Tree", MW_FIELD(C, m_Tree), "Tree", ByField, MwToolFlags_Default,
                      &CPlugTree::s_MwClassInfo);
    static inline CMwMemberInfoClass Model =
        MwMemberClass(Member_Model, "Model", MW_FIELD(C, m_Model), "Model", ByField, MwToolFlags_Default,
                      &CPlugSolid::s_MwClassInfo);
    static inline CMwMemberInfo UseModel =
        MwMemberValue(EMwType_Bool, Member_UseModel, "UseModel", MW_FIELD(C, m_UseModel), "Use Model",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo MaxDistPerStep = MwMemberValue(
        EMwType_Real, Member_MaxDistPerStep, "MaxDistPerStep", MW_NO_FIELD, "MaxDistPerStep", Computed);
    static inline CMwMemberInfo* const Table[] = {
        &Mass, &LinearFluidFriction, &AngularFluidFriction, &Tree, &Model, &UseModel, &MaxDistPerStep};
};
MW_REGISTER_MEMBERS(CPlugSolid, CPlugSolid::SMwMembers::Table)

namespace
{
void LogSolidLine(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

void SetOwningSolid(CPlugTree* node, CPlugSolid* solid)
{
    // An explicit stack replaces recursion; the visiting order does not matter since each node
    // gets the same solid.
    CFastBuffer<CPlugTree*> pending;
    pending.Add(node);
    while (pending.GetCount())
    {
        CPlugTree* current = pending[pending.GetCount() - 1];
        pending.SetCount(pending.GetCount() - 1);
        current->SetSolid(solid);
        const u32 count = current->GetChildCount();
        for (u32 i = 0; i < count; ++i)
            if (CPlugTree* child = current->GetChild(i))
                pending.Add(child);
    }
}

// Each node of the model's tree re-made as an instance of its model node.
CPlugTree* InstanceNodeOf(const CPlugTree* source)
{
    CPlugTree* node = source->Instantiate();
    // The instance keeps the model node's id, so instance ids start equal to the model's.
    node->SetId(source->GetId());
    return node;
}

// Stores an id on a node of the solid without the node asking the solid to
// make the ids unique again.
void StoreIdQuietly(CPlugTree* node, MwId id)
{
    CPlugSolid* solid = node->GetSolid();
    node->SetSolid(nullptr);
    node->SetId(id);
    node->SetSolid(solid);
}

// An open-addressing table of ids with a counter per entry: linear probing
// from (id modulo size). It grows when full, so every id the walk meets
// finds room.
class CIdTable
{
public:
    struct SEntry
    {
        u32 m_Used;
        u32 m_Id;
        u32 m_Counter;
    };

    // A size of 0 becomes 1 so that the modulo in Find and Insert never divides by zero.
    explicit CIdTable(u32 size)
    {
        m_Entries.SetCount(size ? size : 1);
        Clear(m_Entries);
    }

    SEntry* Find(u32 id)
    {
        const u32 size = m_Entries.GetCount();
        const u32 start = id % size;
        u32 slot = start;
        // Probing stops at an empty slot, or after one full turn of a full table.
        while (m_Entries[slot].m_Used)
        {
            if (m_Entries[slot].m_Id == id)
                return &m_Entries[slot];
            slot = (slot + 1) % size;
            if (slot == start)
                break;
        }
        return nullptr;
    }

    void Insert(u32 id, u32 counter)
    {
        // Growing before inserting into a full table guarantees the probe loop below finds a free
        // slot.
        if (m_Used == m_Entries.GetCount())
            Grow();
        const u32 size = m_Entries.GetCount();
        u32 slot = id % size;
        while (m_Entries[slot].m_Used)
            slot = (slot + 1) % size;
        m_Entries[slot] = {1, id, counter};
        ++m_Used;
    }

private:
    static void Clear(CFastBuffer<SEntry>& entries)
    {
        for (SEntry& entry : entries)
            entry = {0, 0, 0};
    }

    void Grow()
    {
        CFastBuffer<SEntry> old = std::move(m_Entries);
        m_Entries = CFastBuffer<SEntry>();
        // Example: a table of 5 becomes 13. Reinsertion into the larger table cannot trigger
        // another grow.
        m_Entries.SetCount(old.GetCount() * 2 + 3);
        Clear(m_Entries);
        m_Used = 0;
        for (const SEntry& entry : old)
            if (entry.m_Used)
                Insert(entry.m_Id, entry.m_Counter);
    }

    CFastBuffer<SEntry> m_Entries;
    u32 m_Used = 0;
};

// The rooted nodes reached through rooted nodes only.
u32 CountRootedThroughRooted(const CPlugTree* node)
{
    // A non-rooted node cuts off its whole subtree from the count, which only sizes the tables;
    // the tables grow if the walk meets more.
    if (!node->IsRootedNode())
        return 0;
    u32 count = 1;
    const u32 children = node->GetChildCount();
    for (u32 i = 0; i < children; ++i)
        if (const CPlugTree* child = node->GetChild(i))
            count += CountRootedThroughRooted(child);
    return count;
}
} // namespace

CPlugSolid::CPlugSolid()
    : m_HasTreeRefs(0), m_NextId(1), m_Tree(nullptr), m_Model(nullptr), m_UseModel(1), m_TreeFromFile(false)
{
}

CPlugSolid::~CPlugSolid()
{
    // The tree goes first, then the model reference.
    ReleaseTree();
    MwStoreRef(m_Model, nullptr);
}

void CPlugSolid::AddSearchFolder(CSystemEngine& engine)
{
    engine.AddSearchFolder(ClassId, SearchFolder);
}

// ---------------------------------------------------------------- model

CPlugSolid* CPlugSolid::Instantiate()
{
    CPlugSolid* solid = new CPlugSolid;
    // SetModel clones the model's tree into the new solid, since the new solid starts with
    // m_UseModel set.
    solid->SetModel(this);
    return solid;
}

bool CPlugSolid::IsInModelChainOf(const CPlugSolid* model) const
{
    // The walk starts at the model itself, so model == this also counts as in the chain; a null
    // model gives false.
    for (const CPlugSolid* solid = model; solid; solid = solid->m_Model)
        if (solid == this)
            return true;
    return false;
}

void CPlugSolid::SetModel(CPlugSolid* model)
{
    if (IsInModelChainOf(model))
    {
        LogSolidLine("Solid: a model that leads back to the solid is refused");
        return;
    }
    // The model is stored even when m_UseModel is off; in that case the tree is left as it is.
    MwStoreRef(m_Model, model);
    if (!model || !m_UseModel)
        return;
    // A model read from the same file may not be attached yet: its nodes
    // must know their solid before they are instanced.
    if (model->m_TreeFromFile)
    {
        model->m_TreeFromFile = false;
        model->AttachTree(model->m_Tree);
    }
    // The id counter and the mass record are taken from the model before SetTree. CopyFrom leaves
    // m_Tree alone, and SetTree then points it at the copy.
    m_HasTreeRefs = model->m_HasTreeRefs;
    m_NextId = model->m_NextId;
    m_MassProperties.CopyFrom(model->m_MassProperties);
    CPlugTree* copy = model->m_Tree ? model->m_Tree->CloneWith(&InstanceNodeOf) : nullptr;
    if (copy)
        copy->UpdateBBox(true);
    // SetTree releases the old tree and attaches the copy. Because the model's m_NextId came
    // along, copied numeric ids below it survive the uniqueness pass.
    SetTree(copy);
}

void CPlugSolid::SetUseModel(bool use)
{
    const u32 value = use ? 1u : 0u;
    // Setting the current value again does nothing.
    if (value == m_UseModel)
        return;
    m_UseModel = value;
    // Switching on re-clones from the model; switching off makes the tree take its own copies of
    // its resources.
    if (use)
        SetModel(m_Model);
    else if (m_Tree)
        m_Tree->MakeResourcesUniqueRecursive(true);
}

void CPlugSolid::DetachModel()
{
    if (m_Tree)
    {
        // Copies the resources, regenerates and recomputes boxes before the model reference is
        // dropped.
        m_Tree->MakeResourcesUniqueRecursive(true);
        m_Tree->Generate(false);
        m_Tree->UpdateBBox(true);
    }
    MwStoreRef(m_Model, nullptr);
}

void CPlugSolid::RebuildFromModelPrivately()
{
    // Ends with m_UseModel off and a tree cloned from the model that holds its own copies of the
    // resources. SetModel is called explicitly because switching on does nothing when the flag was
    // already set.
    SetUseModel(true);
    SetModel(m_Model);
    SetUseModel(false);
}

// ---------------------------------------------------------------- tree

void CPlugSolid::SetTree(CPlugTree* root)
{
    // Without this check, ReleaseTree could destroy the very root being set.
    if (root == m_Tree)
        return;
    ReleaseTree();
    MwStoreRef(m_Tree, root);
    m_MassProperties.m_Tree = root;
    if (!root)
        return;
    // Order: generate, attach (owning solid and unique ids), resolve tree references, then update
    // the boxes.
    root->Generate(false);
    AttachTree(root);
    root->ResolveTreeRefs();
    root->UpdateBBox(true);
}

void CPlugSolid::AddTree(CPlugTree* node)
{
    if (!m_Tree)
        SetTree(new CPlugTree);
    // The root must be exactly a CPlugTree; any other root class is wrapped under a new plain
    // root.
    if (m_Tree->GetClassId() != CPlugTree::ClassId)
    {
        CPlugTree* root = new CPlugTree;
        // DetachTree drops the solid's count on the old root, so AddChild takes it as a fresh
        // node.
        root->AddChild(DetachTree());
        SetTree(root);
    }
    m_Tree->AddChild(node);
    node->UpdateBBox(true);
    m_Tree->UpdateBBox(false);
}

void CPlugSolid::SetVisualAsTree(CPlugVisual* visual)
{
    CPlugTree* root = new CPlugTree;
    root->SetVisual(visual, nullptr, true);
    root->UpdateBBox(true);
    SetTree(root);
}

void CPlugSolid::CreateDefaultBoxTree()
{
    CPlugVisualBox* box = new CPlugVisualBox;
    box->SetHalfSize({1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    CPlugTree* root = new CPlugTree;
    root->SetVisual(box, nullptr, false);
    SetTree(root);
}

CPlugTree* CPlugSolid::DetachTree()
{
    // m_Tree is cleared before the nodes are detached, so the solid no longer refers to them.
    CPlugTree* root = std::exchange(m_Tree, nullptr);
    m_MassProperties.m_Tree = nullptr;
    m_TreeFromFile = false;
    if (!root)
        return nullptr;
    DetachTreeNodes(root);
    // Handed over as a new node is: uncounted, unless others count it too.
    root->SetRefCount(root->GetRefCount() - 1);
    return root;
}

void CPlugSolid::ReleaseTree()
{
    m_TreeFromFile = false;
    m_MassProperties.m_Tree = nullptr;
    // Adopt takes over the solid's own reference without adding one.
    CMwNodRef<CPlugTree> tree = CMwNodRef<CPlugTree>::Adopt(std::exchange(m_Tree, nullptr));
    if (!tree)
        return;
    // More than one reference means other holders still exist besides the solid.
    if (tree->GetRefCount() > 1)
    {
        // Others still hold it: it leaves the solid and lives on.
        DetachTreeNodes(tree.Get());
        return;
    }
    // Held by the solid alone: deleted outright, as a parent deletes its
    // children, so that the nodes watching it (portals, links) are told it
    // is destroyed rather than released.
    CPlugTree* last = tree.Detach();
    // The count is cleared before the delete to match a node held by no one.
    last->SetRefCount(0);
    delete last;
}

CPlugTree* CPlugSolid::FindTreeById(MwId id) const
{
    // An unassigned id returns null without searching the tree.
    if (!m_Tree || id.IsUnassigned())
        return nullptr;
    return m_Tree->FindById(id);
}

CPlugTree* CPlugSolid::FindTreeByModelId(MwId id) const
{
    return m_Tree ? m_Tree->FindByModelId(id) : nullptr;
}

void CPlugSolid::AttachTree(CPlugTree* node)
{
    // Owners are set first: StoreIdQuietly reads and restores each node's solid, so nodes must
    // already belong to this solid.
    SetOwningSolid(node, this);
    MakeRootedIdsUnique();
}

void CPlugSolid::DetachTreeNodes(CPlugTree* node)
{
    SetOwningSolid(node, nullptr);
}

void CPlugSolid::MakeRootedIdsUnique()
{
    if (!m_Tree)
        return;
    // Both tables start at the rooted count plus 3.
    const u32 size = CountRootedThroughRooted(m_Tree) + 3;
    CIdTable numbers(size);
    CIdTable names(size);
    CFastString text;

    CFastBuffer<CPlugTree*> pending;
    pending.Add(m_Tree);
    while (pending.GetCount())
    {
        CPlugTree* node = pending[pending.GetCount() - 1];
        pending.SetCount(pending.GetCount() - 1);
        // Children are pushed in reverse so that child 0 is popped first, giving a pre-order walk
        // in which the first node met with a name keeps it. Children of non-rooted nodes are still
        // visited.
        for (u32 i = node->GetChildCount(); i-- > 0;)
            if (CPlugTree* child = node->GetChild(i))
                pending.Add(child);
        if (!node->IsRootedNode())
            continue;

        const MwId id = node->GetId();
        if (id.IsUnassigned())
        {
            // An unassigned id receives a fresh numeric id.
            const MwId fresh(NewId());
            StoreIdQuietly(node, fresh);
            numbers.Insert(fresh.GetValue(), 0);
        }
        else if (id.IsNumber())
        {
            MwId kept = id;
            // A numeric id survives only when it is below m_NextId and has not been met yet.
            // Example: with m_NextId 10, the first 4 is kept, a second 4 is replaced, and 12 is
            // replaced.
            if (id.GetValue() >= m_NextId || numbers.Find(id.GetValue()))
            {
                kept = MwId(NewId());
                StoreIdQuietly(node, kept);
            }
            numbers.Insert(kept.GetValue(), 0);
        }
        else
        {
            // The first node with a name records it with counter 0, and later nodes with the same
            // name are renamed.
            const CIdTable::SEntry* first = names.Find(id.GetValue());
            if (!first)
            {
                names.Insert(id.GetValue(), 0);
                continue;
            }
            const CFastString name = id.GetName();
            u32 counter = first->m_Counter;
            MwId renamed;
            do
            {
                ++counter;
                // Example: a second "Wheel" becomes "Wheel_ 1" (%2d pads to two places) and a
                // third "Wheel_ 2"; names already taken are skipped by the loop.
                text.Format("%s_%2d", name.GetText(), counter);
                renamed = MwId::CreateFromName(text.GetText());
            } while (names.Find(renamed.GetValue()));
            StoreIdQuietly(node, renamed);
            names.Insert(renamed.GetValue(), 0);
            // The entry is looked up again because Insert may have grown the table, which would
            // leave `first` pointing at freed entries; the stored counter lets the next duplicate
            // start after the last suffix used.
            names.Find(id.GetValue())->m_Counter = counter;
        }
    }
}

// ---------------------------------------------------------------- loading

void CPlugSolid::OnLoaded()
{
    // The base class finishes loading first.
    CPlug::OnLoaded();
    if (!m_Tree)
        return;
    // The flag is cleared here whatever follows, so a second OnLoaded does not attach the tree
    // again.
    const bool fromFile = std::exchange(m_TreeFromFile, false);
    if (fromFile || m_Tree->GetSolid() != this)
        AttachTree(m_Tree);
    // Tree references are resolved only when the file said the tree has any.
    if (m_HasTreeRefs)
        m_Tree->ResolveTreeRefs();
    m_Tree->Generate(false);
    m_Tree->UpdateBBox(true);
}

void CPlugSolid::StoreTreeFromFile(CPlugTree* root)
{
    // A null root, or the current one, changes nothing.
    if (!root || root == m_Tree)
        return;
    if (root->GetParent() || root->GetSolid())
    {
        LogSolidLine("Solid: a tree that already has a place is dropped");
        return;
    }
    if (m_TreeFromFile)
    {
        LogSolidLine("Solid: a second tree in one file is dropped");
        return;
    }
    ReleaseTree();
    MwStoreRef(m_Tree, root);
    m_MassProperties.m_Tree = root;
    // Marks the root as owned while the rest of the file is read.
    root->SetSolid(this);
    // The load counts the tree too until it ends: a failed load lets go of
    // its reference and the tree stays the solid's until the solid goes.
    m_TreeFromFile = true;
}

bool CPlugSolid::ReadModelFlags(CClassicArchive& ar, u32& useModel)
{
    u32 hasModel = 0;
    // Reads useModel, then hasModel, in the order the writer stores them.
    ar.ArchiveBool(&useModel);
    ar.ArchiveBool(&hasModel);
    if (hasModel)
    {
        CMwNodRef<CPlugSolid> model;
        PlugArchiveRef(ar, model, ClassId);
        // A model is applied as soon as it is read; SetModel clones its tree only if m_UseModel is
        // already on.
        SetModel(model.Get());
    }
    return hasModel != 0;
}

CPlugTree* CPlugSolid::ReadTreeRef(CClassicArchive& ar)
{
    CMwNod* tree = nullptr;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, tree, CPlugTree::ClassId);
    return static_cast<CPlugTree*>(tree);
}

void CPlugSolid::ArchiveTreeChunk(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        // With the "R" letter the model is set aside: the full tree is written.
        const bool withModel = m_Model && !ar.IsRFlagSet();
        u32 useModel = m_UseModel;
        u32 hasModel = withModel ? 1u : 0u;
        ar.ArchiveBool(&useModel);
        ar.ArchiveBool(&hasModel);
        if (withModel)
        {
            CMwNod* model = m_Model;
            ar.ArchiveNodRef(model);
            return;
        }
        CMwNod* tree = m_Tree;
        ar.ArchiveNodRef(tree);
        return;
    }
    u32 useModel = 0;
    const bool hasModel = ReadModelFlags(ar, useModel);
    // Without a model the file holds the tree itself; with a model that is not in use, the tree is
    // rebuilt from the model and gets its own resources.
    if (!hasModel)
        StoreTreeFromFile(ReadTreeRef(ar));
    else if (!useModel)
        RebuildFromModelPrivately();
    ApplyReadUseModel(ar, useModel != 0);
}

void CPlugSolid::ApplyReadUseModel(CClassicArchive& ar, bool use)
{
    // Switched off, the tree read from the file takes copies of its resources:
    // the nodes read for it are then held by the load alone and go with it.
    std::vector<CMwNodRef<CMwNod>> before;
    // Resources are gathered only when the read flag switches use of the model off.
    if (!use && m_UseModel)
        CollectTreeResources(m_Tree, before);
    SetUseModel(use);
    if (before.empty())
        return;
    std::vector<CMwNodRef<CMwNod>> after;
    CollectTreeResources(m_Tree, after);
    std::unordered_set<const CMwNod*> kept;
    for (const CMwNodRef<CMwNod>& nod : after)
        kept.insert(nod.Get());
    // Every resource that the switch replaced with a copy is dropped from the read archive.
    for (const CMwNodRef<CMwNod>& nod : before)
        if (!kept.count(nod.Get()))
            CSystemNodArchive::DropReadNod(ar, nod.Get());
}

void CPlugSolid::ArchiveOldTreeChunk(CClassicArchive& ar)
{
    // This chunk is only read, never written.
    if (ar.IsWriting())
        return;
    u32 useModel = 0;
    const bool hasModel = ReadModelFlags(ar, useModel);
    if (hasModel && useModel)
    {
        SetUseModel(true);
        return;
    }
    u32 kind = 0;
    u32 first = 0;
    u32 second = 0;
    ar.ArchiveNat32(&kind);
    ar.ArchiveBool(&first);
    ar.ArchiveBool(&second);
    // Kind 3 is read like kind 1.
    if (kind == 3)
        kind = 1;
    CPlugTree* root = nullptr;
    CPlugTree* alternative = nullptr;
    auto readRoot = [&]()
    {
        // The reference is always read so that the archive stays in step, but it is ignored when
        // the tree is rebuilt from an unused model.
        CPlugTree* tree = ReadTreeRef(ar);
        if (m_Model && !useModel)
            RebuildFromModelPrivately();
        else
            root = tree;
    };
    // Kind 0 holds the root, kind 2 holds an alternative, and kind 1 holds either or both, as its
    // two flags say; the root is preferred when storing.
    if (kind == 0 || (kind == 1 && first))
        readRoot();
    if ((kind == 1 && second) || kind == 2)
        alternative = ReadTreeRef(ar);
    StoreTreeFromFile(root ? root : alternative);
    ApplyReadUseModel(ar, useModel != 0);
}

void CPlugSolid::ArchiveMassChunk(CClassicArchive& ar)
{
    GmMassProperties& mass = m_MassProperties;
    // Both directions use one layout: mass, centre xyz, the nine inverse-inertia entries, the two
    // frictions, then the largest move per step. On write the current values are stored; on read
    // they are overwritten.
    f32 values[16];
    values[0] = mass.m_Mass;
    values[1] = mass.m_CentreOfMass.x;
    values[2] = mass.m_CentreOfMass.y;
    values[3] = mass.m_CentreOfMass.z;
    for (u32 i = 0; i < 9; ++i)
        values[4 + i] = mass.m_InverseInertia.m[i];
    values[13] = mass.m_LinearFluidFriction;
    values[14] = mass.m_AngularFluidFriction;
    values[15] = mass.m_MaxDistPerStep;
    ar.ArchiveReal(values, 16);
    if (ar.IsWriting())
        return;
    mass.m_Mass = values[0];
    mass.m_CentreOfMass.Set(values[1], values[2], values[3]);
    for (u32 i = 0; i < 9; ++i)
        mass.m_InverseInertia.m[i] = values[4 + i];
    mass.m_LinearFluidFriction = values[13];
    mass.m_AngularFluidFriction = values[14];
    mass.m_MaxDistPerStep = values[15];
}

void CPlugSolid::ReadOldMassChunk(CClassicArchive& ar)
{
    // Only values 2 to 14 are used; the frictions and the largest move per step keep their current
    // values.
    f32 values[15] = {};
    ar.ArchiveReal(values, 15);
    if (ar.IsWriting())
        return;
    GmMassProperties& mass = m_MassProperties;
    mass.m_Mass = values[2];
    mass.m_CentreOfMass.Set(values[3], values[4], values[5]);
    for (u32 i = 0; i < 9; ++i)
        mass.m_InverseInertia.m[i] = values[6 + i];
}

u32 CPlugSolid::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_NextId:
        ar.ArchiveNat32(&m_NextId);
        return 0;
    // These chunk ids are accepted without reading or writing anything.
    case ClassId + 0x1:
    case ClassId + 0x2:
    case ClassId + 0x3:
    case ClassId + 0x4:
    case ClassId + 0x5:
    case ClassId + 0x8:
    case ClassId + 0x9:
        return 0;
    case Chunk_OldMass:
        ReadOldMassChunk(ar);
        return 0;
    case Chunk_HasTreeRefs:
        ar.ArchiveBool(&m_HasTreeRefs);
        return 0;
    case Chunk_OldTree:
        ArchiveOldTreeChunk(ar);
        return 0;
    case Chunk_OldSkipped1:
    case Chunk_OldSkipped2:
    {
        // The data is read into scratch arrays and thrown away: 6 or 10 booleans, one real and one
        // integer, plus four reals and two integers in the longer form.
        const bool longer = chunkId == Chunk_OldSkipped2;
        u32 words[10];
        f32 reals[4];
        ar.ArchiveBool(words, longer ? 10 : 6);
        ar.ArchiveReal(reals, 1);
        ar.ArchiveNat32(words, 1);
        if (longer)
        {
            ar.ArchiveReal(reals, 4);
            ar.ArchiveNat32(words, 2);
        }
        return 0;
    }
    case Chunk_Tree:
        ArchiveTreeChunk(ar);
        return 0;
    case Chunk_Mass:
        ArchiveMassChunk(ar);
        return 0;
    default:
        return CPlug::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------- members

u32 CPlugSolid::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const GmMassProperties& mass = m_MassProperties;
    switch (MwCurrentMemberId(path))
    {
    case Member_Mass:
        return MwAnswerValue<f32>(path, out, mass.m_Mass);
    case Member_LinearFluidFriction:
        return MwAnswerValue<f32>(path, out, mass.m_LinearFluidFriction);
    case Member_AngularFluidFriction:
        return MwAnswerValue<f32>(path, out, mass.m_AngularFluidFriction);
    case Member_MaxDistPerStep:
        return MwAnswerValue<f32>(path, out, mass.m_MaxDistPerStep);
    default:
        return CPlug::VirtualGet(path, out);
    }
}

u32 CPlugSolid::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    f32* real = nullptr;
    switch (id)
    {
    case Member_Mass:
        real = &m_MassProperties.m_Mass;
        break;
    case Member_LinearFluidFriction:
        real = &m_MassProperties.m_LinearFluidFriction;
        break;
    case Member_AngularFluidFriction:
        real = &m_MassProperties.m_AngularFluidFriction;
        break;
    case Member_MaxDistPerStep:
        real = &m_MassProperties.m_MaxDistPerStep;
        break;
    case Member_Tree:
        // A path going deeper than Tree is forwarded to the tree; setting the tree itself is
        // refused with a log line, though the call still reports success.
        path->Pop(nullptr);
        if (path->HasCurrent())
            return m_Tree ? m_Tree->ParamSet(path, value) : MwParam_NullOrRange;
        LogLine.Clear();
        LogLine << "Please use EditSolid to edit the solid!";
        LogLine << "\r\n";
        LogFlush();
        return MwParam_Ok;
    case Member_Model:
    {
        path->Pop(nullptr);
        if (path->HasCurrent())
            return m_Model ? m_Model->ParamSet(path, value) : MwParam_NullOrRange;
        // Setting a null model detaches the current one; a non-null value is ignored, and the call
        // still reports success.
        if (!value && m_Model)
            DetachModel();
        return MwParam_Ok;
    }
    default:
        return CPlug::VirtualSet(path, value);
    }
    // The four mass members share this single store into the record.
    return MwTakeValue(path, value, *real) ? MwParam_Ok : MwParam_NullOrRange;
}
