/*
 * Each frame, shows or hides the eight named player entries so that only entries backed by a race
 * player record are visible.
 */
#include "regatta/OrqMenuSinglePlayerInfos.h"

#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuUtil.h"

MW_REGISTER_CLASS(COrqMenuSinglePlayerInfos, COrqMenuObject)

COrqMenuSinglePlayerInfos::COrqMenuSinglePlayerInfos() = default;

COrqMenuSinglePlayerInfos::~COrqMenuSinglePlayerInfos() = default;

void COrqMenuSinglePlayerInfos::Update()
{
    const u32 records = OrqMenuRecordCount(GetGame());
    for (u32 i = 0; i < EntryCount; ++i)
    {
        CFastString name;
        name.Format("Info%u", i + 1);
        CControl* child = OrqMenuFindChild(*this, name.GetText());
        // Missing children and children of another class are skipped. With 3 records, Info1 to
        // Info3 show and Info4 to Info8 hide.
        if (child && child->IsKindOf(COrqMenuPlayerInfos::ClassId))
            static_cast<COrqMenuPlayerInfos*>(child)->ShowControls(i < records);
    }
}
