#include "regatta/net/OrqNetServerDesc.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(COrqNetServerDesc, CMwNod)

COrqNetServerDesc::COrqNetServerDesc() = default;

COrqNetServerDesc::~COrqNetServerDesc() = default;

u32 COrqNetServerDesc::PackSettings() const
{
    return (m_Site & 0x7) | (m_Length & 0x3) << 3 | (m_Laps & 0x7) << 5 | (m_BoatType & 0x3) << 8 |
           (m_Weather & 0x7) << 10 | (m_WindForce & 0x7) << 13 | (m_FleetRace & 0x1) << 16 |
           (m_StartDelay & 0x3) << 17 | (m_Level & 0x7) << 19;
}

void COrqNetServerDesc::UnpackSettings(u32 word)
{
    m_Site = word & 0x7;
    m_Length = (word >> 3) & 0x3;
    m_Laps = (word >> 5) & 0x7;
    m_BoatType = (word >> 8) & 0x3;
    m_Weather = (word >> 10) & 0x7;
    m_WindForce = (word >> 13) & 0x7;
    m_FleetRace = (word >> 16) & 0x1;
    m_StartDelay = (word >> 17) & 0x3;
    m_Level = (word >> 19) & 0x7;
}

CFastString COrqNetServerDesc::GetRegattaFileName() const
{
    const char* length = "Medium";
    if (m_Length == 0)
        length = "Short";
    else if (m_Length == 2)
        length = "Long";
    else if (m_Length == 3)
        length = "Very_Long";
    return CFastString(length, m_FleetRace != 0 ? "_Fleet" : "_MR", ".Regatta.Knv");
}

u32 COrqNetServerDesc::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkSettings)
        return CMwNod::ArchiveChunk(ar, chunkId);
    u32 word = PackSettings();
    ar.ArchiveNat32(&word);
    if (!ar.IsWriting())
        UnpackSettings(word);
    return 0;
}
