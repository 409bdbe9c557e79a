// CGameStageProps: a set of objects that live and die with a stage (its
// triggers, the mobils it places, the sounds it keeps loaded). A prop
// belongs to one stage, which adopts it (Stage set) and holds it until the
// stage goes; the stage drives it through Begin, Start and Stop and tells it
// when its game or scene changes.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CGameStage;

class CGameStageProps : public CMwNod
{
    MW_DECLARE_CLASS(CGameStageProps, 0x03039000)
public:
    CGameStageProps();
    ~CGameStageProps() override;

    MwId* GetMwIdPtr() override { return &m_Id; }

    // ---- Operations added, in table order ----
    // The stage's scripts have just run: a new cycle begins.
    virtual void Begin() = 0;
    // The stage starts playing.
    virtual void Start() = 0;
    // The stage stops playing.
    virtual void Stop() = 0;
    // The stage's game changed (nothing here).
    virtual void OnGameSet();
    // The stage's scene changed (nothing here).
    virtual void OnSceneSet();

    CGameStage* GetStage() const { return m_Stage; }
    // Set by the stage that adopts the prop, cleared when it lets go.
    void SetStage(CGameStage* stage) { m_Stage = stage; }

    MwId m_Id;

private:
    CGameStage* m_Stage = nullptr; // not counted: the stage holds the prop
};
