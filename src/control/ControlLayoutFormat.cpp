/*
 * Holds a list of control identifiers with a format word, and aligns the matching controls or
 * spaces them evenly. Controls are found by id anywhere under the owning layer's container, so ids
 * stay valid when indices change. RefreshIds drops ids that are no longer found, and IsValid sets
 * the minimum counts. Apply reads all world boxes first and then moves controls; each move is
 * written back to the parent's common layer through RecordPlacement so that the next layout keeps
 * it.
 */
#include "control/ControlLayoutFormat.h"

#include "control/ControlArchiveCount.h"
#include "control/ControlContainer.h"
#include "control/ControlLayerCommon.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"

MW_REGISTER_CLASS(CControlLayoutFormat, CMwNod)

namespace
{
MwId IdOf(CControl& control)
{
    const MwId* id = control.GetMwIdPtr();
    return id ? *id : MwId();
}

// The first control with the id among the container's direct children,
// else inside each child container in turn.
CControl* FindIn(CControlContainer& container, MwId id)
{
    // Direct children are checked before any descent, so a shallower match wins over a deeper one.
    const u32 count = container.GetChildCount();
    for (u32 i = 0; i < count; ++i)
        if (IdOf(*container.GetChild(i)) == id)
            return container.GetChild(i);
    for (u32 i = 0; i < count; ++i)
    {
        CControl* child = container.GetChild(i);
        if (child->IsKindOf(CControlContainer::ClassId))
            if (CControl* found = FindIn(*static_cast<CControlContainer*>(child), id))
                return found;
    }
    return nullptr;
}

f32& AxisOf(GmVec3& v, u32 axis)
{
    // Any axis other than 0 means y.
    return axis == 0 ? v.x : v.y;
}

f32 MinEdge(const GmBox& box, u32 axis)
{
    GmVec3 v = box.GetMin();
    return AxisOf(v, axis);
}

f32 MaxEdge(const GmBox& box, u32 axis)
{
    GmVec3 v = box.GetMax();
    return AxisOf(v, axis);
}

// The edge an alignment compares: maximum, minimum or centre.
f32 AlignedEdge(const GmBox& box, u32 axis, u32 alignBit)
{
    if (alignBit == CControlLayoutFormat::Format_AlignMax)
        return MaxEdge(box, axis);
    if (alignBit == CControlLayoutFormat::Format_AlignMin)
        return MinEdge(box, axis);
    GmVec3 centre = box.m_Center;
    return AxisOf(centre, axis);
}

// Moves the control along the axis, and has its parent's layer record the
// new placement. Answers the location before and after the move (false
// when the control has no location).
bool MoveControl(CControl& control, u32 axis, f32 delta, GmIso4& before, GmIso4& after)
{
    const GmIso4* location = control.GetLocation(nullptr);
    if (!location)
        return false;
    before = *location;
    after = before;
    AxisOf(after.m_Trans, axis) += delta;
    control.SetLocation(after, nullptr);
    CControlContainer* parent = control.GetParent();
    CControlLayer* layer = parent ? parent->GetLayer() : nullptr;
    // A parent with another kind of layer keeps no placements, so nothing is recorded for it.
    if (layer && layer->IsKindOf(CControlLayerCommon::ClassId))
        static_cast<CControlLayerCommon*>(layer)->RecordPlacement(&control);
    return true;
}
} // namespace

CControlLayoutFormat::CControlLayoutFormat() = default;

CControlLayoutFormat::~CControlLayoutFormat() = default;

u32 CControlLayoutFormat::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    u32 count = static_cast<u32>(m_Ids.size());
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        ControlCheckCount(ar, count, 4, 1, "format ids");
        // Ids are read into default placeholders, and the format word follows them in the same
        // chunk.
        m_Ids.assign(count, MwId());
    }
    for (MwId& id : m_Ids)
        id.Archive(ar);
    ar.ArchiveNat32(&m_Format);
    return 0;
}

CControl* CControlLayoutFormat::FindControl(MwId id) const
{
    CControlContainer* container = m_Layer ? m_Layer->GetContainer() : nullptr;
    return container ? FindIn(*container, id) : nullptr;
}

void CControlLayoutFormat::RefreshIds()
{
    std::vector<MwId> kept;
    // Order and duplicates are kept.
    for (const MwId& id : m_Ids)
        if (FindControl(id))
            kept.push_back(id);
    m_Ids = std::move(kept);
}

bool CControlLayoutFormat::IsValid() const
{
    if (m_Ids.empty())
        return false;
    // Aligning needs a reference and one other control; spacing needs two controls to set the step
    // and one to move.
    if ((m_Format & Format_Align) && m_Ids.size() < 2)
        return false;
    if ((m_Format & Format_Space) && m_Ids.size() < 3)
        return false;
    return true;
}

void CControlLayoutFormat::AddControl(CControl* control)
{
    if (control && !IdOf(*control).IsUnassigned())
        m_Ids.push_back(IdOf(*control));
    // The refresh runs even for a null control, so such a call still drops ids that are no longer
    // found.
    RefreshIds();
}

void CControlLayoutFormat::RemoveIdAt(u32 index)
{
    if (index < m_Ids.size())
        m_Ids.erase(m_Ids.begin() + index);
}

void CControlLayoutFormat::Apply()
{
    std::vector<CMwNodRef<CControl>> controls;
    std::vector<GmBox> boxes;
    // Ids whose control is missing are skipped, so the first control found is the reference.
    for (const MwId& id : m_Ids)
        if (CControl* control = FindControl(id))
        {
            controls.emplace_back(control);
            GmBox box{};
            control->GetWorldBox(box);
            boxes.push_back(box);
        }
    if (controls.empty())
        return;
    GmIso4 before;
    GmIso4 after;

    // Of bits 0 to 2 only the first set one counts; the first control is
    // the reference and stays.
    const u32 alignBit = (m_Format & Format_AlignMax)      ? Format_AlignMax
                         : (m_Format & Format_AlignMin)    ? Format_AlignMin
                         : (m_Format & Format_AlignCenter) ? Format_AlignCenter
                                                           : 0u;
    if (alignBit)
    {
        const u32 axis = (m_Format & Format_AxisX) ? 0u : 1u;
        const f32 reference = AlignedEdge(boxes[0], axis, alignBit);
        // With max alignment on x, a reference max edge at 4 and another control's at 3 moves that
        // control by +1.
        for (size_t k = 1; k < controls.size(); ++k)
            MoveControl(*controls[k], axis, -(AlignedEdge(boxes[k], axis, alignBit) - reference), before,
                        after);
    }

    // Equal steps set by the first two controls, from the boxes taken above;
    // each moved control's box moves with it.
    if ((m_Format & Format_Space) && controls.size() >= 3)
    {
        const u32 axis = (m_Format & Format_SpaceX) ? 0u : 1u;
        // With boxes 0 and 1 spanning [0,1] and [2,3], the step is 3. A box 2 at [5,6] measures 6
        // - 2 = 4 from box 1's min edge, so it moves by -1.
        const f32 step = MaxEdge(boxes[1], axis) - MinEdge(boxes[0], axis);
        for (size_t k = 2; k < controls.size(); ++k)
        {
            const f32 delta = step - (MaxEdge(boxes[k], axis) - MinEdge(boxes[k - 1], axis));
            // A control without a location keeps its box, and the next control measures from that
            // box unchanged.
            if (!MoveControl(*controls[k], axis, delta, before, after))
                continue;
            GmIso4 inverse;
            inverse.SetInverse(before);
            boxes[k].SetTransformed(boxes[k], inverse);
            boxes[k].Transform(after);
        }
    }
}
