/*
 * Keeps the general layer's placements and layout formats, and places the container's children
 * from them. AddChildWithFormat appends a child to the container and records its placement: in
 * index mode one per child, in name mode one per identifier. RemoveChild and MoveChild keep the
 * index list in step with Childs. DoLayout composes each placement with the container's location,
 * then refreshes and applies the formats, which can move children and write their new positions
 * back through RecordPlacement, and then lays out the child containers. m_Formats holds counted
 * references, taken in by AppendFormat and released by RemoveFormatAt.
 */
#include "control/ControlLayerCommon.h"

#include "control/ControlArchiveCount.h"
#include "control/ControlContainer.h"
#include "control/ControlLayoutFormat.h"
#include "geometry/GmBox.h"
#include "geometry/GmRecordBytes.h"
#include "light/GxLightAccess.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CControlLayerCommon, CControlLayer)

struct CControlLayerCommon::SMwMembers
{
    using C = CControlLayerCommon;
    // The VirtualSub access flag sends sub-access on Formats through VirtualSub below, where a
    // path ending at an element removes that format.
    static inline CMwMemberInfoContainer Formats = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberFormats, "Formats", MW_FIELD(C, m_Formats),
        "Formats", MwAccess_Read | MwAccess_Sub | MwAccess_VirtualSub, MwToolFlags_Default, MwAccess_Read,
        "Format", &CControlLayoutFormat::s_MwClassInfo);
    static inline CMwMemberInfoAction DoLayout =
        MwMemberAction(MemberDoLayout, "DoLayout", MW_ACTION(C, LayoutAction), "DoLayout", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Formats, &DoLayout};
};
MW_REGISTER_MEMBERS(CControlLayerCommon, CControlLayerCommon::SMwMembers::Table)

namespace
{
// A placement's bytes in files: the twelve floats of the iso, the rotation
// row by row then the translation, each little-endian.
constexpr u32 PlacementBytes = 48;
// The raw byte layout needs GmIso4 to be exactly twelve floats with no padding, and the build
// fails here if that changes.
static_assert(sizeof(GmIso4) == PlacementBytes);

// The rotation floats go at byte offsets 0 to 32 and the translation at 36, which fills all 48
// bytes.
void StorePlacement(u8* p, const GmIso4& iso)
{
    for (u32 i = 0; i < 9; ++i)
        GmStoreF32(p + 4 * i, iso.m_Rot.m[i]);
    GmStoreVec3(p + 36, iso.m_Trans);
}

GmIso4 LoadPlacement(const u8* p)
{
    GmIso4 iso;
    for (u32 i = 0; i < 9; ++i)
        iso.m_Rot.m[i] = GmLoadF32(p + 4 * i);
    iso.m_Trans = GmLoadVec3(p + 36);
    return iso;
}

MwId IdOf(CControl& control)
{
    const MwId* id = control.GetMwIdPtr();
    return id ? *id : MwId();
}
} // namespace

CControlLayerCommon::CControlLayerCommon() = default;

CControlLayerCommon::~CControlLayerCommon()
{
    // ClearFormats releases every counted reference and unhooks each format that still names this
    // layer, so no format is left pointing at the destroyed layer.
    ClearFormats();
}

// ---------------------------------------------------------------------------
// Formats

void CControlLayerCommon::AppendFormat(CControlLayoutFormat* format)
{
    if (!format)
        return;
    // Detach hands the reference taken here over to the buffer, giving one count per entry;
    // RemoveFormatAt adopts that count back.
    m_Formats.Add(CMwNodRef<CControlLayoutFormat>(format).Detach());
    format->SetLayer(this);
}

void CControlLayerCommon::RemoveFormatAt(u32 index)
{
    if (index >= m_Formats.GetCount())
        return;
    // Adopt takes over the buffer's count, so the format is released only when this local goes out
    // of scope, after the shift and the SetLayer call below.
    CMwNodRef<CControlLayoutFormat> format = CMwNodRef<CControlLayoutFormat>::Adopt(m_Formats[index]);
    const u32 count = m_Formats.GetCount();
    // The later entries shift down to keep the order; removing index 1 of four moves entries 2 and
    // 3 to slots 1 and 2 before the last slot is dropped.
    for (u32 i = index + 1; i < count; ++i)
        m_Formats[i - 1] = m_Formats[i];
    m_Formats.RemoveLast();
    // The link is cleared only while it names this layer, so a format already handed to another
    // layer keeps its link.
    if (format->GetLayer() == this)
        format->SetLayer(nullptr);
}

void CControlLayerCommon::ClearFormats()
{
    // Removing from the end each time means RemoveFormatAt never has to shift entries.
    while (m_Formats.GetCount() > 0)
        RemoveFormatAt(m_Formats.GetCount() - 1);
}

