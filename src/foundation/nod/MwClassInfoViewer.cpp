// CMwClassInfoViewer: a node per class record, with one child viewer per child class.
#include "foundation/nod/MwClassInfoViewer.h"

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

// Registers the viewer as a concrete child of CMwNod, so the registry's factory can create it by
// class id with its default constructor and a reference count of 0.
MW_REGISTER_CLASS(CMwClassInfoViewer, CMwNod)

namespace
{
// Both members are computed by the node and read only.
CMwMemberInfo s_ClassIdMember = MwMemberValue(EMwType_Natural, CMwClassInfoViewer::MemberClassId, "ClassId",
                                              MW_NO_FIELD, "ClassId", MwAccess_Read | MwAccess_VirtualGet);
CMwMemberInfo s_NbTotalChildMember =
    MwMemberValue(EMwType_Natural, CMwClassInfoViewer::MemberNbTotalChild, "NbTotalChild", MW_NO_FIELD,
                  "Total Childs", MwAccess_Read | MwAccess_VirtualGet);
// Table order sets the member index: ClassId is entry 0 and NbTotalChild entry 1, matching
// MemberClassId = ClassId and MemberNbTotalChild = ClassId + 1.
CMwMemberInfo* const s_ViewerMembers[] = {&s_ClassIdMember, &s_NbTotalChildMember};
} // namespace

MW_REGISTER_MEMBERS(CMwClassInfoViewer, s_ViewerMembers)

CMwClassInfoViewer::CMwClassInfoViewer() : m_Viewed(nullptr), m_ChildCount(0) {}

CMwClassInfoViewer::~CMwClassInfoViewer()
{
    ClearChildren();
}

void CMwClassInfoViewer::ClearChildren()
{
    for (CMwNodRef<CMwClassInfoViewer>& child : m_Children)
        child.Reset(); // in order, first child first
    m_Children.Clear();
    m_ChildCount = 0;
}

void CMwClassInfoViewer::Build(const CMwClassInfo* info)
{
    // Any earlier subtree is released first, so building a viewer again over another record drops
    // the old child viewers.
    ClearChildren();
    m_Viewed = info;
    if (!info)
        return;
    const u32 count = info->GetChildCount();
    m_Children.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        // Each child is held through a reference in m_Children and built depth first, so one Build
        // over the root record mirrors the whole class tree below it.
        m_Children[i] = new CMwClassInfoViewer;
        m_Children[i]->Build(info->GetChild(i));
    }
    m_ChildCount = count;
}

u32 CMwClassInfoViewer::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // Only the two own members are answered here; a null path, a null output or any other member
    // falls through to CMwNod.
    if (member && out && (member->m_MemberId == MemberClassId || member->m_MemberId == MemberNbTotalChild))
    {
        // The member is consumed from the path before answering; the value lives in the holder's
        // scratch space, and a viewer without a record reports 0 for both members.
        path->Pop(nullptr);
        u32* value = out->Scratch<u32>();
        if (!m_Viewed)
            *value = 0;
        else if (member->m_MemberId == MemberClassId)
            *value = m_Viewed->GetClassId();
        else
            *value = m_Viewed->GetDescendantTotal();
        out->m_Value = value;
        return 0;
    }
    return CMwNod::VirtualGet(path, out);
}
