/*
 * Registers reflection tables for the two test node classes. Each SMwMembers struct builds one
 * member info per field or action, binding its id, name, storage and access rights, and the Table
 * array is handed to MW_REGISTER_MEMBERS after MW_REGISTER_CLASS names the parent class.
 * CArrayTarget keeps a counted CTreeLeaf reference that changes only through SetLeaf, which its
 * destructor calls to drop that reference.
 */
#include "control/ControlArrayTarget.h"

#include "foundation/param/MwMemberInfo.h"

struct CTreeLeaf::SMwMembers
{
    using C = CTreeLeaf;
    static constexpr u32 RW = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo Ready =
        MwMemberValue(EMwType_Bool, MemberReady, "Ready", MW_FIELD(C, m_Ready), "Ready", RW);
    static inline CMwMemberInfo Count =
        MwMemberValue(EMwType_Natural, MemberCount, "Count", MW_FIELD(C, m_Count), "Count", RW);
    static inline CMwMemberInfo Speed =
        MwMemberValue(EMwType_Real, MemberSpeed, "Speed", MW_FIELD(C, m_Speed), "Speed", RW);
    // Go is a write-only action; invoking it calls CTreeLeaf::Go, which increments m_Goes.
    static inline CMwMemberInfoAction Go =
        MwMemberAction(MemberGo, "Go", MW_ACTION(C, Go), "Go", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Ready, &Count, &Speed, &Go};
};
MW_REGISTER_CLASS(CTreeLeaf, CValueTarget)
MW_REGISTER_MEMBERS(CTreeLeaf, CTreeLeaf::SMwMembers::Table)

struct CArrayTarget::SMwMembers
{
    using C = CArrayTarget;
    static constexpr u32 RW = MwAccess_Read | MwAccess_Write;
    // Each container member gives its element type and container form, then element access and the
    // element name as its last arguments.
    static inline CMwMemberInfoContainer Reals =
        MwMemberContainer(MwContainerCode(EMwType_Real, EMwForm_ExactArray), MemberReals, "Reals",
                          MW_FIELD(C, m_Reals), "Reals", RW, MwToolFlags_Default, RW, "Real");
    static inline CMwMemberInfoContainer Flags =
        MwMemberContainer(MwContainerCode(EMwType_Bool, EMwForm_FastBuffer), MemberFlags, "Flags",
                          MW_FIELD(C, m_Flags), "Flags", RW, MwToolFlags_Default, RW, "Flag");
    static inline CMwMemberInfoContainer Names =
        MwMemberContainer(MwContainerCode(EMwType_String, EMwForm_ExactArray), MemberNames, "Names",
                          MW_FIELD(C, m_Names), "Names", RW, MwToolFlags_Default, RW, "Name");
    static inline CMwMemberInfoContainer Points =
        MwMemberContainer(MwContainerCode(EMwType_Vec3, EMwForm_ExactArray), MemberPoints, "Points",
                          MW_FIELD(C, m_Points), "Points", RW, MwToolFlags_Default, RW, "Point");
    // Leaf is readable only and is typed by CTreeLeaf's class info.
    static inline CMwMemberInfoClass Leaf =
        MwMemberClass(MemberLeaf, "Leaf", MW_FIELD(C, m_Leaf), "Leaf", MwAccess_Read, MwToolFlags_Default,
                      &CTreeLeaf::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Reals, &Flags, &Names, &Points, &Leaf};
};
MW_REGISTER_CLASS(CArrayTarget, CMwNod)
MW_REGISTER_MEMBERS(CArrayTarget, CArrayTarget::SMwMembers::Table)

CArrayTarget::~CArrayTarget()
{
    SetLeaf(nullptr);
}

// The new leaf is referenced before the old one is released, so setting the same leaf again never
// drops its count to zero.
void CArrayTarget::SetLeaf(CTreeLeaf* leaf)
{
    if (leaf)
        leaf->AddRef();
    if (m_Leaf)
        m_Leaf->Release();
    m_Leaf = leaf;
}
