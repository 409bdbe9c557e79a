#include "hms/HmsItem.h"

#include "hms/HmsCorpus.h"

MW_REGISTER_CLASS(CHmsItem, CMwNod)

CHmsItem::CHmsItem() = default;

CHmsItem::~CHmsItem()
{
    for (CMwNodRef<CHmsCorpus>& corpus : m_Corpuses)
        corpus->SetItem(nullptr);
}

CHmsCorpus* CHmsItem::GetCorpus(u32 index) const
{
    return index < m_Corpuses.GetCount() ? m_Corpuses[index].Get() : nullptr;
}

CHmsCorpus* CHmsItem::AddCorpus()
{
    CHmsCorpus* corpus = new CHmsCorpus;
    corpus->SetItem(this);
    m_Corpuses.Add(CMwNodRef<CHmsCorpus>(corpus));
    return corpus;
}

CHmsCorpus* CHmsItem::FindCorpus(const CHmsZone* zone) const
{
    for (const CMwNodRef<CHmsCorpus>& corpus : m_Corpuses)
        if (corpus->GetZone() == zone)
            return corpus.Get();
    return nullptr;
}

CHmsZone* CHmsItem::GetCorpusZone(u32 index) const
{
    CHmsCorpus* corpus = GetCorpus(index);
    return corpus ? corpus->GetZone() : nullptr;
}
