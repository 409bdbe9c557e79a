/*
 * Ties a zone's view of a light to its CHmsLight, skips an obsolete archived reference, and
 * derives a position or direction from the element's own location according to the light kind.
 */
#include "hms/HmsCorpusLight.h"

#include "foundation/base/ClassicArchive.h"
#include "hms/HmsLight.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CHmsCorpusLight, CHmsZoneElem)

CHmsCorpusLight::CHmsCorpusLight() = default;

CHmsCorpusLight::~CHmsCorpusLight() = default;

u32 CHmsCorpusLight::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // This class's chunk holds only the dropped reference, which is read so the archive moves past
    // it.
    if (chunkId != ClassId)
        return CHmsZoneElem::ArchiveChunk(ar, chunkId);
    // An obsolete reference: read, then let go.
    CSystemNodArchive::ArchiveDroppedNodRef(ar);
    return 0;
}

GxLight* CHmsCorpusLight::GetGxLight() const
{
    return m_Light ? m_Light->GetGxLight() : nullptr;
}

u32 CHmsCorpusLight::GetLightType() const
{
    // Without a linked light the kind reads as Kind_Plain.
    return m_Light ? m_Light->GetLightType() : static_cast<u32>(GxLight::Kind_Plain);
}

bool CHmsCorpusLight::GetPointPosition(GmVec3& out) const
{
    const u32 type = GetLightType();
    if (type != GxLight::Kind_Point && type != GxLight::Kind_Ball)
        return false;
    out = GetOwnLocation().m_Trans;
    return true;
}

bool CHmsCorpusLight::GetDirection(GmVec3& out) const
{
    if (GetLightType() != GxLight::Kind_Directional)
        return false;
    // The third rotation column: the local z axis in zone space.
    out = GetOwnLocation().m_Rot.GetColumn(2);
    return true;
}
