/*
 * Packs a boat's state into one record and back. Write captures the boat, clamps and reduces the
 * fields, quantizes them and writes three 16-bit words, three floats, two 16-bit angles and three
 * bytes. Read decodes that same layout into a copy of this record. Apply pushes a record onto its
 * boat, and Interpolate blends two records. Angles map from [-pi, pi) onto the full 16- or 8-bit
 * range, speed onto 16 bits over [-10, 90] and current intensity over [0, 40].
 */
#include "scene/boat/BoatNetState.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "scene/boat/SceneToyBoat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr f32 NetStatePi = std::numbers::pi_v<f32>;
constexpr f32 NetStateTwoPi = 2.0f * NetStatePi;
// 65535 / 100: speed 90 gives (90 + 10) * 655.35 = 65535, speed -10 gives 0.
constexpr f32 SpeedScale = 655.35f;
// 65535 / 40: an intensity of 40 gives 65535.
constexpr f32 CurrentScale = 1638.375f;
// A full turn spans 65535 steps here and 255 in the 8-bit form.
constexpr f32 Angle16Scale = 65535.0f / NetStateTwoPi;
constexpr f32 Angle8Scale = 255.0f / NetStateTwoPi;
constexpr f32 SpeedUnscale = 100.0f / 65535.0f;
constexpr f32 CurrentUnscale = 40.0f / 65535.0f;
constexpr f32 Angle16Unscale = NetStateTwoPi * (1.0f / 65535.0f);
constexpr f32 Angle8Unscale = NetStateTwoPi * (1.0f / 255.0f);

// Truncation toward zero to 32 bits; a value that does not fit (or is not
// a number) gives 0 rather than an undefined conversion.
u32 Trunc(f32 v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<u32>(static_cast<s32>(v));
}

// Whole turns added or taken until the angle lies in [-pi, pi).
f32 Reduce(f32 a)
{
    // Infinities and NaN pass through unchanged; Angle16 and Angle8 then turn them into 0 through
    // Trunc.
    if (!std::isfinite(a))
        return a;
    if (a < -NetStatePi || a >= NetStatePi)
    {
        // Example: 4 becomes fmod(7.1416, 6.2832) = 0.8584, minus pi = -2.2832, which is 4 - 2pi.
        a = std::fmod(a + NetStatePi, NetStateTwoPi);
        // fmod keeps the sign of its first operand, so inputs below -pi come out negative and need
        // one more turn.
        if (a < 0.0f)
            a += NetStateTwoPi;
        a -= NetStatePi;
        // Rounding can leave exactly pi; one more turn keeps the upper bound open.
        if (a >= NetStatePi)
            a -= NetStateTwoPi;
    }
    return a;
}

u16 Angle16(f32 a)
{
    // a = 0 gives pi * 65535 / (2pi) = 32767.5, truncated to 32767, which decodes to about
    // -0.00005.
    return static_cast<u16>(Trunc((NetStatePi + a) * Angle16Scale));
}

u8 Angle8(f32 a)
{
    return static_cast<u8>(Trunc((NetStatePi + a) * Angle8Scale));
}
} // namespace

CBoatNetState::CBoatNetState()
{
    m_Location.SetIdentity();
}

void CBoatNetState::Capture()
{
    if (!m_Boat)
        return;
    // A null location leaves the previous one in the record.
    if (const GmIso4* location = m_Boat->GetLocation(nullptr))
        m_Location = *location;
    m_eSailType = m_Boat->m_eVoileWanted;
    m_eSailState = m_Boat->m_eSailState;
    m_fSpeed = m_Boat->m_fSpeed;
    m_fAngleBarre = m_Boat->m_fAngleBarre;
    m_fCurrentDir = m_Boat->m_fCurrentDir;
    m_fCurrentIntensity = m_Boat->m_fCurrentIntensity;
    m_fSheetLetOut = m_Boat->m_fSheetLetOut;
    m_fGiteTarget = m_Boat->m_fGiteTarget;
    m_bAutoTrim = m_Boat->m_bAutoTrim;
}

void CBoatNetState::Write(CClassicBufferMemory* stream)
{
    Capture();
    // Clamped first so that the offset and scale below stay inside 16 bits.
    m_fSpeed = std::clamp(m_fSpeed, -10.0f, 90.0f);
    m_fCurrentDir = Reduce(m_fCurrentDir);
    m_fCurrentIntensity = std::clamp(m_fCurrentIntensity, 0.0f, 40.0f);
    m_fSheetLetOut = Reduce(m_fSheetLetOut);
    m_fGiteTarget = Reduce(m_fGiteTarget);

    // The heading is atan2(-x, z) of the rotation's third column: (0, 0, 1) gives 0 and (-1, 0, 0)
    // gives pi/2.
    const GmVec3 forward = m_Location.m_Rot.GetColumn(2);
    const u16 words[3] = {
        static_cast<u16>(Trunc((m_fSpeed + 10.0f) * SpeedScale)),
        Angle16(m_fCurrentDir),
        static_cast<u16>(Trunc(m_fCurrentIntensity * CurrentScale)),
    };
    const f32 position[3] = {m_Location.m_Trans.x, m_Location.m_Trans.y, m_Location.m_Trans.z};
    const u16 helm[2] = {Angle16(std::atan2(-forward.x, forward.z)), Angle16(m_fAngleBarre)};
    // Example: sail type 2 with automatic trim and a non-zero sheet state gives 0x02 | 0x40 | 0x80
    // = 0xC2; a sail type above 63 loses its high bits.
    const u8 bytes[3] = {
        static_cast<u8>((m_eSailType & SailTypeMask) | (m_bAutoTrim ? AutoTrimBit : 0) |
                        (m_eSailState ? SailStateBit : 0)),
        Angle8(m_fSheetLetOut),
        Angle8(m_fGiteTarget),
    };

    CClassicArchive ar;
    ar.OpenWrite(stream, false);
    // 2*3 + 4*3 + 2*2 + 3 = 25 bytes in this order; Read follows exactly the same sequence.
    ar.WriteNat16(words, 3);
    ar.WriteReal(position, 3);
    ar.WriteNat16(helm, 2);
    ar.WriteNat8(bytes, 3);
    ar.CloseWrite();
}

