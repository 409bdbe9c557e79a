// COrqRadarDock: the radar of the race HUD, a plan view centred on the local
// boat. A marker for each boat (the local one pale yellow, a boat with
// priority over it green, one it has priority over red) and each course
// mark (the next one red while racing; on the final leg the finish line's
// two ends), shown only inside the radar area; zoom buttons; switches for
// the other boats, the marks and the laylines. The laylines (the best-angle
// courses of the current leg from the goal: the next mark, or on the final
// leg the finish line's middle), the course axis and the ring on the goal
// (the mark zone) are drawn by the radar's own 2D scene laid over the radar
// area.
//
// A folding dock made in code by the UI player: no class record.
#pragma once

#include "geometry/GmBox.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"
#include "regatta/OrqHudDock.h"

class COrqCompetitor;
class COrqRegatta;
class COrqUIPlayer;
class CPlugShader;
class CPlugTree;
class CScene2d;
class CSceneMobil;
class CSceneToyBoat;

class COrqRadarDock : public COrqHudDock
{
public:
    static constexpr const char* HandleName = "dockRadar";
    static constexpr u32 Side = 0;
    // A race has at most eight boats and eight course marks.
    static constexpr u32 MarkerCount = 8;
    static constexpr f32 InitialRange = 150.0f;
    static constexpr f32 ZoomInFactor = 0.66666f;
    static constexpr f32 ZoomOutFactor = 1.5f;
    // The laylines are offered below this difficulty level.
    static constexpr u32 LaylineLevels = 2;
    // Language slots of the buttons' tooltips.
    static constexpr u32 ButtonSlots[5] = {43, 44, 47, 45, 46};

    enum EButton : u32
    {
        Button_ZoomIn = 0,
        Button_ZoomOut,
        Button_Laylines,
        Button_Boats,
        Button_Marks,
        ButtonCount,
    };
    enum ELine : u32
    {
        Line_First = 0,
        Line_Second,
        Line_Axis,
        LineCount,
    };

    COrqRadarDock();
    // Releases the elements, the radar scene and its mobil.
    ~COrqRadarDock() override;

    // The dock, the markers (not pickable), the radar area and its
    // highlight quad, the buttons, the radar scene over the radar area on
    // the HUD camera, the lines and the ring (made once); shown.
    void BuildVisual() override;
    // The five buttons by their trees; else the dock's behaviour.
    void SetPickedItem(CPlugTree* tree) override;
    // Zoom and switches while unfolded; the handle folds.
    void OnElementAction(COrqUIBase* element) override;
    // Hover shaders of the buttons and their tooltips.
    void SetFocusedElement(COrqUIBase* element) override;

    // The dock on side 0 and its elements; the UI player gives the HUD
    // camera the radar scene is laid over.
    void Setup(const char* solidName, COrqUIBase* parent, COrqUIPlayer* ui);
    // Each frame from the UI player.
    void Update(CSceneToyBoat* boat);
    // The radar scene shown or hidden as the dock and the display stand.
    void RefreshSceneShown();

    // The world position p (x, z) around the centre c in the dock's frame
    // and in the radar scene (-1 to 1 over the radar area).
    GmVec2 ToHud(const GmVec2& p, const GmVec2& c) const;
    GmVec3 ToRadar(const GmVec2& p, const GmVec2& c) const;

    f32 GetRangeX() const { return m_RangeX; }
    f32 GetRangeY() const { return m_RangeY; }
    bool AreLaylinesOn() const { return m_Laylines; }
    bool AreBoatsOn() const { return m_ShowBoats; }
    bool AreMarksOn() const { return m_ShowMarks; }
    u32 GetMarkCount() const { return m_MarkCount; }
    const GmVec3& GetRadarCentre() const { return m_RadarCentre; }
    COrqUIBase* GetBoatMarker(u32 k) const { return k < MarkerCount ? m_Boats[k].Get() : nullptr; }
    COrqUIBase* GetMarkMarker(u32 k) const { return k < MarkerCount ? m_Marks[k].Get() : nullptr; }
    COrqUIBase* GetRadar() const { return m_Radar.Get(); }
    COrqUIBase* GetButton(u32 b) const { return b < ButtonCount ? m_Buttons[b].Get() : nullptr; }
    CScene2d* GetRadarScene() const { return m_RadarScene.Get(); }
    CSceneMobil* GetRadarMobil() const { return m_RadarMobil.Get(); }
    CPlugTree* GetLine(u32 line) const { return line < LineCount ? m_Lines[line].Get() : nullptr; }
    CPlugTree* GetRing() const { return m_Ring.Get(); }
    CPlugTree* GetHighlight() const { return m_Highlight.Get(); }

private:
    bool IsUnfolded() const { return GetState() == 0 && !IsAnimating(); }
    // The radar scene shows while unfolded and still, over a radar area (a
    // solid without one gives it no place to draw), and while the UI
    // player's display is drawn.
    bool IsSceneShown() const;
    // Places the marker at the position turned by the heading, then shows
    // it only while wholly inside the radar area.
    void PlaceMarker(COrqUIBase* marker, const GmVec2& p, const GmVec2& c, f32 heading);
    void ClipMarker(COrqUIBase* marker);
    void BuildRadarScene();
    // The finish line's middle, or the given start line's middle without
    // both finish ends.
    static GmVec2 FinishMiddle(const COrqRegatta& regatta, const GmVec2& startMiddle);
    void BuildLines();
    void UpdateBoats(const COrqCompetitor* s, const GmVec2& c);
    void UpdateMarks(const COrqCompetitor* s, const GmVec2& c);
    void UpdateLaylines(const COrqCompetitor* s, const GmVec2& c);
    void ShowLines(bool shown);
    void SetLine(u32 line, const GmVec3& from, const GmVec3& to, bool shown);

    CMwNodRef<COrqUIBase> m_Boats[MarkerCount];
    CMwNodRef<COrqUIBase> m_Marks[MarkerCount];
    CMwNodRef<COrqUIBase> m_Radar;
    CMwNodRef<COrqUIBase> m_Buttons[ButtonCount];
    GmVec3 m_RadarCentre{0.f, 0.f, 0.f};
    GmBox m_RadarBox{};
    f32 m_RangeX = InitialRange;
    f32 m_RangeY = InitialRange;
    bool m_Laylines = true;
    bool m_ShowBoats = true;
    bool m_ShowMarks = true;
    u32 m_MarkCount = 0;
    COrqUIPlayer* m_UI = nullptr; // weak: the UI player owns the dock
    CMwNodRef<CScene2d> m_RadarScene;
    CMwNodRef<CSceneMobil> m_RadarMobil;
    CMwNodRef<CPlugTree> m_Highlight;
    CMwNodRef<CPlugTree> m_Lines[LineCount];
    CMwNodRef<CPlugTree> m_Ring;
};
