// CNetFormModelerPlugin: a command for a modelling tool: a command code,
// nodes, placement records, strings and name pairs. The only compressed form;
// it goes over the stream. Body: u32 command, then by command:
//     0  one node block (m_Nod)
//     1  u32 n, n node blocks (m_Nods); u32 m, m placement records (52 raw
//        bytes: kind and twelve values, then the MwId); u32 k, k string pairs
//     2  the first string of m_Texts
//     3  the three strings of m_Texts
//     5  u32 n, n node blocks (m_Nods); u32 k, k string pairs
//     any other: nothing
// Numbers travel in their binary form: the process locale is never touched.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "net/NetNod.h"

#include <utility>
#include <vector>

// A placement: kind (0 from every constructor), twelve values (a GmIso4) and a name.
struct SNetModelerPlacement
{
    u32 m_Kind = 0;
    f32 m_Values[12] = {};
    MwId m_Id;
};

class CNetFormModelerPlugin : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormModelerPlugin, 0x1200E000)
public:
    static constexpr u32 PlacementRawBytes = 52;

    // The factory's form: its command comes from the body it reads.
    CNetFormModelerPlugin() = default;
    // Command 0 with the node.
    explicit CNetFormModelerPlugin(CMwNod* nod);
    // Command 5 with the two nodes and no pairs.
    CNetFormModelerPlugin(CMwNod* a, CMwNod* b);
    // Command 1: the node and one placement named by the name's identifier.
    CNetFormModelerPlugin(CMwNod* nod, const char* name);
    // Command 1: the node and one placement with the values.
    CNetFormModelerPlugin(CMwNod* nod, const f32 (&values)[12]);
    // Command 1 with copies of both lists.
    CNetFormModelerPlugin(const std::vector<CMwNod*>& nods,
                          const std::vector<SNetModelerPlacement>& placements);
    // Command 2 with the text as the first string.
    explicit CNetFormModelerPlugin(const char* text);
    // The command and nothing else.
    explicit CNetFormModelerPlugin(u32 command);

    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return true; }
    bool IsCompressed() const override { return true; }

    // Lets the carried nodes go: m_Nod for command 0, m_Nods for commands 1 and 5.
    void DeleteNods();

    u32 m_Command = 0;
    std::vector<CMwNodRef<CMwNod>> m_Nods;
    std::vector<SNetModelerPlacement> m_Placements;
    CFastString m_Texts[3];
    CMwNodRef<CMwNod> m_Nod;
    std::vector<std::pair<CFastString, CFastString>> m_Pairs;

private:
    void ArchiveNods(CClassicArchive& ar);
    void ArchivePairs(CClassicArchive& ar);
};