bool CBoatNetState::Read(CClassicBufferMemory* stream)
{
    u16 words[3] = {};
    f32 position[3] = {};
    u16 helm[2] = {};
    u8 bytes[3] = {};
    CClassicArchive ar;
    ar.OpenRead(stream, false);
    try
    {
        ar.ReadNat16(words, 3);
        ar.ReadReal(position, 3);
        ar.ReadNat16(helm, 2);
        ar.ReadNat8(bytes, 3);
    }
    catch (...)
    {
        ar.DetachBuffer();
        throw;
    }
    ar.CloseRead();
    // Only the position needs the check: every quantized field decodes to a finite value.
    for (f32 p : position)
        if (!std::isfinite(p))
            return false;

    // Decoding into a copy keeps m_Boat and leaves this record untouched until every field is
    // ready.
    CBoatNetState s(*this);
    s.m_fSpeed = static_cast<f32>(words[0]) * SpeedUnscale - 10.0f;
    s.m_fCurrentDir = static_cast<f32>(words[1]) * Angle16Unscale - NetStatePi;
    s.m_fCurrentIntensity = static_cast<f32>(words[2]) * CurrentUnscale;
    s.m_Location.m_Trans.Set(position[0], position[1], position[2]);
    const f32 heading = static_cast<f32>(helm[0]) * Angle16Unscale - NetStatePi;
    // (-sin h, 0, cos h) inverts the atan2 of Write: heading 0 gives (0, 0, 1).
    s.m_Location.m_Rot.SetFromDir(GmVec3{-std::sin(heading), 0.0f, std::cos(heading)}, false);
    s.m_fAngleBarre = static_cast<f32>(helm[1]) * Angle16Unscale - NetStatePi;
    s.m_eSailType = bytes[0] & SailTypeMask;
    s.m_bAutoTrim = (bytes[0] & AutoTrimBit) ? 1 : 0;
    // Any non-zero sheet state collapses to 1.
    s.m_eSailState = (bytes[0] & SailStateBit) ? 1 : 0;
    s.m_fSheetLetOut = static_cast<f32>(bytes[1]) * Angle8Unscale - NetStatePi;
    s.m_fGiteTarget = static_cast<f32>(bytes[2]) * Angle8Unscale - NetStatePi;
    *this = s;
    return true;
}

void CBoatNetState::Apply()
{
    if (!m_Boat)
        return;
    m_Boat->SetLocation(m_Location, nullptr);
    // Compared first, so an unchanged record triggers no change of sails or sheets; with both
    // states 0 or 1, one toggle makes them equal.
    if (m_eSailType != m_Boat->m_eVoileWanted)
        m_Boat->ChangeSailTo(m_eSailType);
    if (m_eSailState != m_Boat->m_eSailState)
        m_Boat->ToggleSailState();
    m_Boat->m_fSpeed = m_fSpeed;
    m_Boat->m_fCurrentIntensity = m_fCurrentIntensity;
    m_Boat->m_fCurrentDir = m_fCurrentDir;
    m_Boat->m_fGiteTarget = m_fGiteTarget;
    m_Boat->m_bAutoTrim = m_bAutoTrim;
    if (!m_bAutoTrim)
        m_Boat->m_fSheetLetOut = m_fSheetLetOut;
}

void CBoatNetState::Interpolate(const CBoatNetState& a, const CBoatNetState& b, f32 t)
{
    m_Location.SetBlend(a.m_Location, b.m_Location, t);
    const auto lerp = [t](f32 x, f32 y) { return (1.0f - t) * x + t * y; };
    m_fSpeed = lerp(a.m_fSpeed, b.m_fSpeed);
    m_fAngleBarre = lerp(a.m_fAngleBarre, b.m_fAngleBarre);
    m_fCurrentIntensity = lerp(a.m_fCurrentIntensity, b.m_fCurrentIntensity);
    m_fSheetLetOut = lerp(a.m_fSheetLetOut, b.m_fSheetLetOut);
    m_fGiteTarget = lerp(a.m_fGiteTarget, b.m_fGiteTarget);
    // The sail set, sheet state and trim mode switch to b only past the midpoint.
    const CBoatNetState& discrete = t > 0.5f ? b : a;
    m_eSailType = discrete.m_eSailType;
    m_eSailState = discrete.m_eSailState;
    m_bAutoTrim = discrete.m_bAutoTrim;
    // The current's direction is picked, not blended: a lerp between 3.1 and -3.1 would pass
    // through 0, the opposite direction.
    m_fCurrentDir = t < 0.5f ? a.m_fCurrentDir : b.m_fCurrentDir;
}
