/*
 * A scene mobil whose solid holds a building tree. It shows the tree's unit size and kit list
 * through the reflected members, and it passes pattern and kit operations on to the tree. The
 * constructor acquires the cell tables, makes a solid with a new building tree and puts the item
 * in the build collision group; the destructor releases the tables. Loading reads the building
 * body from either of two chunk ids into the tree. After the load, the tree is generated if
 * nothing generated came with it. When the solid holds another kind of tree, most accesses answer
 * null/range or do nothing.
 */
#include "scene/toys/SceneMobilBuilding.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParam.h"
#include "hms/HmsItem.h"
#include "modeling/CrystalCellTables.h"
#include "plug/generator/PlugBuildingKit.h"
#include "plug/tree/PlugTreeBuilding.h"

MW_REGISTER_CLASS(CSceneMobilBuilding, CSceneMobil)

static_assert(sizeof(CMwNodRef<CPlugBuildingKit>) == sizeof(CMwNod*),
              "Kits is reflected as a buffer of nodes");

// None of the three members has a field. Reads and writes go through VirtualGet and VirtualSet.
// Kits also routes add and sub through VirtualAdd and VirtualSub, and its elements are
// CPlugBuildingKit nodes.
struct CSceneMobilBuilding::SMwMembers
{
    static constexpr u32 Computed =
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static inline CMwMemberInfo UnitWidth =
        MwMemberValue(EMwType_Integer, Member_UnitWidth, "UnitWidth", MW_NO_FIELD, "Unit Width", Computed);
    static inline CMwMemberInfo UnitHeight =
        MwMemberValue(EMwType_Integer, Member_UnitHeight, "UnitHeight", MW_NO_FIELD, "Unit Height", Computed);
    static inline CMwMemberInfoContainer Kits = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Kits, "Kits", MW_NO_FIELD, "Building kits",
        Computed | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read | MwAccess_Write, "Kit", &CPlugBuildingKit::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&UnitWidth, &UnitHeight, &Kits};
};
MW_REGISTER_MEMBERS(CSceneMobilBuilding, CSceneMobilBuilding::SMwMembers::Table)

namespace
{
// The value is taken as a node pointer. The result is null for a null value or for a node that is
// not a kit.
CPlugBuildingKit* AsBuildingKit(const void* value)
{
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    return nod && nod->IsKindOf(CPlugBuildingKit::ClassId) ? static_cast<CPlugBuildingKit*>(nod) : nullptr;
}
} // namespace

// OnLoaded puts the item in the build collision group again after a load.
CSceneMobilBuilding::CSceneMobilBuilding()
{
    AcquireCellTables();
    CreateSolid();
    SetTree(new CPlugTreeBuilding);
    GetItem()->SetCollisionGroup(EHmsCollisionGroup_Build);
}

CSceneMobilBuilding::~CSceneMobilBuilding()
{
    ReleaseCellTables();
}

// Null when the solid has no tree or when its tree is of another class.
CPlugTreeBuilding* CSceneMobilBuilding::GetBuildingTree() const
{
    CPlugTree* tree = GetTree();
    return tree && tree->IsKindOf(CPlugTreeBuilding::ClassId) ? static_cast<CPlugTreeBuilding*>(tree)
                                                              : nullptr;
}

// ---------------------------------------------------------------------------
// Chunks

u32 CSceneMobilBuilding::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Both chunk ids carry the same body. Any other id goes to the mobil.
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CSceneMobil::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
        return 0; // read only: the building is written with the item's solid
    ReadBuildingBody(ar);
    // The newer chunk stores one bool after the body. It is read so the archive moves past it,
    // then discarded.
    if (chunkId == ClassId + 1)
    {
        u32 dropped = 0;
        ar.ReadBool(&dropped);
    }
    return 0;
}

void CSceneMobilBuilding::ReadBuildingBody(CClassicArchive& ar)
{
    // The body has to be read even when it cannot be used. So a building tree held by scratch,
    // only for this call, takes it in that case.
    CPlugTreeBuilding* tree = GetBuildingTree();
    CMwNodRef<CPlugTreeBuilding> scratch;
    if (!tree)
    {
        // Another tree came with the file's solid: the body is read and dropped.
        LogLine.Clear();
        LogLine.AppendFormat("SceneMobilBuilding: the solid holds no building tree, its building body is "
                             "dropped\r\n");
        LogFlush();
        scratch = new CPlugTreeBuilding;
        tree = scratch.Get();
    }
    // The kits come first and the building second, which is the order they have in the file.
    tree->ArchiveKits(ar);
    tree->ReadBuilding(ar);
}

void CSceneMobilBuilding::OnLoaded()
{
    CSceneMobil::OnLoaded();
    if (CPlugTree* tree = GetTree())
    {
        // The tree is generated when it has no child or when its first child is empty. The motion
        // solid is then rebuilt from the result.
        CPlugTree* first = tree->GetChildCount() ? tree->GetChild(0) : nullptr;
        if (!first || first->GetChildCount() == 0)
        {
            tree->Generate(true);
            CreateOrRefreshMotionSolid();
        }
    }
    GetItem()->SetCollisionGroup(EHmsCollisionGroup_Build);
}

// ---------------------------------------------------------------------------
// Members

CPlugBuildingKit* CSceneMobilBuilding::PopKitElement(CMwMemberPath* path) const
{
    // The next index in the path picks the kit. The result is null when there is no building tree
    // or no index.
    CPlugTreeBuilding* tree = GetBuildingTree();
    u32 index = 0;
    if (!tree || path->PopIndex(&index) != MwParam_Ok)
        return nullptr;
    return tree->GetKit(index);
}

