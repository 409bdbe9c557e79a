// CFuncPathMeshLocation: a named spot of a path mesh, where a crew member can
// be sent (a winch, the helm). Its transform is in the path mesh's space: the
// translation is where the way ends, the whole transform how the crew member
// stands there. A new location is named "None" at the identity.
//
// Member Name (the string is copied). Chunk 0x05021000: the name, then the 12
// floats of the transform (the rotation row by row, then the translation),
// kept exactly as read.
#pragma once

#include "anim/Func.h"
#include "foundation/base/FastString.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"

class CFuncPathMeshLocation : public CFunc
{
    MW_DECLARE_CLASS(CFuncPathMeshLocation, 0x05021000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFunc, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberName = ClassId;
    static constexpr u32 ChunkLocation = ClassId;

    CFuncPathMeshLocation();
    ~CFuncPathMeshLocation() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    const CFastString& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    const GmIso4& GetLocation() const { return m_Location; }
    void SetLocation(const GmIso4& location) { m_Location = location; }

private:
    CFastString m_Name;
    GmIso4 m_Location;
};
