/*
 * Holds an ordered list of swell references and combines them. GetHeight sums the heights of the
 * swells flagged UsedForAssiette. GetHeightAndFoam sums every swell's height and multiplies their
 * foam factors. SetWind passes the wind on to each swell. The list is exposed as the Houles
 * container: VirtualSub removes an entry by index, and the AddHoule action appends a blank swell.
 * Null entries stay in the list and every query skips them.
 */
#include "scene/boat/SceneToySeaHouleTable.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "light/GxLightAccess.h"
#include "plug/image/PlugBitmap.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "system/SystemNodArchive.h"

#include <utility>

MW_REGISTER_CLASS(CSceneToySeaHouleTable, CMwNod)

static_assert(sizeof(CMwNodRef<CSceneToySeaHoule>) == sizeof(CMwNod*),
              "Houles is reflected as a buffer of nodes");

struct CSceneToySeaHouleTable::SMwMembers
{
    using C = CSceneToySeaHouleTable;
    static inline CMwMemberInfoAction AddHoule =
        MwMemberAction(Member_AddHoule, "AddHoule", MW_ACTION(C, AddHoule), "AddHoule", MwAccess_Write);
    // Reflected directly over m_HouleTable as a buffer of nodes, which is why each reference must
    // have the size of a plain pointer.
    static inline CMwMemberInfoContainer Houles = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Houles, "Houles",
        MW_FIELD(C, m_HouleTable), "Houles", MwAccess_Read | MwAccess_Sub | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Houle", &CSceneToySeaHoule::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&AddHoule, &Houles};
};
MW_REGISTER_MEMBERS(CSceneToySeaHouleTable, CSceneToySeaHouleTable::SMwMembers::Table)

CSceneToySeaHouleTable::CSceneToySeaHouleTable() = default;
CSceneToySeaHouleTable::~CSceneToySeaHouleTable() = default;

u32 CSceneToySeaHouleTable::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Houles)
        return CMwNod::VirtualSub(path, value);
    // The member itself is popped first, so the element index is the next item on the path.
    path->Pop(nullptr);
    u32 index = 0;
    // A missing index or one past the end is refused, and the list is left as it was.
    if (!MwPopElementIndex(path, value, index) || index >= m_HouleTable.GetCount())
        return MwParam_NullOrRange;
    RemoveHouleAt(index);
    return MwParam_Ok;
}

u32 CSceneToySeaHouleTable::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    {
        // Writes a u32 count followed by one reference per entry, null entries included. This is
        // the layout ReadHouleList expects.
        if (ar.IsWriting())
        {
            u32 count = m_HouleTable.GetCount();
            ar.WriteNat32(&count);
            for (CMwNodRef<CSceneToySeaHoule>& houle : m_HouleTable)
            {
                CMwNod* nod = houle.Get();
                CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneToySeaHoule::ClassId);
            }
            return 0;
        }
        // Reading replaces the list: ReadHouleList appends, so the old entries are dropped first.
        RemoveAllHoules();
        ReadHouleList(ar);
        return 0;
    }
    // The drawing values have chunks of their own and are not used by any query in this class,
    // except ClampMaxAmplitude, which scales the foam.
    case ClassId + 1:
        ar.ArchiveReal(&m_ClampMaxAmplitude);
        ar.ArchiveReal(&m_CoefMovTexture);
        return 0;
    case ClassId + 2:
        ar.ArchiveReal(&m_MinTextureView);
        ar.ArchiveReal(&m_MaxTextureView);
        ar.ArchiveReal(&m_CoefMinView);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CSceneToySeaHouleTable::ReadHouleList(CClassicArchive& ar)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    // Each reference takes at least 4 bytes (a text line at least 2):
    // a count beyond what remains is a damaged file.
    const CClassicBuffer* stream = ar.GetBuffer();
    const u64 least = ar.IsText() ? 2u : 4u;
    // With a binary archive, a count of 1000 needs at least 4000 remaining bytes. A missing buffer
    // also fails, before Reserve can be sized by an unchecked count.
    if (!stream || static_cast<u64>(count) * least > stream->GetRemaining())
    {
        CFastString text;
        text.Format("SeaHouleTable: %u swells beyond the bytes that remain", count);
        throw CClassicBufferException(0, text);
    }
    // Reserve comes only after the count has passed the check above.
    m_HouleTable.Reserve(m_HouleTable.GetCount() + count);
    for (u32 k = 0; k < count; ++k)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneToySeaHoule::ClassId);
        // A null reference read from the file is kept as a null entry, so indexes match the file.
        m_HouleTable.Add(CMwNodRef<CSceneToySeaHoule>(static_cast<CSceneToySeaHoule*>(nod)));
    }
}

