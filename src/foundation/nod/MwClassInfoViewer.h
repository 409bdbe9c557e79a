// CMwClassInfoViewer: a browsable view of the class tree. Each viewer shows
// one class record (its class id and descendant total as read-only members)
// and holds one child viewer per child class.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class CMwClassInfoViewer : public CMwNod
{
    MW_DECLARE_CLASS(CMwClassInfoViewer, 0x01022000)
public:
    static constexpr u32 MemberClassId = ClassId; // the member named "ClassId"
    static constexpr u32 MemberNbTotalChild = ClassId + 1;

    CMwClassInfoViewer();
    ~CMwClassInfoViewer() override;

    // Views the record and builds one child viewer per child record, recursively.
    void Build(const CMwClassInfo* info);

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;

    const CMwClassInfo* GetViewed() const { return m_Viewed; }
    u32 GetChildCount() const { return m_ChildCount; }
    CMwClassInfoViewer* GetChild(u32 index) const { return m_Children[index].Get(); }

private:
    void ClearChildren();

    const CMwClassInfo* m_Viewed;
    CExactArray<CMwNodRef<CMwClassInfoViewer>> m_Children;
    u32 m_ChildCount;
};
