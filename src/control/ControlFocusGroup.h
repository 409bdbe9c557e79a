// CControlFocusGroup: controls of one container that lose focus together.
// A grouped control has CanHaveFocus cleared and the focus-group bit set; when
// its container loses focus while it is the focused child, every control of
// the container's first group that holds it loses focus.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CControl;

class CControlFocusGroup : public CMwNod
{
    MW_DECLARE_CLASS(CControlFocusGroup, 0x07015000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberControls = ClassId,
    };

    CControlFocusGroup();
    // Releases every control.
    ~CControlFocusGroup() override;

    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // u32 n, then n control references (counted when read). The count is
    // checked against the bytes that remain; a node that is not a control
    // fails the read.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Nothing when the control is in the group; otherwise appended (counted),
    // CanHaveFocus cleared and the focus-group bit set.
    void AddControl(CControl* control);
    // When in the group: released and removed, the focus-group bit cleared
    // and CanHaveFocus set. Answers the former index, -1 when absent.
    s32 RemoveControl(CControl* control);

    u32 GetControlCount() const { return m_Controls.GetCount(); }
    CControl* GetControl(u32 index) const { return m_Controls[index]; }
    s32 IndexOf(const CControl* control) const;

private:
    void ReleaseAll();

    CFastBuffer<CControl*> m_Controls; // counted
};
