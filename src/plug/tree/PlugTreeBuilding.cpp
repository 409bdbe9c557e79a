#include "plug/tree/PlugTreeBuilding.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalCellTables.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CPlugTreeBuilding, CPlugTree)

CPlugTreeBuilding::CPlugTreeBuilding() : m_Building(std::make_unique<CCrystalBuilding>())
{
    AcquireCellTables();
}

CPlugTreeBuilding::~CPlugTreeBuilding()
{
    m_Kits.Clear();
    m_Building.reset();
    ReleaseCellTables();
}

void CPlugTreeBuilding::SetBuilding(std::unique_ptr<CCrystalBuilding> building)
{
    m_Building = building ? std::move(building) : std::make_unique<CCrystalBuilding>();
}

void CPlugTreeBuilding::GetUnits(s32& w, s32& h) const
{
    m_Building->GetUnitSize(w, h);
}

void CPlugTreeBuilding::ReadBuilding(CClassicArchive& ar)
{
    auto building = std::make_unique<CCrystalBuilding>();
    building->Archive(ar, GetPatternFactory());
    SetBuilding(std::move(building));
}

void CPlugTreeBuilding::SetUnits(s32 w, s32 h)
{
    s32 w0 = 0, h0 = 0;
    GetUnits(w0, h0);
    if (w == w0 && h == h0)
        return;
    m_Building->ClearCells();
    m_Building->SetUnitSize(w, h);
}

void CPlugTreeBuilding::TellKitIndices()
{
    for (u32 n = 0; n < m_Kits.GetCount(); ++n)
        m_Kits[n]->SetIndex(n);
}

void CPlugTreeBuilding::ArchiveKits(CClassicArchive& ar)
{
    u32 version = KitListVersion;
    if (ar.IsWriting())
    {
        u32 count = m_Kits.GetCount();
        ar.WriteNat32(&version);
        ar.WriteNat32(&count);
        for (u32 n = 0; n < count; ++n)
        {
            CMwNod* nod = m_Kits[n].Get();
            ar.ArchiveNodRef(nod);
        }
        return;
    }
    u32 count = 0;
    ar.ReadNat32(&version);
    ar.ReadNat32(&count);
    // Every reference takes at least one byte.
    const CClassicBuffer* buffer = ar.GetBuffer();
    if (buffer && count > buffer->GetRemaining())
        throw CClassicBufferException(0, CFastString("building kits: count beyond the bytes left"));
    m_Kits.Clear();
    m_Kits.Reserve(count);
    for (u32 n = 0; n < count; ++n)
    {
        // Read as a reference the load lets go unless the list takes it: a
        // missing node or one that is not a kit is dropped.
        CMwNod* nod = CSystemNodArchive::ArchiveDroppedNodRef(ar);
        if (nod && nod->IsKindOf(CPlugBuildingKit::ClassId))
            m_Kits.Add(CMwNodRef<CPlugBuildingKit>(static_cast<CPlugBuildingKit*>(nod)));
    }
    TellKitIndices();
}

bool CPlugTreeBuilding::AddKit(CPlugBuildingKit* kit)
{
    if (!kit)
        return false;
    s32 w = 0, h = 0, kw = 0, kh = 0;
    GetUnits(w, h);
    kit->GetUnits(kw, kh);
    if (kit->GetPatternCount() != 0 && (kw != w || kh != h))
    {
        LogLine.Clear();
        LogLine.AppendFormat(
            "The kit cannot be used for this building: size (%d,%d) is <> from required size "
            "(%d,%d) !\r\n",
            kw, kh, w, h);
        LogFlush();
        return false;
    }
    for (u32 n = 0; n < m_Kits.GetCount(); ++n)
    {
        if (m_Kits[n].Get() == kit)
        {
            LogLine.Clear();
            LogLine.AppendFormat("This kit is already in the building (n\xC2\xB0 %u).\r\n", n);
            LogFlush();
            return false;
        }
    }
    m_Kits.Add(CMwNodRef<CPlugBuildingKit>(kit));
    kit->SetIndex(m_Kits.GetCount() - 1);
    return true;
}

void CPlugTreeBuilding::RemoveKit(u32 index)
{
    if (index >= m_Kits.GetCount())
        return;
    m_Kits.RemoveAt(index);
    TellKitIndices();
    m_Building->ClearCells();
}

void CPlugTreeBuilding::SetKit(u32 index, CPlugBuildingKit* kit)
{
    if (index >= m_Kits.GetCount() || !kit)
        return;
    m_Kits[index] = kit;
    kit->SetIndex(index);
}

void CPlugTreeBuilding::Generate(bool force)
{
    CPlugTree::Generate(force);
    if (!force)
        return;
    m_Building->Generate();
    m_Building->SetFacesVisible(false);
}

u32 CPlugTreeBuilding::AddPattern(u32, CMwNod*)
{
    return 0;
}

void CPlugTreeBuilding::RemovePattern(CMwNod*) {}

u32 CPlugTreeBuilding::FindPatternHandle(const CMwNod*) const
{
    return 0;
}

CMwNod* CPlugTreeBuilding::GetPattern(u32) const
{
    return nullptr;
}
