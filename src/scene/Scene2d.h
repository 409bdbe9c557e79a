// CScene2d: a flat scene drawn over the 3D view (menus, the cursor, the
// loading display, the race display, the UI controls). It has one sector
// whose zone is an overlay zone drawn in a rectangle of the screen
// (normalised, -1..1, y upwards), and it can show short-lived texts: a timed
// text toy at a set position for a set time, in the game font
// ("Arial.Font.knv", loaded by name on the first text and kept).
#pragma once

#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "scene/Scene.h"

class CHmsZoneOverlay;
class CPlugFont;
class CSceneMobil;

class CScene2d : public CScene
{
    MW_DECLARE_CLASS(CScene2d, 0x0A002000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CScene, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Sector = ClassId,
        Member_OverlayMin = ClassId + 1,
        Member_OverlayMax = ClassId + 2,
        Member_TextPosition = ClassId + 3,
        Member_TextLifeTime = ClassId + 4,
        Member_TextHeight = ClassId + 5,
        Member_TextRatioXY = ClassId + 6,
        Member_ShowText = ClassId + 7,
    };
    // The font of the shown texts, looked up among the game data by name.
    static constexpr const char* TextFontName = "Arial.Font.knv";

    // No sector, no zone; the rectangle the whole view.
    CScene2d();
    // The sector (no longer told of this scene) and the overlay zone are let
    // go, then the scene's part.
    ~CScene2d() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    // 0x0A002000: the rectangle (4 reals), then the sector; reading fails on
    // a sector that is none or whose zone is not an overlay zone.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The overlay zone lets the mobil's corpus go, then RemoveMobil.
    void DetachMobil(CSceneMobil* mobil) override;
    // CreateSector with the stored rectangle.
    virtual CSceneSector* CreateSector();

    // The sector the first time (this scene its scene); a new overlay zone
    // of the rectangle every time, given to the sector; the rectangle stored.
    CSceneSector* CreateSector(f32 x0, f32 y0, f32 x1, f32 y1);
    CSceneSector* GetSector() const { return m_Sector; }
    // Held, the previous one let go, and given to the sector (its owner).
    void SetOverlayZone(CHmsZoneOverlay* zone);
    CHmsZoneOverlay* GetOverlayZone() const { return m_OverlayZone; }
    // The overlay zone's rectangle (when there is a zone) and the stored one.
    void SetOverlayRect(f32 x0, f32 y0, f32 x1, f32 y1);
    const f32* GetOverlayRect() const { return m_OverlayRect; }
    // Held, its scene this one, listed (no duplicate check), a corpus of its
    // item in the overlay zone at the location, then told it entered.
    using CScene::AddMobil;
    void AddMobil(CSceneMobil* mobil, const GmIso4& location);
    // DetachMobil of the first mobil until none is left.
    void RemoveAllMobils();
    // The overlay zone's IsVisible.
    void SetVisible(bool visible);
    // A timed text toy at the text height, for the text life time, at the
    // text position (z 0). Without the font: one log line and no text.
    void ShowText(const char* text);

    GmVec2 m_TextPosition{0.f, 0.f};
    f32 m_TextLifeTime = 1.f; // seconds
    f32 m_TextHeight = 0.05f;
    // Kept for the member TextRatioXY; nothing reads it.
    f32 m_TextRatio = 1.f;

private:
    // The text font, loaded the first time it is wanted.
    CPlugFont* GetTextFont();
    void ReadChunk(CClassicArchive& ar);

    CHmsZoneOverlay* m_OverlayZone = nullptr; // counted
    CSceneSector* m_Sector = nullptr;         // counted
    f32 m_OverlayRect[4] = {-1.f, -1.f, 1.f, 1.f};
    CMwNodRef<CPlugFont> m_TextFont;
};