CControlLayoutFormat* CControlLayerCommon::AddFormat(std::span<CControl* const> controls, u32 format,
                                                     bool applyNow)
{
    // The format is held by a local reference, so an invalid one is released when the function
    // returns.
    CMwNodRef<CControlLayoutFormat> made = new CControlLayoutFormat;
    std::vector<MwId> ids;
    // Null controls and unassigned identifiers are skipped. An align format given two controls,
    // one without an identifier, keeps one id and is refused by IsValid.
    for (CControl* control : controls)
        if (control && !IdOf(*control).IsUnassigned())
            ids.push_back(IdOf(*control));
    made->SetIds(std::move(ids));
    made->SetFormat(format);
    if (!made->IsValid())
        return nullptr;
    AppendFormat(made.Get());
    if (applyNow)
        made->Apply();
    return made.Get();
}

u32 CControlLayerCommon::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberFormats)
        return CControlLayer::VirtualSub(path, value);
    // Drops the Formats member from the path so the element index comes next.
    path->Pop(nullptr);
    u32 index = 0;
    if (!MwPopElementIndex(path, value, index) || index >= m_Formats.GetCount())
        return MwParam_NullOrRange;
    // A path that goes past the element is handed to that format. A path that ends at the element
    // removes the format and lays out again as nested, so OnLayoutDone does not run.
    if (path->HasCurrent())
        return m_Formats[index]->ParamSub(path, value);
    RemoveFormatAt(index);
    DoLayout(true);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Children and placements

void CControlLayerCommon::AddChild(CControl*) {}

void CControlLayerCommon::AddChildWithFormat(CControl* control, const GmIso4& placement)
{
    // Nothing is recorded when there is no container or the container refuses the child.
    if (!m_Container || !m_Container->AppendChild(control))
        return;
    if (IsById())
    {
        const MwId id = IdOf(*control);
        // The first placement given for an identifier wins; later children with the same id add no
        // record.
        if (!id.IsUnassigned() && !FindNamedPlacement(id))
            m_NamedPlacements.push_back({id, placement});
    }
    else
        m_Placements.push_back(placement);
    m_Container->InsertChildToy(control, placement);
}

s32 CControlLayerCommon::RemoveChild(CControl* control)
{
    const s32 index = CControlLayer::RemoveChild(control);
    // A short placement list is never erased past its end, and name mode keeps its records.
    if (index >= 0 && !IsById() && static_cast<u32>(index) < m_Placements.size())
        m_Placements.erase(m_Placements.begin() + index);
    return index;
}

void CControlLayerCommon::MoveChild(u32 from, u32 to)
{
    // Only the placement list moves here. A from index past the list does nothing.
    if (from >= m_Placements.size())
        return;
    const GmIso4 moved = m_Placements[from];
    m_Placements.erase(m_Placements.begin() + from);
    // A to index beyond the shortened list appends: with three placements, moving 0 to 5 puts it
    // at index 2.
    if (to < m_Placements.size())
        m_Placements.insert(m_Placements.begin() + to, moved);
    else
        m_Placements.push_back(moved);
}

const GmIso4* CControlLayerCommon::FindNamedPlacement(MwId id) const
{
    for (const SNamedPlacement& named : m_NamedPlacements)
        if (named.m_Id == id)
            return &named.m_Placement;
    return nullptr;
}

void CControlLayerCommon::RecordPlacement(CControl* child)
{
    if (!m_Container || !child || IsById() || !m_Container->GetSector())
        return;
    const s32 index = m_Container->GetChildIndex(child);
    // A child whose index has no placement is left alone, so the counts stay unchanged.
    if (index < 0 || static_cast<u32>(index) >= m_Placements.size())
        return;
    const GmIso4* frame = m_Container->GetLocation(nullptr);
    const GmIso4* location = child->GetLocation(nullptr);
    if (!frame || !location)
        return;
    GmIso4 placement = *location;
    // Combines the inverse of the container's location with the child's location, giving the
    // placement that DoLayout composes with the frame again.
    placement.PreMultiplyInverse(*frame);
    m_Placements[index] = placement;
}

void CControlLayerCommon::GetBox(GmBox& out)
{
    // With no child placed the result stays the zero box; the first placed box replaces it rather
    // than being merged with the origin.
    GmBox result{};
    bool any = false;
    const u32 count = m_Container ? m_Container->GetChildCount() : 0;
    for (u32 i = 0; i < count; ++i)
    {
        CControl* child = m_Container->GetChild(i);
        const GmIso4* placement = IsById()                  ? FindNamedPlacement(IdOf(*child))
                                  : i < m_Placements.size() ? &m_Placements[i]
                                                            : nullptr;
        CPlugTree* tree = child->GetTree();
        if (!placement || !tree)
            continue;
        GmBox box;
        // Only the placement is applied, not the container's location, so the union is in the
        // container's frame.
        box.SetTransformed(tree->GetBBox(), *placement);
        if (any)
            result.Add(box);
        else
            result = box;
        any = true;
    }
    out = result;
}

// ---------------------------------------------------------------------------
// Layout

