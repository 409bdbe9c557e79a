// COrqUITimer: a scene toy of the game's 2D overlays showing a time counting
// up or down from DeltaTime on the game clock, as "- " for a negative value
// and then the shown units among hours ("%2d"), minutes and seconds
// ("%02d"), separated by " : ". While started, a per-frame command refreshes
// the text when a shown unit can have changed. The game object stops the
// timer it holds when it tears its scenes down.
#pragma once

#include "foundation/base/FastString.h"
#include "geometry/GmVec2.h"
#include "scene/SceneToy.h"

#include <string>

class CMwCmdFastCall;
class CPlugFont;
class CPlugTree;
class CScene2d;

class COrqUITimer : public CSceneToy
{
    MW_DECLARE_CLASS(COrqUITimer, 0x2101A000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberCountMode = ClassId,
        MemberIsShowHour,
        MemberIsShowMinute,
        MemberIsShowSecond,
        MemberDeltaTime,
        MemberPause,
    };
    enum ECountMode : u32
    {
        CountMode_Normal = 0,
        CountMode_CountDown = 1,
    };

    COrqUITimer();
    // The command stopped, the font released.
    ~COrqUITimer() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The font (counted) and the count mode; a blank white text tree,
    // invisible, given to the toy.
    void Init(CPlugFont* font, u32 countMode);
    void AttachTo2dScene(CScene2d* scene);
    void Place(const GmVec2& position, const GmVec2& size);

    // Counting from now, shown, refreshed every frame.
    void Start();
    // The per-frame command back (when there is none), shown, from 0.
    void Resume() override;
    // Blank and hidden; no more command.
    void Stop();
    // The command gone and the toy hidden when it ran; nothing otherwise.
    void Halt();
    // Counting again from `ms`.
    void Reset(u32 ms);
    // Ignored when all three are off.
    void SetShow(bool hours, bool minutes, bool seconds);
    // Does nothing.
    void Pause() {}

    // The per-frame step: a refresh once a shown unit can have changed.
    void Tick();
    // The value and its text now.
    void Refresh();
    // The text of a value in seconds with the units chosen.
    static std::string FormatValue(f32 seconds, bool hours, bool minutes, bool showSeconds);

    const std::string& GetShownText() const { return m_ShownText; }
    f32 GetValue() const { return m_Value; }
    bool IsRunning() const { return m_Cmd != nullptr; }
    CPlugTree* GetTextTree() const { return m_TextTree; }

    u32 m_CountMode = CountMode_Normal;
    u32 m_ShowHour = 0;
    u32 m_ShowMinute = 1;
    u32 m_ShowSecond = 1;
    u32 m_DeltaTime = 0;

private:
    void SetTextTree(const char* text);

    u32 m_StartTime = 0;
    u32 m_LastRefreshTime = 0;
    f32 m_Value = 0.f;
    CPlugTree* m_TextTree = nullptr; // held by the toy's solid
    CMwNodRef<CPlugFont> m_Font;
    GmVec2 m_CharSize;
    CScene2d* m_Scene2d = nullptr;
    CMwCmdFastCall* m_Cmd = nullptr; // held by m_Mechs
    std::string m_ShownText;
};
