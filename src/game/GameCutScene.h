// CGameCutScene: a scripted sequence that takes over the view. Least form,
// kept until the cut scenes' own work completes it in place: the abstract
// class with its start and stop operations.
#pragma once

#include "game/GameNod.h"

class CGameCutScene : public CGameNod
{
    MW_DECLARE_CLASS(CGameCutScene, 0x03020000)
public:
    CGameCutScene();
    ~CGameCutScene() override;

    // Starts the cut scene (which tells the application it begins).
    virtual void Start() = 0;
    // Stops the cut scene (which tells the application it ends).
    virtual void Stop() = 0;
};
