// COrqResultsPanel: the finishing order at the end of a race. Hidden until
// the local player is among the finishers; then one row per finisher so far
// (place, flag, name and race time), the local player's row in red, and
// after them one row per boat that left the race unfinished (no place, its
// flag, its name and "Retired").
//
// Made in code by the UI player: no class record.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "regatta/OrqUIBase.h"

class COrqPairRecord;
class COrqPlayerInfo;
class COrqUIEdit;
class CPlugBitmap;
class CPlugBitmapAddress;
class CSceneToyBoat;

class COrqResultsPanel : public COrqUIBase
{
public:
    // A race has at most eight boats.
    static constexpr u32 RowCount = 8;
    static constexpr const char* FontName = "Arial.Font.knv";

    struct SRow
    {
        CMwNodRef<COrqUIEdit> m_Place;
        CMwNodRef<COrqUIEdit> m_Name;
        CMwNodRef<COrqUIEdit> m_Time;
        CMwNodRef<COrqUIBase> m_Flag;
        CPlugBitmap* m_ShownFlag = nullptr; // weak: the cache holds it
    };

    COrqResultsPanel();
    // Releases the rows, the cached flags and the bitmap addresses.
    ~COrqResultsPanel() override;

    // The panel and the rows (places "1" to "8", times white) built, boxes
    // refreshed, hidden.
    void BuildVisual() override;

    // Init with the style flags 0x40000000, then the rows.
    void Setup(const char* solidName, COrqUIBase* parent);
    // Each frame from the UI player.
    void Update(CSceneToyBoat* boat);

    // The flag texture of a flag code: the cached one, else the game's (kept
    // with one reference).
    CPlugBitmap* GetFlagTexture(u32 code);

    // The race time of a finish at the race clock t (negative seconds after
    // the start) as "HH:MM:SS.CC".
    static CFastString FormatRaceTime(f32 t);
    // Whether a finish is the local player's: the same player information
    // where the finish and the local player both have one, else the same name.
    static bool IsLocalResult(const COrqPairRecord& result, const CFastString& localName,
                              const COrqPlayerInfo* localInfo);

    const SRow& GetRow(u32 row) const { return m_Rows[row < RowCount ? row : 0]; }
    u32 GetCachedFlagCount() const { return m_FlagCache.GetCount(); }
    u32 GetFlagAddressCount() const { return m_FlagAddresses.GetCount(); }

private:
    struct SFlag
    {
        u32 m_Code = 0;
        CMwNodRef<CPlugBitmap> m_Texture;
    };

    void ShowRow(SRow& row, bool shown);
    // A row's texts and flag from a result; its time text as given.
    void FillRow(SRow& row, const COrqPairRecord& result, const char* place, const char* time);

    SRow m_Rows[RowCount];
    CFastBuffer<SFlag> m_FlagCache;
    CFastBuffer<CMwNodRef<CPlugBitmapAddress>> m_FlagAddresses;
};
