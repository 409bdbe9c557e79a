// COrqRegatta: the stage of one race. It holds the course (the ordered course
// components: the two start line ends, the marks, the two finish line ends),
// the game mobils of the course, the start and finish line quads, the three
// passing indicators, the gun, the number of laps and the race clock.
//
// The course buffers hold plain pointers (reflection reads them), one
// reference each. The regatta binds to a scene (SetScene): it finds the sea,
// the wind and the current there, binds the scene's mobils to them and puts
// the course mobils and the indicators into the scene's first sector.
//
// COrqCourseDisplay: what one rendering camera shows of the course (its start
// and finish lines, its passing and finish indicators); the regatta keeps one
// per camera.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwChunkListOverride.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "game/GameStage.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec4.h"

class CGameMobil;
class CHmsCamera;
class COrqCourseComponent;
class CPlugShaderApply;
class CPlugSound;
class CPlugTree;
class CScene3d;
class CSceneMobil;
class CSceneToyMeteo;
class CSceneToySea;
class CSalvorin;

// What one rendering camera shows of the course.
struct COrqCourseDisplay
{
    CHmsCamera* m_Camera = nullptr; // key of the record
    GmVec4 m_StartColor = {0.f, 0.f, 0.f, 0.f};
    u32 m_StartShown = 0;
    GmVec4 m_FinishColor = {0.f, 0.f, 0.f, 0.f};
    u32 m_FinishShown = 0;
    u32 m_FinishIndicatorShown = 0;
    u32 m_RightIndicatorShown = 0;
    u32 m_LeftIndicatorShown = 0;
    GmIso4 m_FinishIndicatorLocation = GmIso4Identity;
    GmIso4 m_RightIndicatorLocation = GmIso4Identity;
    GmIso4 m_LeftIndicatorLocation = GmIso4Identity;
};

