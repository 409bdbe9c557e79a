// CSceneToyHelper: a toy made at run time by code (the text toys of the game
// modes). Not a registered class: it answers as CSceneToy, with the same
// fields and operations, and is never written to a file by its own class.
#pragma once

#include "scene/SceneToy.h"

class CSceneToyHelper : public CSceneToy
{
public:
    CSceneToyHelper();
    ~CSceneToyHelper() override;
};