u32 CSceneMobilBuilding::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_UnitWidth && id != Member_UnitHeight && id != Member_Kits)
        return CSceneMobil::VirtualGet(path, out);
    CPlugTreeBuilding* tree = GetBuildingTree();
    if (!tree)
        return MwParam_NullOrRange;
    // The container member takes the rest of the path and reads straight from the tree's list. The
    // const_cast exists only because Get takes a mutable buffer.
    if (id == Member_Kits)
    {
        const CMwMemberInfo* member = path->GetCurrentMember();
        path->Pop(nullptr);
        // Reads only: the list is changed through the tree's own rules.
        auto& kits = const_cast<CFastBuffer<CMwNodRef<CPlugBuildingKit>>&>(tree->GetKits());
        return member->m_Param->Get(&kits, path, out);
    }
    // Both dimensions come from one GetUnitSize call, and the id picks which one is answered.
    s32 w = 0, h = 0;
    tree->GetUnitSize(w, h);
    return MwAnswerValue<s32>(path, out, id == Member_UnitWidth ? w : h);
}

u32 CSceneMobilBuilding::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_UnitWidth && id != Member_UnitHeight && id != Member_Kits)
        return CSceneMobil::VirtualSet(path, value);
    CPlugTreeBuilding* tree = GetBuildingTree();
    if (!tree)
        return MwParam_NullOrRange;
    if (id == Member_Kits)
    {
        // After the member is popped, an index below the kit count is required. A longer path sets
        // a member of that kit; otherwise the value replaces the kit at that index.
        path->Pop(nullptr);
        u32 index = 0;
        if (path->PopIndex(&index) != MwParam_Ok || index >= tree->GetKitCount())
            return MwParam_NullOrRange;
        if (path->HasCurrent())
            return tree->GetKit(index)->ParamSet(path, value);
        CPlugBuildingKit* kit = AsBuildingKit(value);
        if (!kit)
            return MwParam_NullOrRange; // the list holds kits only
        tree->SetKit(index, kit);
        return MwParam_Ok;
    }
    s32 v = 0;
    if (!MwTakeValue(path, value, v))
        return MwParam_NullOrRange;
    // SetUnitSize is called only on a change, and the other dimension is kept. For example, with
    // width 4 and height 3, setting UnitHeight to 5 calls SetUnitSize(4, 5), while setting
    // UnitWidth to 4 calls nothing.
    s32 w = 0, h = 0;
    tree->GetUnitSize(w, h);
    if (id == Member_UnitWidth && v != w)
        tree->SetUnitSize(v, h);
    else if (id == Member_UnitHeight && v != h)
        tree->SetUnitSize(w, v);
    return MwParam_Ok;
}

u32 CSceneMobilBuilding::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Kits)
        return CSceneMobil::VirtualAdd(path, value);
    CPlugTreeBuilding* tree = GetBuildingTree();
    if (!tree)
        return MwParam_NullOrRange;
    // With no deeper path, the value is appended as a kit. Ok is returned even when the tree
    // refuses the kit.
    path->Pop(nullptr);
    if (!path->HasCurrent())
    {
        CPlugBuildingKit* kit = AsBuildingKit(value);
        if (!kit)
            return MwParam_NullOrRange;
        tree->AddKit(kit); // a refusal or a kit already there: its log line
        return MwParam_Ok;
    }
    // With a deeper path, the add reaches a member of the indexed kit.
    CPlugBuildingKit* kit = PopKitElement(path);
    if (!kit)
        return MwParam_NullOrRange;
    return kit->ParamAdd(path, value);
}

u32 CSceneMobilBuilding::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Kits)
        return CSceneMobil::VirtualSub(path, value);
    // A sub on the list itself removes nothing and reports Ok. No building tree is needed for that
    // case.
    path->Pop(nullptr);
    if (!path->HasCurrent())
        return MwParam_Ok; // kits leave the list only through RemoveKit
    CPlugBuildingKit* kit = PopKitElement(path);
    if (!kit)
        return MwParam_NullOrRange;
    return kit->ParamSub(path, value);
}

// ---------------------------------------------------------------------------
// Pattern and kit operations

u32 CSceneMobilBuilding::AddPattern(u32 kitIndex, CPlugBuildingPattern* pattern)
{
    // The result is 0 when there is no building tree.
    CPlugTreeBuilding* tree = GetBuildingTree();
    return tree ? tree->AddPattern(kitIndex, pattern) : 0;
}

void CSceneMobilBuilding::RemovePattern(CPlugBuildingPattern* pattern)
{
    if (CPlugTreeBuilding* tree = GetBuildingTree())
        tree->RemovePattern(pattern);
}

// The result is 0 when there is no building tree. Otherwise it is whatever id the tree gives.
u32 CSceneMobilBuilding::FindPatternId(const CPlugBuildingPattern* pattern) const
{
    const CPlugTreeBuilding* tree = GetBuildingTree();
    return tree ? tree->FindPatternId(pattern) : 0;
}

CPlugBuildingPattern* CSceneMobilBuilding::GetPatternById(u32 id) const
{
    const CPlugTreeBuilding* tree = GetBuildingTree();
    return tree ? tree->GetPatternById(id) : nullptr;
}

// Nothing happens without a building tree.
void CSceneMobilBuilding::RemoveKit(u32 index)
{
    if (CPlugTreeBuilding* tree = GetBuildingTree())
        tree->RemoveKit(index);
}
