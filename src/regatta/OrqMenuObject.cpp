#include "regatta/OrqMenuObject.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "regatta/Salvorin.h"

MW_REGISTER_ABSTRACT(COrqMenuObject, CControlContainer)

COrqMenuObject::COrqMenuObject() = default;

COrqMenuObject::~COrqMenuObject() = default;

void COrqMenuObject::OnAddedToScene()
{
    CControlContainer::OnAddedToScene();
    m_Mechs.AddFastCall(this, &COrqMenuObject::Update, EMwScheme_Update);
    Update();
}

// Menu objects are placed by menu files, and the game object is the one
// every menu object reaches: it is global here.
CSalvorin* COrqMenuObject::GetGame()
{
    return CSalvorin::Get();
}
