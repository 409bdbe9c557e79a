// CHmsPortalProperty: names two portals and whether one is visible and
// audible through the other.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CHmsPortal;

class CHmsPortalProperty : public CMwNod
{
    MW_DECLARE_CLASS(CHmsPortalProperty, 0x0600E000)
    MW_DECLARE_MEMBERS();
    // One chunk per field, each read and written.
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite})
public:
    CHmsPortalProperty();
    ~CHmsPortalProperty() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    CHmsPortal* GetPortal1() const { return m_Portal1; }
    CHmsPortal* GetPortal2() const { return m_Portal2; }
    // Both store through MwStoreRef, counting the new portal and releasing the old.
    void SetPortal1(CHmsPortal* portal);
    void SetPortal2(CHmsPortal* portal);
    bool GetVisibility() const { return m_Visibility != 0; }
    bool GetAudibility() const { return m_Audibility != 0; }
    // Stores 0 or 1; the archive and reflection write these as bools too.
    void SetVisibility(bool on) { m_Visibility = on ? 1u : 0u; }
    void SetAudibility(bool on) { m_Audibility = on ? 1u : 0u; }

    // The four fields of the other property.
    void CopyFields(const CHmsPortalProperty& other);
    // True only for the same two portal pointers and equal flags.
    bool HasSameFields(const CHmsPortalProperty& other) const;

private:
    // Counted, through MwStoreRef: reflection reads the slots.
    CHmsPortal* m_Portal1 = nullptr;
    CHmsPortal* m_Portal2 = nullptr;
    u32 m_Visibility = 0;
    u32 m_Audibility = 0;
};