void CControlLayerCommon::DoLayout(bool nested)
{
    CControlContainer* container = m_Container;
    if (!container)
        return;
    GmIso4 frame = GmIso4Identity;
    if (const GmIso4* location = container->GetLocation(nullptr))
        frame = *location;
    const u32 count = container->GetChildCount();
    GmIso4 placed;
    if (IsById())
    {
        // Loops over a copy, so changes to m_NamedPlacements during SetLocation do not disturb it.
        // Each record moves the first child with its id, and a child without a record stays where
        // it is.
        for (const SNamedPlacement& named : std::vector<SNamedPlacement>(m_NamedPlacements))
            for (u32 i = 0; i < container->GetChildCount(); ++i)
            {
                CControl* child = container->GetChild(i);
                if (IdOf(*child) != named.m_Id)
                    continue;
                placed.SetProduct(named.m_Placement, frame);
                child->SetLocation(placed, nullptr);
                break;
            }
    }
    else
    {
        // This return also skips the formats, the nested layouts and OnLayoutDone.
        if (m_Placements.size() != count)
            return;
        // The child count is read again at each step, so a child removed during SetLocation ends
        // the loop early.
        for (u32 i = 0; i < count && i < container->GetChildCount() && i < m_Placements.size(); ++i)
        {
            placed.SetProduct(m_Placements[i], frame);
            container->GetChild(i)->SetLocation(placed, nullptr);
        }
    }

    // The index advances only after a format is applied; a removal shifts the next format into
    // slot i.
    for (u32 i = 0; i < m_Formats.GetCount();)
    {
        // The local reference keeps the format alive while RemoveFormatAt drops the buffer's
        // count.
        CMwNodRef<CControlLayoutFormat> format = m_Formats[i];
        // A format can turn invalid here: a space format left with two ids is removed.
        format->RefreshIds();
        if (format->IsValid())
        {
            format->Apply();
            ++i;
        }
        else
            RemoveFormatAt(i);
    }

    // Child containers run after this layer's placements and formats, so they read their own final
    // location as their frame.
    for (u32 i = 0; i < container->GetChildCount(); ++i)
    {
        CMwNodRef<CControl> child = container->GetChild(i);
        if (!child->IsKindOf(CControlContainer::ClassId))
            continue;
        if (CControlLayer* layer = static_cast<CControlContainer*>(child.Get())->GetLayer())
            layer->DoLayout(true);
    }
    if (!nested)
        container->OnLayoutDone();
}

// ---------------------------------------------------------------------------
// Archive

void CControlLayerCommon::ArchivePlacements(CClassicArchive& ar)
{
    u32 count = static_cast<u32>(m_Placements.size());
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        ControlCheckCount(ar, count, PlacementBytes, PlacementBytes, "placements");
        m_Placements.assign(count, GmIso4Identity);
    }
    // One buffer serves both directions: it is filled before ArchiveData when writing and decoded
    // after it when reading.
    u8 bytes[PlacementBytes];
    for (GmIso4& placement : m_Placements)
    {
        if (ar.IsWriting())
            StorePlacement(bytes, placement);
        ar.ArchiveData(bytes, PlacementBytes);
        if (!ar.IsWriting())
            placement = LoadPlacement(bytes);
    }
}

void CControlLayerCommon::ArchiveNamedPlacements(CClassicArchive& ar)
{
    u32 count = static_cast<u32>(m_NamedPlacements.size());
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        // An identifier and twelve reals.
        ControlCheckCount(ar, count, 4 + PlacementBytes, 13, "named placements");
        m_NamedPlacements.assign(count, SNamedPlacement{MwId(), GmIso4Identity});
    }
    for (SNamedPlacement& named : m_NamedPlacements)
    {
        named.m_Id.Archive(ar);
        // Unlike index placements, these go through ArchiveReal: the nine rotation values, then
        // each translation value.
        ar.ArchiveReal(named.m_Placement.m_Rot.m, 9);
        ar.ArchiveReal(&named.m_Placement.m_Trans.x, 1);
        ar.ArchiveReal(&named.m_Placement.m_Trans.y, 1);
        ar.ArchiveReal(&named.m_Placement.m_Trans.z, 1);
    }
}

void CControlLayerCommon::ArchiveFormats(CClassicArchive& ar)
{
    u32 count = m_Formats.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CControlLayoutFormat* format : m_Formats)
        {
            CMwNod* nod = format;
            ar.ArchiveNodRef(nod);
        }
        return;
    }
    ControlCheckCount(ar, count, 4, 1, "layout formats");
    // Formats are read into local references, and the old list is cleared only after every
    // reference has been read.
    std::vector<CMwNodRef<CControlLayoutFormat>> read;
    read.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CControlLayoutFormat::ClassId);
        read.emplace_back(static_cast<CControlLayoutFormat*>(nod));
    }
    ClearFormats();
    // AppendFormat takes its own count and skips a null reference read from the file; the locals
    // release theirs on return.
    for (CMwNodRef<CControlLayoutFormat>& format : read)
        AppendFormat(format.Get());
}

u32 CControlLayerCommon::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == ClassId)
    {
        ArchivePlacements(ar);
        return 0;
    }
    if (chunkId != ClassId + 1)
        return CControlLayer::ArchiveChunk(ar, chunkId);
    // The mode comes first because it decides which placement list follows.
    ar.ArchiveBool(&m_ById);
    if (IsById())
        ArchiveNamedPlacements(ar);
    else
        ArchivePlacements(ar);
    ArchiveFormats(ar);
    return 0;
}
