// COrqMenuObject: the base of the game's menu widgets, a control container
// placed by menu files. Each widget refreshes itself from the game object
// once per frame from the moment it enters a scene: every entry adds one
// update command (scheme 22) to the toy's commands, so a widget that enters a
// scene twice updates twice a frame.
#pragma once

#include "control/ControlContainer.h"

class CSalvorin;

class COrqMenuObject : public CControlContainer
{
    MW_DECLARE_CLASS(COrqMenuObject, 0x2101B000)
public:
    COrqMenuObject();
    ~COrqMenuObject() override;

    // The container's start, then one more update command, run once at once.
    void OnAddedToScene() override;

    // The per-frame refresh of the widget from the game object.
    virtual void Update() = 0;

    // The game object singleton.
    static CSalvorin* GetGame();
};
