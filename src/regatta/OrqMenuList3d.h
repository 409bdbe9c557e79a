// COrqMenuList3d: the 3D carousel list of the menus. Its children (one per
// choice, a racing site each on the race set-up page) stand on a tilted
// circle, the current item in front, and the circle turns at Speed radians a
// second when the player steps to the next or previous item. The index of
// the front item is written into the member the carousel is bound to, on its
// parent container.
//
// Time is the scheduler's frame time. A carousel without items ignores the
// steps; a step while no item is in front lands on item 0 (forward) or on
// the last item (back).
#pragma once

#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "regatta/OrqMenuObject.h"

class COrqMenuList3d : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuList3d, 0x2101D000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(COrqMenuObject, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberUseButtonSetStack = ClassId,
        MemberButtonStackSet,
        MemberPrevious,
        MemberNext,
        MemberRadius,
        MemberSpeed,
        MemberRelativePos,
        MemberInclination,
        MemberCurrentElem,
        MemberFocusMove,
    };
    static constexpr u32 NoItem = 0xFFFFFFFFu;

    // Not 2D, not on the menu plane; focusable, also by selection; its own
    // layer.
    COrqMenuList3d();
    ~COrqMenuList3d() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The widget's entry, then the race's site comes in front (when it names
    // an item) and the items are placed.
    void OnAddedToScene() override;
    // The container's visual, a large invisible pickable quad (without a
    // solid of its own), then the binding resolved on the parent container.
    void BuildVisual() override;
    void DoAction() override {}
    // A natural member.
    bool CanBindMember() override;
    // Both answer the front item (the first without one); none while the
    // carousel itself has the focus.
    CControl* FocusNext() override;
    CControl* FocusPrevious() override;
    // The keys (Left +1, Right -1, Enter back to the previous page) and the
    // turn of the circle.
    void Update() override;

    // ---- Carousel ----
    // A new CControlLayer3DList becomes the layer.
    virtual void CreateLayer();
    virtual void Refresh() { LayoutItems(); }
    // Every item on the circle, at rest.
    virtual void LayoutItems();
    // One step, d = +1 or -1.
    void Move(s32 d);
    void Previous() { Move(-1); }
    void Next() { Move(+1); }
    // The front index into the bound member.
    void ButtonStackSet();
    // Bound by its member path (UseButtonSetStack) to a resolved member: a
    // step writes the new front index into it, and at rest the circle
    // follows the member when another control changes it.
    bool WritesBoundMember();
    // Accepted below the item count: the items placed again and the new
    // front item's focus-gained script run.
    void SetCurrentElem(u32 index);
    // Accepted above 0.5 (the items placed again) and above 0.
    void SetRadius(f32 radius);
    void SetSpeed(f32 speed);

    u32 GetItemCount() const { return GetChildCount(); }
    u32 GetCurrentElem() const { return m_CurrentElem; }
    f32 GetRadius() const { return m_Radius; }
    f32 GetSpeed() const { return m_Speed; }
    f32 GetRemainingAngle() const { return m_RemainingAngle; }
    // The camera location of the 3D scene the carousel stands in, or null
    // when that scene is seen from the origin (or there is none): the items
    // stand on the circle before that eye.
    const GmIso4* GetEye() const;

    f32 m_Radius = 1.0f;
    f32 m_Speed = 3.1415927f;
    GmVec3 m_RelativePos{0.f, 0.f, 0.f};
    f32 m_Inclination = 0.1f;
    GmVec3 m_FocusMove{0.f, 0.f, 0.f};

private:
    f32 StepAngle() const;
    void PlaceItem(u32 index, f32 angle, const GmVec3& offset);
    void RunItemScript(u32 index, bool gained);
    // The bound member's value, NoItem when it cannot be read.
    u32 ReadBoundMember();
    // After a step from `from`: the index written, then the circle turned on
    // to the member's value or put back (false) when the member kept its
    // former value.
    bool ChooseBound(u32 from, s32 previousDirection, f32 previousAngle, s32 d);
    void FollowBoundMember();

    u32 m_CurrentElem = NoItem;
    f32 m_RemainingAngle = 0.f;
    s32 m_Direction = 0;
    u32 m_LastStepTime = 0;
    GmVec3 m_FocusOffset{0.f, 0.f, 0.f};
};
