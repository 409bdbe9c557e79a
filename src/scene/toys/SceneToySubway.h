// CSceneToySubway: a decorative cloud of floating text lines and turning
// cubes riding a scene path. Each text line breathes (its letters stretch in
// X and Y on a sine rhythm), each cube turns about its own random axis. The
// cloud rides the path's first segment at SubwaySpeed, stands still at its
// end, and after SubwayPeriod seconds starts again from the beginning with a
// fresh random arrangement. An optional looping sound follows it. Without a
// path it makes a straight default path from where it stands.
//
// The tree of its own solid holds the line children first (child i, record
// i of the lines), then the cubes (child line count + j). Line i shows text
// i mod 5 of its five texts. Randomness comes from the process-wide
// generator, r = value / 32767, a cloud point drawn z, y, x.
//
// Chunks (the motorbike's numbers; the mobil's item chunk is neither read
// nor written): 0x0A05F000 Path; 0x0A05F001 f32 SubwayPeriod, SubwaySpeed,
// Height, Width, Length, LineHeight, u32 line and cube counts wanted (capped
// at MaxCount), f32 LetterScaleX, LetterScaleY, LetterScalePeriod, LetterColor
// r g b, CubeSize, CubePeriod, CubeColor r g b, Font, SubwaySound;
// 0x0A05F002 bool IsRootRotated, bool UseCubeFiles. A node of another class
// than a scene path, a font or a sound is let go (a font then falls back to
// the system font).
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwChunkListOverride.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CMwMemberPath;
class CPlugFont;
class CPlugSound;
class CPlugTree;
class CPlugVisual;
class CScenePath;

struct SSubwayLine
{
    f32 PhaseX = 0.f;
    f32 PhaseY = 1.0471976f; // pi / 3
};

struct SSubwayCube
{
    f32 Angle = 0.f;
    GmMat3 Axis = GmMat3Identity;
};

class CSceneToySubway : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToySubway, 0x0A06E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST_OVERRIDING(CSceneToy, ({CSceneMobil::ClassId + 5, 0}), {0x0A05F000, MwChunk_ReadWrite},
                             {0x0A05F001, MwChunk_ReadWrite}, {0x0A05F002, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Path = ClassId,
        Member_SubwayPeriod,
        Member_SubwaySpeed,
        Member_SwitchOn,
        Member_SwitchOff,
        Member_CreateDefaultPathFromCurrentLocation,
        Member_DefaultPathLength,
        Member_LineCount,
        Member_CubeCount,
        Member_Height,
        Member_Width,
        Member_Length,
        Member_SubwaySound,
        Member_Font,
        Member_LineHeight,
        Member_LetterScaleX,
        Member_LetterScaleY,
        Member_LetterScalePeriod,
        Member_LetterColor,
        Member_CubePeriod,
        Member_CubeSize,
        Member_CubeColor,
        Member_IsRootRotated,
        Member_UseCubeFiles,
    };
    enum : u32
    {
        Chunk_Path = 0x0A05F000,
        Chunk_Shape = 0x0A05F001,
        Chunk_Flags = 0x0A05F002,
    };
    static constexpr u32 TextCount = 5;
    // The most lines, and the most cubes, a subway builds: each child added
    // to the solid's tree walks the whole tree to keep its rooted ids
    // unique, so the cost of a rebuild grows with the square of the count
    // (1024 of each took seconds).
    static constexpr u32 MaxCount = 256;
    static constexpr u32 SystemFontFile = 5;
    static constexpr const char* CubeFiles[5] = {"BoxDataFly.Solid.Knv", "BoxDataFly2.Solid.Knv",
                                                 "BoxDataFly3.Solid.Knv", "BoxDataFly4.Solid.Knv",
                                                 "BoxDataFly5.Solid.Knv"};

    CSceneToySubway();
    // Lets go of the path, the sound and the font, then the toy.
    ~CSceneToySubway() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // A font guaranteed, the cloud built, then the toy's after-load work.
    void OnLoaded() override;
    // The toy's entry; a default path when there is none; the sound started.
    void OnAddedToScene() override;

    void SetPath(CScenePath* path);
    void SetSound(CPlugSound* sound);
    // Null gives the system font.
    void SetFont(CPlugFont* font);
    CScenePath* GetPath() const { return m_Path.Get(); }
    CPlugSound* GetSound() const { return m_SubwaySound.Get(); }
    CPlugFont* GetFont() const { return m_Font.Get(); }

    // The cloud made again: children kept when their number fits, new
    // phases, axes and random places.
    void Rebuild();
    // Scheme 22.
    void Behave();
    // Position 0 and the subway put at the start of its path.
    void ResetPosition();
    // A straight path of DefaultPathLength along the subway's X axis, keys at
    // 0, 4, 6 and 10, in its sector.
    void CreateDefaultPathFromCurrentLocation();
    void SwitchOn();
    void SwitchOff();

    const CExactArray<SSubwayLine>& GetLines() const { return m_Lines; }
    const CExactArray<SSubwayCube>& GetCubes() const { return m_Cubes; }
    const CFastBuffer<CFastString>& GetTextLines() const { return m_TextLines; }
    f32 GetPathPosition() const { return m_PathPosition; }

    f32 m_SubwayPeriod = 30.f;
    f32 m_SubwaySpeed = 1.f;
    f32 m_PathPosition = 0.f;
    f32 m_DefaultPathLength = 170.f;
    f32 m_LetterScaleX = 0.01f;
    f32 m_LetterScaleY = 0.1f;
    f32 m_LetterScalePeriod = 1.f;
    f32 m_CubePeriod = 4.f;
    f32 m_CubeSize = 0.5f;
    f32 m_Height = 1.f;
    f32 m_Width = 3.f;
    f32 m_Length = 15.f;
    f32 m_LineHeight = 0.5f;
    u32 m_WantedLineCount = 10;
    u32 m_WantedCubeCount = 3;
    GmVec3 m_LetterColor{0.f, 1.f, 1.f};
    GmVec3 m_CubeColor{0.f, 0.2f, 0.2f};
    u32 m_IsRootRotated = 0; // bool
    u32 m_UseCubeFiles = 0;  // bool

private:
    // The sound looping and played at the subway, when it is in a scene.
    void StartSound();
    GmVec3 RandomCloudPoint() const;
    void BuildLine(CPlugTree* child, u32 i, const f32 (&colour)[4]);
    void BuildCube(CPlugTree* child, u32 j, CPlugVisual* box, const f32 (&colour)[4]);

    CExactArray<SSubwayLine> m_Lines;
    CExactArray<SSubwayCube> m_Cubes;
    CFastBuffer<CFastString> m_TextLines;
    CMwNodRef<CPlugSound> m_SubwaySound;
    CMwNodRef<CPlugFont> m_Font;
    CMwNodRef<CScenePath> m_Path;
};
