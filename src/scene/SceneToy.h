// CSceneToy: a mobil with behaviour of its own. Its commands live in the
// embedded container m_Mechs (fast calls the toy and its subclasses add,
// usually when constructed); the container is switched on when the toy
// enters a scene and off when it leaves, without losing its commands, so a
// toy runs exactly while it is in a scene and resumes where it was when it
// comes back. With a life time (ms of the game clock) the toy detaches
// itself that long after each entry into a scene.
//
// The life-time check is added to m_Mechs once, at the first entry with a
// life time, and kept: each entry restarts the count, never adds a second
// check (a toy coming back runs one check per frame).
#pragma once

#include "foundation/cmd/MwCmdContainer.h"
#include "geometry/GmVec2.h"
#include "scene/SceneMobil.h"

class CSceneToy : public CSceneMobil
{
    MW_DECLARE_CLASS(CSceneToy, 0x0A012000)
public:
    CSceneToy();
    // Uninstalls the commands (the container then releases them).
    ~CSceneToy() override;

    // The scene object's after-load work, then the tree's box refreshed
    // (recursively) when the item has a solid with a tree.
    void OnLoaded() override;
    // The mobil's entry; with a life time the count starts at the game
    // clock's time of the frame (the check added the first time); then every
    // command of m_Mechs is installed.
    void OnAddedToScene() override;
    // Every command of m_Mechs uninstalled (kept), then the mobil's leaving.
    void OnRemovedFromScene() override;

    // The fast call of scheme 22: detaches the toy once the game clock is at
    // or past start + life time (unsigned); nothing with no life time.
    void CheckLifetime();
    // start + life time - the game clock's time of the frame.
    s32 GetRemainingLifetime() const;
    u32 GetLifeTime() const { return m_LifeTime; }
    void SetLifeTime(u32 ms) { m_LifeTime = ms; }
    u32 GetStartTime() const { return m_StartTime; }

    // Re-lays the text of the tree's visual when it is a text visual (colour
    // white); nothing for any other visual or without a tree.
    void ChangeText(const char* text, const GmVec2& size);

    CMwCmdContainer m_Mechs;

    // The game clock's time of the current frame (0 without scheduler).
    static u32 GameTimeNow();
    // The game clock's time of the timed step being run (a frame may run
    // several; 0 without scheduler).
    static u32 StepTimeNow();

private:
    u32 m_LifeTime = 0;  // ms, 0: none
    u32 m_StartTime = 0; // ms of the game clock
    bool m_HasLifetimeCheck = false;
};
