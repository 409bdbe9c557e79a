// CControlLayoutFormat: one alignment or equal-spacing rule over controls
// named by their identifiers, owned by a CControlLayerCommon and applied at
// each of its layouts.
//
// Format word: of bits 0 to 2 (align maximum edges, minimum edges, centres)
// only the first set one counts; bit 5 chooses the x axis for the alignment
// (y when clear); bit 8 spaces along x, bit 9 along y (bit 8 wins). Bit 3
// (no reference control) is kept in files and has no effect: the first
// control is the reference.
//
// Chunk ClassId: u32 n, n identifiers, u32 format word.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"

#include <vector>

class CControl;
class CControlLayerCommon;

class CControlLayoutFormat : public CMwNod
{
    MW_DECLARE_CLASS(CControlLayoutFormat, 0x07014000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Format_AlignMax = 0x1,
        Format_AlignMin = 0x2,
        Format_AlignCenter = 0x4,
        Format_NoReference = 0x8,
        Format_AxisX = 0x20,
        Format_SpaceX = 0x100,
        Format_SpaceY = 0x200,
        Format_Align = Format_AlignMax | Format_AlignMin | Format_AlignCenter,
        Format_Space = Format_SpaceX | Format_SpaceY,
    };

    CControlLayoutFormat();
    ~CControlLayoutFormat() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Moves the controls named by the ids: alignment first, then spacing,
    // both from the boxes the controls had at the start. Every move is
    // recorded by the moved control's layer.
    void Apply();
    // Keeps, in order, only the ids that name a control of the layer's tree.
    void RefreshIds();
    // No id: false; an alignment with fewer than 2 ids or a spacing with
    // fewer than 3: false; true otherwise.
    bool IsValid() const;
    // Appends the control's identifier when it is assigned, then RefreshIds.
    void AddControl(CControl* control);
    // Removes the id at the index (ignored out of range).
    void RemoveIdAt(u32 index);

    // The first control with the id among the layer container's direct
    // children, else inside its sub-containers, in order; none without.
    CControl* FindControl(MwId id) const;

    const std::vector<MwId>& GetIds() const { return m_Ids; }
    void SetIds(std::vector<MwId> ids) { m_Ids = std::move(ids); }
    u32 GetFormat() const { return m_Format; }
    void SetFormat(u32 format) { m_Format = format; }
    CControlLayerCommon* GetLayer() const { return m_Layer; }
    void SetLayer(CControlLayerCommon* layer) { m_Layer = layer; }

private:
    std::vector<MwId> m_Ids;
    u32 m_Format = 0;
    CControlLayerCommon* m_Layer = nullptr; // weak: the layer owns its formats
};
