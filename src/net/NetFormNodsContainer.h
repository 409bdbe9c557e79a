// CNetFormNodsContainer: a list of whole nodes (of any registered class)
// carried over the stream. Body: u32 count, then count node blocks
// (NetNodBlock.h). An empty container is the body 00 00 00 00.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "net/NetNod.h"

#include <vector>

class CNetFormNodsContainer : public CNetNod
{
    MW_DECLARE_CLASS(CNetFormNodsContainer, 0x1200A000)
public:
    CNetFormNodsContainer() = default;

    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return true; }

    void AddNod(CMwNod* nod) { m_Nods.emplace_back(nod); }
    u32 GetNodCount() const { return static_cast<u32>(m_Nods.size()); }
    CMwNod* GetNod(u32 index) const { return m_Nods[index].Get(); }

    std::vector<CMwNodRef<CMwNod>> m_Nods;
    u32 m_OwnsNods = 0; // set when the nodes were read
};
