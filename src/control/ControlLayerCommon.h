// CControlLayerCommon: the general layer. It keeps one placement (a GmIso4
// relative to the container) per child, either by child index (index mode)
// or by child identifier (name mode, ById, chosen only by files), and
// applies its layout formats after placing the children.
//
// Index mode holds placement i for child i. When the counts differ (a file
// may give fewer placements than children) a layout places nothing, and the
// other operations touch a placement only where one exists.
//
// Chunks: ClassId (read): u32 n, n placements of 48 raw bytes (twelve
// little-endian floats: the rotation row by row, then the translation).
// ClassId + 1: u32 ById; by id: u32 n, n records (identifier, 12 reals);
// else u32 n and n raw placements as above (raw in text archives too); then
// u32 m and m format references.
#pragma once

#include "control/ControlLayer.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"

#include <span>
#include <vector>

class CControlLayoutFormat;

class CControlLayerCommon : public CControlLayer
{
    MW_DECLARE_CLASS(CControlLayerCommon, 0x07004000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControlLayer, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberFormats = ClassId,
        MemberDoLayout,
    };

    struct SNamedPlacement
    {
        MwId m_Id;
        GmIso4 m_Placement;
    };

    CControlLayerCommon();
    // Releases the formats.
    ~CControlLayerCommon() override;

    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Layer operations ----
    // Places every child (by name or by index) after the container's
    // location, applies the formats (an invalid one is released and
    // dropped), lays out the child containers (nested), and without nested
    // ends with the container's OnLayoutDone.
    void DoLayout(bool nested) override;
    // Adds nothing: children come through AddChildWithFormat.
    void AddChild(CControl* control) override;
    // The base's removal, then (index mode) the placement at that index.
    s32 RemoveChild(CControl* control) override;
    // The placement at from taken out and put back at to (at the end past
    // it); named placements untouched.
    void MoveChild(u32 from, u32 to) override;
    // The union of the children's tree boxes, each placed by its placement
    // (a child without one is left out); six zeros with no child placed.
    void GetBox(GmBox& out) override;

    // ---- Own operations (slot order) ----
    // Appends the control to Childs with its placement (by name: only for
    // an assigned identifier that has no record yet), then the container's
    // InsertChildToy.
    virtual void AddChildWithFormat(CControl* control, const GmIso4& placement);

    // A child's current location, in the container's frame, becomes its
    // placement (index mode, container in a sector, placement present).
    void RecordPlacement(CControl* child);
    // A format over the assigned identifiers of the controls, in order;
    // appended (counted, given this layer) and, with applyNow, applied. An
    // invalid format is destroyed and none answered.
    CControlLayoutFormat* AddFormat(std::span<CControl* const> controls, u32 format, bool applyNow);
    // Appends a format (counted, given this layer).
    void AppendFormat(CControlLayoutFormat* format);
    // Releases the format at the index and removes it.
    void RemoveFormatAt(u32 index);
    // The DoLayout action: a top-level layout.
    void LayoutAction() { DoLayout(false); }

    bool IsById() const { return m_ById != 0; }
    // Chooses name mode; files do it, and tests.
    void SetById(bool byId) { m_ById = byId ? 1u : 0u; }
    const std::vector<GmIso4>& GetPlacements() const { return m_Placements; }
    const std::vector<SNamedPlacement>& GetNamedPlacements() const { return m_NamedPlacements; }
    u32 GetFormatCount() const { return m_Formats.GetCount(); }
    CControlLayoutFormat* GetFormat(u32 index) const { return m_Formats[index]; }

private:
    void ArchivePlacements(CClassicArchive& ar);
    void ArchiveNamedPlacements(CClassicArchive& ar);
    void ArchiveFormats(CClassicArchive& ar);
    void ClearFormats();
    // The named placement of the identifier, or null.
    const GmIso4* FindNamedPlacement(MwId id) const;

    std::vector<GmIso4> m_Placements;
    std::vector<SNamedPlacement> m_NamedPlacements;
    u32 m_ById = 0;
    // Counted references (handed over by CMwNodRef::Detach).
    CFastBuffer<CControlLayoutFormat*> m_Formats;
};
