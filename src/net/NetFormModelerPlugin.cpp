/*
 * Builds and archives the modelling-tool command form. The constructors fill only the fields their
 * command uses. Archive writes or reads the command, then, by command, nodes, placements, texts
 * and string pairs; commands 1 and 5 share ArchiveNods and ArchivePairs. On reading, each counted
 * list goes through NetCheckCount before anything is sized from its count.
 */
#include "net/NetFormModelerPlugin.h"

#include "foundation/base/ClassicArchive.h"
#include "net/NetNodBlock.h"

MW_REGISTER_CLASS(CNetFormModelerPlugin, CNetNod)

static_assert(sizeof(u32) + sizeof(SNetModelerPlacement::m_Values) ==
              CNetFormModelerPlugin::PlacementRawBytes);

CNetFormModelerPlugin::CNetFormModelerPlugin(CMwNod* nod) : m_Command(0), m_Nod(nod) {}

CNetFormModelerPlugin::CNetFormModelerPlugin(CMwNod* a, CMwNod* b) : m_Command(5)
{
    m_Nods.emplace_back(a);
    m_Nods.emplace_back(b);
}

// The placement's kind and values stay 0; only its identifier comes from the name.
CNetFormModelerPlugin::CNetFormModelerPlugin(CMwNod* nod, const char* name) : m_Command(1)
{
    m_Nods.emplace_back(nod);
    SNetModelerPlacement placement;
    placement.m_Id = MwId::CreateFromName(name);
    m_Placements.push_back(placement);
}

// The placement's identifier keeps its default value; only the twelve values are set.
CNetFormModelerPlugin::CNetFormModelerPlugin(CMwNod* nod, const f32 (&values)[12]) : m_Command(1)
{
    m_Nods.emplace_back(nod);
    SNetModelerPlacement placement;
    for (u32 i = 0; i < 12; ++i)
        placement.m_Values[i] = values[i];
    m_Placements.push_back(placement);
}

CNetFormModelerPlugin::CNetFormModelerPlugin(const std::vector<CMwNod*>& nods,
                                             const std::vector<SNetModelerPlacement>& placements)
    : m_Command(1), m_Placements(placements)
{
    for (CMwNod* nod : nods)
        m_Nods.emplace_back(nod);
}

CNetFormModelerPlugin::CNetFormModelerPlugin(const char* text) : m_Command(2)
{
    m_Texts[0] = text;
}

CNetFormModelerPlugin::CNetFormModelerPlugin(u32 command) : m_Command(command) {}

// Commands 2, 3, 4 and above 5 hold no nodes here, so nothing is released for them. Command 0
// leaves m_Nods alone, and commands 1 and 5 leave m_Nod alone.
void CNetFormModelerPlugin::DeleteNods()
{
    if (m_Command == 0)
        m_Nod.Reset();
    else if (m_Command == 1 || m_Command == 5)
        m_Nods.clear();
}

void CNetFormModelerPlugin::ArchiveNods(CClassicArchive& ar)
{
    u32 count = static_cast<u32>(m_Nods.size());
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CMwNodRef<CMwNod>& nod : m_Nods)
            NetArchiveNodBlock(ar, nod);
        return;
    }
    // The count is checked before a vector is sized from it.
    NetCheckCount(ar, count, 4);
    // Blocks are read into a fresh vector that is swapped in at the end, so m_Nods changes only
    // once every block has been read.
    std::vector<CMwNodRef<CMwNod>> read(count);
    for (CMwNodRef<CMwNod>& nod : read)
        NetArchiveNodBlock(ar, nod);
    m_Nods.swap(read);
}

void CNetFormModelerPlugin::ArchivePairs(CClassicArchive& ar)
{
    u32 count = static_cast<u32>(m_Pairs.size());
    ar.ArchiveNat32(&count);
    // On reading, assign replaces the old pairs with count empty pairs, which the loop then fills.
    // On writing, the loop writes the current pairs.
    NetCheckCount(ar, count, 8);
    if (!ar.IsWriting())
        m_Pairs.assign(count, {});
    for (auto& pair : m_Pairs)
    {
        ar.ArchiveString(&pair.first);
        ar.ArchiveString(&pair.second);
    }
}

u32 CNetFormModelerPlugin::Archive(CClassicArchive& ar)
{
    ar.ArchiveNat32(&m_Command);
    switch (m_Command)
    {
    case 0:
        NetArchiveNodBlock(ar, m_Nod);
        break;
    case 1:
    {
        ArchiveNods(ar);
        u32 count = static_cast<u32>(m_Placements.size());
        ar.ArchiveNat32(&count);
        // The figure passed per placement is 52 + 4 = 56.
        NetCheckCount(ar, count, PlacementRawBytes + 4);
        if (!ar.IsWriting())
            m_Placements.assign(count, {});
        for (SNetModelerPlacement& placement : m_Placements)
        {
            // Kind and values go as raw bytes in their binary form, followed by the identifier.
            // Each record is 52 raw bytes plus the MwId.
            ar.ArchiveData(&placement.m_Kind, sizeof(placement.m_Kind));
            ar.ArchiveData(placement.m_Values, sizeof(placement.m_Values));
            placement.m_Id.Archive(ar);
        }
        ArchivePairs(ar);
        break;
    }
    case 2:
        ar.ArchiveString(&m_Texts[0]);
        break;
    case 3:
        // All three strings of m_Texts, in order.
        ar.ArchiveString(m_Texts, 3);
        break;
    case 5:
        ArchiveNods(ar);
        ArchivePairs(ar);
        break;
    // Command 4 and any command above 5 carry nothing after the command.
    default:
        break;
    }
    return 0;
}
