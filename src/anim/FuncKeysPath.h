// CFuncKeysPath: translation-and-rotation keys read as a continuous path.
//
// Between two keys the position follows the draw mode: 0 line, 1 Hermite with
// the stored tangents, 2 cardinal tangents with tension, 3 tangents with
// bias, 4 one Bezier curve through all keys over the whole key range, 5 the
// uniform cubic beta-spline with skew and tension (no enum text); any other
// value leaves the position output as it was. The rotation follows the
// tangent, or the squad through the neighbouring key rotations. Optional
// start and end conditions give the curve a point and a rotation before the
// first key and after the last.
//
// Guards: without keys GetPosition and GetTangent leave their output and
// GetLocation gives the identity; with one key every mode gives P[0] (and a
// zero tangent); no tangent term reads beyond the keys (zero in its place);
// values missing from their arrays count as zero (identity rotations).
// The tangent of modes 4 and 5 is the derivative of the same curve (mode 4:
// with respect to the parameter over the whole key range).
#pragma once

#include "anim/FuncKeysTransQuat.h"
#include "geometry/GmIso4.h"

class CFuncKeysPath : public CFuncKeysTransQuat
{
    MW_DECLARE_CLASS(CFuncKeysPath, 0x0500A000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncKeysTransQuat, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    enum EPathDrawMode : u32
    {
        Line = 0,
        BSpline = 1,
        BSplineTension = 2,
        BSplineBias = 3,
        BetaSpline = 4,
        UniformBetaSpline = 5,
    };
    static constexpr u32 MemberDrawMode = ClassId;
    static constexpr u32 MemberBSplineTension = ClassId + 1;
    static constexpr u32 MemberBSplineBias = ClassId + 2;
    static constexpr u32 MemberBetaSplineTension = ClassId + 3;
    static constexpr u32 MemberBetaSplineSkew = ClassId + 4;
    static constexpr u32 MemberUseTangentOrientation = ClassId + 5;
    static constexpr u32 ChunkOld = ClassId;
    static constexpr u32 ChunkConditions = ClassId + 1;
    static constexpr u32 ChunkCurrent = ClassId + 2;
    // FindTimeAtDistance: iterations and tolerance.
    static constexpr u32 DistanceIterations = 16;
    static constexpr f32 DistanceTolerance = 0.0005f;

    CFuncKeysPath();

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void RemoveAllKeys() override;
    void RemoveKey(u32 key) override;

    // ---- Operation added to CFuncKeys's ----
    // Inserts a key (replacing one within KeyEps inside the range) with its
    // translation, rotation and tangent; its index.
    virtual u32 InsertKey(f32 t, const GmVec3& trans, const GmQuat& rot, const GmVec3& tangent);

    void GetPosition(f32 t, GmVec3& out, u32& lower) const;
    // The derivative with respect to the segment factor (not normalised).
    void GetTangent(f32 t, GmVec3& out, u32& lower) const;
    void GetLocation(f32 t, GmIso4& out, u32& lower) const;
    // The time (wrapped into the key range) whose point lies at straight-line
    // distance d from the point at t0, by false position; false when not
    // found within DistanceTolerance (the outputs hold the last estimate).
    bool FindTimeAtDistance(f32 t0, f32 d, bool backward, bool looping, f32& outTime, GmVec3& outPos) const;

    u32 GetDrawMode() const { return m_DrawMode; }
    void SetDrawMode(u32 mode) { m_DrawMode = mode; }
    f32 GetTension() const { return m_BSplineTension; }
    void SetTension(f32 tau) { m_BSplineTension = tau; }
    f32 GetSkew() const { return m_BetaSplineSkew; }
    void SetSkew(f32 sigma) { m_BetaSplineSkew = sigma; }
    bool UsesTangentOrientation() const { return m_UseTangentOrientation != 0; }
    void SetUseTangentOrientation(bool use) { m_UseTangentOrientation = use ? 1u : 0u; }
    // Start and end conditions (set by the chunks; here for tools and tests).
    void SetStartCondition(bool set, const GmVec3& point, const GmQuat& rot);
    void SetEndCondition(bool set, const GmVec3& point, const GmQuat& rot);
    bool HasStartCondition() const { return m_HasStart != 0; }
    bool HasEndCondition() const { return m_HasEnd != 0; }
    const GmVec3& GetStartPoint() const { return m_StartPoint; }
    const GmQuat& GetStartRotation() const { return m_StartRot; }
    const GmVec3& GetEndPoint() const { return m_EndPoint; }
    const GmQuat& GetEndRotation() const { return m_EndRot; }

    const CExactArray<GmVec3>& GetTangents() const { return m_Tangents; }
    CExactArray<GmVec3>& GetTangents() { return m_Tangents; }

private:
    // Reads (version 0, 1, 2: the chunks) or writes (2) the chunk body.
    void ArchiveBody(CClassicArchive& ar, u32 version);
    GmVec3 Tangent(u32 key) const;
    // Tangents A (at l) and B (at u) of modes 2 and 3.
    void CardinalTangents(u32 l, u32 u, GmVec3& a, GmVec3& b) const;
    // The Bezier point (or, derivative set, dB/ds) of mode 4 at t.
    GmVec3 Bezier(f32 t, bool derivative) const;
    // The beta-spline point (or derivative) of mode 5 on the segment l, u.
    GmVec3 UniformBeta(u32 l, u32 u, f32 f, bool derivative) const;
    // The position at a time with a fresh key search.
    GmVec3 PositionAfresh(f32 t) const;

    CExactArray<GmVec3> m_Tangents;
    u32 m_DrawMode;
    f32 m_BSplineTension;
    f32 m_BetaSplineSkew;
    u32 m_UseTangentOrientation;
    u32 m_HasStart;
    GmVec3 m_StartPoint;
    GmQuat m_StartRot;
    u32 m_HasEnd;
    GmVec3 m_EndPoint;
    GmQuat m_EndRot;
};