u32 CSceneToySeaHouleTable::GetHeight(f32 x, f32 z, f32& height, f32 t) const
{
    height = 0.0f;
    for (const CMwNodRef<CSceneToySeaHoule>& houle : m_HouleTable)
    {
        // Null entries and swells not flagged UsedForAssiette add nothing to the height.
        if (!houle || !houle->m_UsedForAssiette)
            continue;
        f32 h = 0.0f;
        houle->GetHeight(x, z, h, t);
        height += h;
    }
    // The count returned includes skipped and null entries.
    return m_HouleTable.GetCount();
}

f32 CSceneToySeaHouleTable::GetHeightAndFoam(f32 x, f32 z, f32& height, f32 t) const
{
    height = 0.0f;
    // Foam starts at 1, the neutral value of the product. A fixed swell answers 1 outside its
    // rectangle and so leaves the product unchanged.
    f32 foam = 1.0f;
    for (const CMwNodRef<CSceneToySeaHoule>& houle : m_HouleTable)
    {
        // Unlike GetHeight, this ignores UsedForAssiette: every non-null swell counts here.
        if (!houle)
            continue;
        f32 h = 0.0f;
        f32 f = 1.0f;
        houle->GetHeightAndFoam(x, z, h, f, t);
        height += h;
        // Two swells answering 1.2 and 0.5 give 0.6. With ClampMaxAmplitude 0.8 the result is
        // 0.48.
        foam *= f;
    }
    return foam * m_ClampMaxAmplitude;
}

void CSceneToySeaHouleTable::SetWind(f32 direction, f32 strength)
{
    for (CMwNodRef<CSceneToySeaHoule>& houle : m_HouleTable)
        if (houle)
            houle->SetWind(direction, strength);
}

f32 CSceneToySeaHouleTable::GetTotalAmplitude() const
{
    f32 total = 0.0f;
    for (const CMwNodRef<CSceneToySeaHoule>& houle : m_HouleTable)
        if (houle)
            total += houle->m_Amplitude;
    return total;
}

void CSceneToySeaHouleTable::AddHoule()
{
    // A default swell has no texture, so it answers height 0 and foam 0 until a texture is set.
    CMwNodRef<CSceneToySeaHoule> houle = CMwNodRef<CSceneToySeaHoule>(new CSceneToySeaHoule);
    m_HouleTable.Add(houle);
}

CSceneToySeaHoule* CSceneToySeaHouleTable::AddHouleWithTexture(CPlugBitmap* bitmap, f32 representedX,
                                                               f32 representedZ, f32 amplitude, f32 speed)
{
    CMwNodRef<CSceneToySeaHoule> houle = CMwNodRef<CSceneToySeaHoule>(new CSceneToySeaHoule);
    houle->m_UsedForAssiette = 1;
    houle->m_Speed = speed;
    houle->SetRepresented(representedX, representedZ);
    // A wind of 0 leaves only the swell's delta angle in its cosine and sine.
    houle->SetWind(0.0f, 0.0f);
    houle->SetAmplitude(amplitude);
    // The texture is set last. SetAmplitude above rebuilt the table with no bitmap, so this call
    // makes the table that counts.
    houle->SetTexture(bitmap); // builds the height table
    m_HouleTable.Add(houle);
    return houle.Get();
}

void CSceneToySeaHouleTable::AppendHoule(CSceneToySeaHoule* houle)
{
    // A null pointer is stored as a null entry, which the queries then skip.
    m_HouleTable.Add(CMwNodRef<CSceneToySeaHoule>(houle));
}

void CSceneToySeaHouleTable::RemoveHouleAt(u32 index)
{
    const u32 count = m_HouleTable.GetCount();
    if (index >= count)
        return;
    // Entries after the index shift down one place, keeping their order.
    for (u32 k = index; k + 1 < count; ++k)
        m_HouleTable[k] = std::move(m_HouleTable[k + 1]);
    // The last slot still holds a moved-from reference and is cleared before removal. When index
    // is the last entry, no shift happens and this releases the removed swell itself.
    m_HouleTable[count - 1].Reset();
    m_HouleTable.RemoveLast();
}

void CSceneToySeaHouleTable::RemoveAllHoules()
{
    // Empties the whole list.
    m_HouleTable.Clear();
}
