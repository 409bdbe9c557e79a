// CMotionTrackMobilPitchin: floats its owner mobil on a sea (per-frame
// buffer 27). The Normal mode samples the sea height (through the scene
// access) under the distinct vertex positions of the owner solid's
// "Assiette" node, raises the object to the mean height (rising at most
// Flottaison units a second, sinking at once) and tilts it towards the plane
// that fits the sampled heights, pitch and roll each turning at most their
// coefficient in radians a second (a coefficient of 0 leaves that angle).
// The Simple mode rocks the object about X and Z with sine waves of the
// player's clock, MaxAngle degrees high, PeriodDelta radians apart.
//
// The mode's command is made by SetMode, which runs again when the owner is
// set; a mode of 2 or more runs nothing. The sea is held counted; a sea that
// is a model instance is refused with a log line, and setting a sea plays
// the player that holds the track. The hull node is held by a dependency
// link. A run does nothing without what it needs: the sea (Normal), the
// owner, its location and its sector, and hull points (Normal).
#pragma once

#include "anim/MotionTrack.h"
#include "foundation/param/MwMemberInfo.h"

#include <vector>

class CMwCmdFastCall;
class CPlugTree;

class CMotionTrackMobilPitchin : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTrackMobilPitchin, 0x08041000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberPitchinMode = ClassId;
    static constexpr u32 MemberSea = ClassId + 1;
    static constexpr u32 MemberFlottaison = ClassId + 2;
    static constexpr u32 MemberTangage = ClassId + 3;
    static constexpr u32 MemberRoulis = ClassId + 4;
    static constexpr u32 MemberOffsetHauteur = ClassId + 5;
    static constexpr u32 MemberPeriodDelta = ClassId + 6;
    static constexpr u32 MemberMaxAngle = ClassId + 7;
    // The four reals; the sea and the four reals; then the mode and the
    // Simple mode's two reals.
    static constexpr u32 ChunkReals = ClassId;
    static constexpr u32 ChunkSea = ClassId + 1;
    static constexpr u32 ChunkMode = ClassId + 2;
    static constexpr u32 RunScheme = 27;
    static constexpr f32 Duration = 10.0f;

    enum EMode : u32
    {
        EMode_Normal = 0,
        EMode_Simple = 1,
    };

    struct SHullPoint
    {
        f32 m_X;
        f32 m_Y;
        f32 m_Z;
        f32 m_Height; // the sea height sampled under it
    };

    CMotionTrackMobilPitchin() = default;
    ~CMotionTrackMobilPitchin() override;

    // Pitch and roll back to 0, then the commands.
    void InstallAll() override;
    // Stores the owner, then SetMode with the current mode.
    void SetOwner(CMwNod* owner) override;
    bool GetDuration(f32& seconds) override;
    bool IsPitchinTrack() const override { return true; }

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // PitchinMode through SetMode; Sea through SetSea (a node the access
    // does not answer as a sea is refused); a longer path goes on to the sea.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Replaces the mode's command (never two) and collects the hull points
    // of the Normal mode.
    void SetMode(u32 mode);
    // False, nothing changed, for a sea that is a model instance (logged).
    bool SetSea(CMwNod* sea);
    CMwNod* GetSea() const { return m_Sea.Get(); }

    u32 GetMode() const { return m_PitchinMode; }
    CMwCmdFastCall* GetModeCmd() const { return m_ModeCmd; }
    CPlugTree* GetHullTree() const;
    const std::vector<SHullPoint>& GetHullPoints() const { return m_HullPoints; }
    f32 GetCurrentPitch() const { return m_CurrentPitch; }
    f32 GetCurrentRoll() const { return m_CurrentRoll; }

    f32 m_PeriodDelta = 0.5f;
    f32 m_AngleMax = 10.0f;
    f32 m_fFlottaison = 500.01f;
    f32 m_fCoefRoulis = 1.0f;
    f32 m_fCoefTangage = 1.0f;
    f32 m_fOffsetHauteur = 0.0f;

    void RunNormal();
    void RunSimple();

private:
    void CollectHullPoints();
    // The sea of a reference read: none, or a sea; otherwise the read fails.
    void ReadSea(CClassicArchive& ar);

    CMwCmdFastCall* m_ModeCmd = nullptr; // held by the container
    u32 m_PitchinMode = EMode_Normal;
    CMwNodRef<CMwNod> m_Sea;
    std::vector<SHullPoint> m_HullPoints;
    f32 m_CurrentPitch = 0.0f;
    f32 m_CurrentRoll = 0.0f;
    f32 m_MeanX = 0.0f;
    f32 m_MeanHeight = 0.0f;
    f32 m_MeanZ = 0.0f;
    f32 m_VarianceX = 0.0f;
    f32 m_VarianceZ = 0.0f;
};
