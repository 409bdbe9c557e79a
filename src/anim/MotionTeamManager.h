// CMotionTeamManager: the crew track of a boat, which walks the crew members
// over the deck and plays the animation of a crew manoeuvre. Least form until
// the crew members and their manoeuvres are built: the track keeps which
// manoeuvre was asked last and how many were asked, whether the crew is
// shown, the deck it walks on and the animations its members may play; it
// holds no crew tree yet.
#pragma once

#include "anim/MotionTrack.h"

class CFuncPathMesh;
class CMwRefBuffer;

class CMotionTeamManager : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTeamManager, 0x08044000)
public:
    static constexpr u32 NoAction = 0xFFFFFFFFu;

    CMotionTeamManager() = default;
    ~CMotionTeamManager() override = default;

    // Starts the crew manoeuvre of that index.
    void PlayActionIndex(u32 index);
    // Shows or hides every crew tree; answers the number of crew trees.
    u32 SetTeamVisible(bool visible);

    // The deck the crew walks on (not counted, none allowed).
    void SetFuncPathMesh(CFuncPathMesh* mesh) { m_FuncPathMesh = mesh; }
    CFuncPathMesh* GetFuncPathMesh() const { return m_FuncPathMesh; }
    // The animations every crew member can play: the owner's list (not
    // counted, none allowed).
    void SetAnimList(CMwRefBuffer* list) { m_AnimList = list; }
    CMwRefBuffer* GetAnimList() const { return m_AnimList; }

    u32 GetLastPlayedAction() const { return m_LastPlayedAction; }
    u32 GetPlayedActionCount() const { return m_PlayedActionCount; }
    bool IsTeamVisible() const { return m_bTeamVisible != 0; }

private:
    u32 m_LastPlayedAction = NoAction;
    u32 m_PlayedActionCount = 0;
    u32 m_bTeamVisible = 1;
    CFuncPathMesh* m_FuncPathMesh = nullptr;
    CMwRefBuffer* m_AnimList = nullptr;
};