class COrqRegatta : public CGameStage
{
    MW_DECLARE_CLASS(COrqRegatta, 0x21002000)
    MW_DECLARE_MEMBERS();
    // The stage's scene-and-game chunk is neither read nor written: the
    // regatta's scene is in its own chunk.
    MW_CHUNK_LIST_OVERRIDING(CGameStage, ({CGameStage::Chunk_SceneGame, 0}), {ClassId, MwChunk_ReadWrite},
                             {ClassId + 1, MwChunk_ReadWrite}, {ClassId + 2, MwChunk_Read},
                             {ClassId + 3, MwChunk_ReadWrite}, {ClassId + 4, MwChunk_ReadWrite},
                             {ClassId + 5, MwChunk_ReadWrite}, {ClassId + 6, MwChunk_ReadWrite},
                             {ClassId + 7, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_CourseStartLocations = ClassId,
        Member_CourseComponents,
        Member_CourseMobils,
        Member_Nombredetours,
        Member_RemainingTime,
        Member_LeftPassingIndicator,
        Member_RightPassingIndicator,
        Member_StartEndLineIndicator,
        Member_StartLineShader,
        Member_EndLineShader,
        Member_RotationSpeed,
        Member_BounceSpeed,
        Member_BounceAmplitude,
        Member_GunSound,
    };
    enum : u32
    {
        Chunk_Course = ClassId,
        Chunk_Laps,
        Chunk_OldFlag,
        Chunk_Scene,
        Chunk_Indicators,
        Chunk_Animation,
        Chunk_Gun,
        Chunk_LineShaders,
    };
    // The version word of each course array (ignored when read).
    static constexpr u32 CourseArrayVersion = 10;
    // The real that follows the laps (ignored when read).
    static constexpr f32 LapsTrailer = 30.f;

    COrqRegatta();
    ~COrqRegatta() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // After a load: a component whose game mobil the course mobils do not
    // hold loses it (it would dangle otherwise).
    void OnLoaded() override;
    // A regatta has no default props.
    void AddDefaultProps() override {}

    // The regatta created last and not yet destroyed; null when none.
    static COrqRegatta* GetCurrent();

    // ---- Course queries (course order) ----
    void GetStartLineEnds(COrqCourseComponent*& left, COrqCourseComponent*& right) const;
    void GetFinishLineEnds(COrqCourseComponent*& left, COrqCourseComponent*& right) const;
    COrqCourseComponent* GetFirstMark() const;
    // The component after the given one when it is a mark; else null.
    COrqCourseComponent* GetNextMark(const COrqCourseComponent* component) const;
    s32 GetComponentIndex(const COrqCourseComponent* component) const;
    // Exactly six components.
    bool IsMatchRace() const;
    u32 GetNombredetours() const { return m_NumberOfRounds; }
    void SetNombredetours(u32 n) { m_NumberOfRounds = n; }
    // The game object running this regatta's race, which draws the start
    // slots and plays the gun; not counted (the game holds the regatta), set
    // by the game when the regatta becomes its current one. Null: no draws
    // (the lower bound) and the audio engine's global port.
    void SetRaceGame(CSalvorin* game) { m_RaceGame = game; }
    CSalvorin* GetRaceGame() const { return m_RaceGame; }

    // ---- Course editing ----
    COrqCourseComponent* AddCourseComponent();
    void RemoveCourseComponent(u32 index);
    CGameMobil* AddStartLocation();
    void RemoveStartLocation(u32 index);
    CGameMobil* GetStartLocation(u32 index) const;
    CGameMobil* FindCourseMobil(const CSceneMobil* sceneMobil) const;
    // The existing entry; else a new one wrapping the mobil is appended and
    // null is answered.
    CGameMobil* FindOrAddCourseMobil(CSceneMobil* sceneMobil);
    // 1 when an entry wraps the mobil (it becomes the component's mobil), else 0.
    u32 AttachCourseMobil(CSceneMobil* sceneMobil, COrqCourseComponent* component);
    // Components holding the entry lose it; the entry is released.
    void RemoveCourseMobil(u32 index);

    u32 GetCourseComponentCount() const { return m_CourseComponents.GetCount(); }
    COrqCourseComponent* GetCourseComponent(u32 index) const { return m_CourseComponents[index]; }
    u32 GetCourseMobilCount() const { return m_CourseMobils.GetCount(); }
    CGameMobil* GetCourseMobil(u32 index) const { return m_CourseMobils[index]; }
    u32 GetStartLocationCount() const { return m_CourseStartLocations.GetCount(); }

    // ---- Scene binding ----
    // The scene; a new one with one sector when there is none.
    CScene3d* GetScene();
    // Unbinds from the current scene and binds to the new one (counted);
    // the stage's props are not told.
    void SetScene(CScene3d* scene);
    // Moves a site scene's content into the regatta's scene (both with
    // exactly one sector).
    void MergeSiteScene(CScene3d* site);
    // A boat gets sea, wind and current; pitching tracks and bow sprays the sea.
    static void BindMobil(CSceneMobil* mobil, CSceneToySea* sea, CSceneToyMeteo* wind,
                          CSceneToyMeteo* current);
    CSceneToySea* GetSea() const { return m_Sea.Get(); }
    CSceneToyMeteo* GetWind() const { return m_Wind.Get(); }
    CSceneToyMeteo* GetCurrentField() const { return m_Current.Get(); }

    // ---- Line quads ----
    void BuildLineMobil(CScene3d* scene);
    void BuildLineQuads();
    void DestroyLineMobil();
    // Line shaders applied, every vertex put on the sea.
    void UpdateLineQuads();
    CSceneMobil* GetLineMobil() const { return m_LineMobil; }

    // ---- Reference members ----
    void SetStartLineShader(CPlugShaderApply* shader);
    void SetEndLineShader(CPlugShaderApply* shader);
    void SetGunSound(CPlugSound* sound);
    CPlugShaderApply* GetStartLineShader() const { return m_StartShader; }
    CPlugShaderApply* GetEndLineShader() const { return m_EndShader; }
    CPlugSound* GetGunSound() const { return m_GunSound; }
    CSceneMobil* GetLeftPassingIndicator() const { return m_LeftPassingIndicator; }
    CSceneMobil* GetRightPassingIndicator() const { return m_RightPassingIndicator; }
    CSceneMobil* GetStartEndLineIndicator() const { return m_StartEndLineIndicator; }

    // ---- Race clock and indicator animation ----
    f32 GetRemainingTime() const { return m_RemainingTime; }
    u32 GetStartTime() const { return m_StartTime; }
    f32 GetNow() const { return m_Now; }
    f32 GetFrameTime() const { return m_FrameTime; }
    f32 GetRotationSpeed() const { return m_RotationSpeed; }
    f32 GetBounceSpeed() const { return m_BounceSpeed; }
    f32 GetBounceAmplitude() const { return m_BounceAmplitude; }
    u32 GetStartSlotCount() const { return m_StartSlots.GetCount(); }
    u32 GetCourseDisplayCount() const { return m_CourseDisplays.GetCount(); }
    const COrqCourseDisplay& GetCourseDisplay(u32 index) const { return m_CourseDisplays[index]; }

    // Race start and course display
    // (SetLeftPassingIndicator, SetRightPassingIndicator and
    // SetStartEndLineIndicator are called by the chunk reader and the member
    // writes.)
    // Stores the start time (game clock, ms) and sets the remaining time to
    // match it at once, as the referee's next pass would.
    void SetStartTime(u32 ms);
    void SetRemainingTime(f32 seconds);
    // Line quads updated, then m_Now, m_FrameTime (0 becomes 0.001) and
    // m_PreviousNow from the game clock.
    void UpdateClock();
    // Both lines re-centred to the length, at height 0; a line without both
    // ends (each with a mobil) stays where it is (one log line).
    void PlaceLines(f32 length);
    // Appends the slots 0 .. n - 1 to the pool.
    void InitStartSlots(u32 n);
    // Draws one slot from the pool (removed from it) with the game's
    // generator; an empty pool answers slot 0 (one log line).
    u32 PickStartSlot();
    // A fleet boat's start location: 2 to 12 lengths behind its slot of the
    // line, away from the first mark, turned off the wind. A course without
    // both start ends, a first mark or a wind leaves the identity (one log
    // line).
    void PlaceFleetStart(GmIso4& location, u32 index, u32 n, f32 boatLength);
    // side 1: behind the left end, else behind the right end; one length
    // back, facing the other end. The identity (one log line) without both
    // ends and a first mark. row > 0 stands a further boat of that end
    // 2 x row lengths further back (a match course sailed by more than two
    // boats), beside the ones in front of it.
    void PlaceMatchStart(GmIso4& location, u32 side, f32 boatLength, u32 row = 0);
    // At the left start end, in the scene's first sector; silent without one.
    void PlayGunSound();
    // kind 0 yellow, 1 red, 2 green.
    void SetStartLineDisplay(bool show, u32 kind, CHmsCamera* camera);
    void SetFinishLineDisplay(bool show, CHmsCamera* camera);
    // Hides the camera's three indicators, then spins the one of the mark's
    // side over the mark.
    void SetMarkIndicator(COrqCourseComponent* mark, bool show, CHmsCamera* camera);
    void SetFinishIndicator(bool show, CHmsCamera* camera);
    void SetLeftPassingIndicator(CSceneMobil* mobil);
    void SetRightPassingIndicator(CSceneMobil* mobil);
    void SetStartEndLineIndicator(CSceneMobil* mobil);
    // Render callback of the line mobil and the indicators: applies the
    // camera's record (none: nothing); never changes visible.
    static void OnCourseItemRender(void* context, CHmsCamera* camera, bool* visible);
    // The camera's record, or null.
    const COrqCourseDisplay* FindCourseDisplay(const CHmsCamera* camera) const;

private:
    void PlaceLineEnds(COrqCourseComponent* left, COrqCourseComponent* right, f32 length);
    // The camera's record, appended when there is none.
    COrqCourseDisplay& GetOrAddCourseDisplay(CHmsCamera* camera);
    // The record's lines and indicators on the line mobil and the indicators.
    void ApplyCourseDisplay(const COrqCourseDisplay& display);
    // Detaches the old indicator, keeps the new one and puts it in the scene.
    void ReplaceIndicator(CSceneMobil*& slot, CSceneMobil* mobil);

public:
    // End of race start and course display

private:
    void FindSeaAndMeteo(CScene3d* scene);
    void BindSceneMobils(CScene3d* scene);
    void AddCourseMobilsToScene(CScene3d* scene);
    CScene3d* CreateScene();
    void GetLineEnds(u32 type, COrqCourseComponent*& left, COrqCourseComponent*& right) const;
    void ArchiveCourse(CClassicArchive& ar);
    // Writes or reads one of the single node members (typed read).
    template <class T>
    T* ArchiveNodRef(CClassicArchive& ar, T* current);
    void ReleaseCourse();

    CExactArray<COrqCourseDisplay> m_CourseDisplays;
    CMwNodRef<CSceneToySea> m_Sea;
    CMwNodRef<CSceneToyMeteo> m_Wind;
    CMwNodRef<CSceneToyMeteo> m_Current;
    CFastBuffer<CGameMobil*> m_CourseStartLocations;      // one reference each
    CFastBuffer<COrqCourseComponent*> m_CourseComponents; // one reference each
    CFastBuffer<CGameMobil*> m_CourseMobils;              // one reference each
    CSceneMobil* m_LineMobil = nullptr;                   // held by the scene
    CPlugShaderApply* m_StartShader = nullptr;            // counted
    CPlugShaderApply* m_EndShader = nullptr;              // counted
    CSceneMobil* m_LeftPassingIndicator = nullptr;        // counted
    CSceneMobil* m_RightPassingIndicator = nullptr;       // counted
    CSceneMobil* m_StartEndLineIndicator = nullptr;       // counted
    f32 m_RotationSpeed = 0.5f;                           // turns per second
    f32 m_BounceSpeed = 1.f;                              // radians per second
    f32 m_BounceAmplitude = 10.f;                         // height units
    u32 m_NumberOfRounds = 2;                             // laps
    f32 m_RemainingTime = 30.f;                           // seconds, negative after the start
    u32 m_StartTime = 0;                                  // game clock, ms
    f32 m_Now = 0.f;                                      // s
    f32 m_PreviousNow = 0.f;                              // s
    f32 m_FrameTime = 0.f;                                // s
    CPlugSound* m_GunSound = nullptr;                     // counted
    MwId m_Id;                                            // unassigned
    CFastBuffer<u32> m_StartSlots;                        // fleet slots not drawn yet
    CSalvorin* m_RaceGame = nullptr;                      // not counted
    // Nodes a file gave that the course no longer lists (entries a repeated
    // course chunk replaced, mobils of components outside the course
    // mobils): held once each until the regatta goes, since a file's nodes
    // are freed only by their holders.
    CMwNodRefList m_LeftOverNods;
};
