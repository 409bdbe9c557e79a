/*
 * Registers the test stage and scene so that files can name them, and builds the scene's sector
 * with two mobils.
 */
#include "GameStageTestUtil.h"

MW_REGISTER_CLASS(CTestStage, CGameStage)
MW_REGISTER_CLASS(CTestScene3d, CScene3d)

CTestScene3d::CTestScene3d()
{
    CSceneSector* sector = AddNewSector(0);
    sector->SetIdName("Harbour");
    // Added first, so the tests find it as mobil 0.
    AddSceneMobil(sector, "Buoy");
    AddSceneMobil(sector, "Rock", 10.f);
}
