// CHmsCorpus: one placement of an item in a zone. Least form, kept until the
// managed scene's own work completes it in place: the zone element with the
// back-reference to its item.
#pragma once

#include "hms/HmsZoneElem.h"

class CHmsItem;

class CHmsCorpus : public CHmsZoneElem
{
    MW_DECLARE_CLASS(CHmsCorpus, 0x06002000)
public:
    CHmsCorpus();
    ~CHmsCorpus() override;

    // The item this corpus places (not counted: the item owns its corpuses).
    CHmsItem* GetItem() const { return m_Item; }
    void SetItem(CHmsItem* item) { m_Item = item; }

private:
    CHmsItem* m_Item = nullptr;
};
