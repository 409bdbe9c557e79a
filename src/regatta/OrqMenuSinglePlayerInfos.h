// COrqMenuSinglePlayerInfos: the container of up to eight player entries
// ("Info1" to "Info8"), showing exactly the entries that have a player record.
#pragma once

#include "regatta/OrqMenuObject.h"

class COrqMenuSinglePlayerInfos : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuSinglePlayerInfos, 0x2102C000)
public:
    static constexpr u32 EntryCount = 8;

    COrqMenuSinglePlayerInfos();
    ~COrqMenuSinglePlayerInfos() override;

    // The container never moves the focus to a child itself.
    void SetFocusChild(CControl*) override {}
    // Entry i shown exactly when there is a record i.
    void Update() override;
};
