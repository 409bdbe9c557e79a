// CHmsItem: a thing that can be placed in the managed scene. Least form, kept
// until the managed scene's own work completes it in place: its corpuses
// (counted, the first is the main one) and the back-reference to the node
// that owns it (a scene mobil).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CHmsCorpus;
class CHmsZone;

class CHmsItem : public CMwNod
{
    MW_DECLARE_CLASS(CHmsItem, 0x06003000)
public:
    CHmsItem();
    ~CHmsItem() override;

    // Not counted: the owner holds the item.
    CMwNod* GetOwner() const { return m_Owner; }
    void SetOwner(CMwNod* owner) { m_Owner = owner; }

    u32 GetCorpusCount() const { return m_Corpuses.GetCount(); }
    CHmsCorpus* GetCorpus(u32 index) const;
    // Appends a new corpus of this item, outside any zone.
    CHmsCorpus* AddCorpus();
    // The corpus in that zone, or null.
    CHmsCorpus* FindCorpus(const CHmsZone* zone) const;
    // The zone of the corpus at that index, or null.
    CHmsZone* GetCorpusZone(u32 index) const;

private:
    CMwNod* m_Owner = nullptr;
    CFastBuffer<CMwNodRef<CHmsCorpus>> m_Corpuses;
};
