// CSceneToyBoat: the boat's state record for network play, written, read
// into the interpolation records, and applied with latency prediction and
// smoothing.
#include "scene/boat/SceneToyBoat.h"

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"

#include <algorithm>
#include <cmath>

namespace
{
// Within this horizontal distance a received position is eased in.
constexpr f32 NetSmoothingDistance = 1.0f;
constexpr f32 NetSmoothing = 0.25f;

// Falls back to the identity when the boat has no location.
const GmIso4& LocationOf(CSceneMobil& mobil)
{
    const GmIso4* location = mobil.GetLocation(nullptr);
    return location ? *location : GmIso4Identity;
}
} // namespace

void CSceneToyBoat::WriteNetState(CClassicBufferMemory* stream)
{
    // Record 0 holds the live state; it is both written and read directly.
    m_NetStates[0].Write(stream);
}

void CSceneToyBoat::ReadNetStateForInterpolation(CClassicBufferMemory* stream, u32 slot, u32 /*time*/)
{
    // Slot 0 fills record 2 and any other slot fills record 1; the time is not used.
    m_NetStates[slot != 0 ? 1 : 2].Read(stream);
}

void CSceneToyBoat::ReadNetState(CClassicBufferMemory* stream)
{
    m_NetStates[0].Read(stream);
}

namespace
{
// Records can only be parsed from memory buffers; any other stream is logged and yields null, and
// the callers below then skip the read.
CClassicBufferMemory* AsMemory(CClassicBuffer& stream)
{
    CClassicBufferMemory* memory = dynamic_cast<CClassicBufferMemory*>(&stream);
    if (!memory)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Boat state is read from memory streams only\r\n");
        LogFlush();
    }
    return memory;
}
} // namespace

void CSceneToyBoat::ReadState(CClassicBuffer& stream, u32 slot, u32 time)
{
    if (CClassicBufferMemory* memory = AsMemory(stream))
        ReadNetStateForInterpolation(memory, slot, time);
}

void CSceneToyBoat::ReadStateNow(CClassicBuffer& stream)
{
    if (CClassicBufferMemory* memory = AsMemory(stream))
        ReadNetState(memory);
}

bool CSceneToyBoat::ApplyNetState(CClassicBufferMemory* stream, f32 latency)
{
    // Negative and NaN latencies both become 0, since a comparison with NaN is false.
    if (!(latency > 0.0f))
        latency = 0.0f;
    CBoatNetState record;
    bool taken = false;
    try
    {
        // A short buffer throws, and a false return also rejects the record; in either case the
        // boat is left unchanged.
        taken = record.Read(stream);
    }
    catch (const CClassicBufferException&)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Boat state record too short\r\n");
        LogFlush();
        return false;
    }
    if (!taken)
        return false;

    // The sail is changed only when the record matches neither the wanted nor the current sail.
    if (record.m_eSailType != m_eVoileWanted && record.m_eSailType != m_eVoile)
        ChangeSailTo(record.m_eSailType);
    if (record.m_eSailState != m_eSailState)
        ToggleSailState();

    // A peer's rudder may be anything an angle byte pair holds: the radius
    // below only knows the boat's own range.
    const f32 maxRudder = m_BoatParam->m_fMaxRudderAngle;
    const f32 rudder = std::clamp(record.m_fAngleBarre, -maxRudder, maxRudder);
    m_fSpeed = record.m_fSpeed;
    m_fAngleBarre = rudder;
    m_fTargetAngleBarre = rudder;
    m_fCurrentIntensity = record.m_fCurrentIntensity;
    m_fCurrentDir = record.m_fCurrentDir;
    m_fGiteTarget = record.m_fGiteTarget;
    m_bAutoTrim = record.m_bAutoTrim;
    if (!record.m_bAutoTrim)
        m_fSheetLetOut = record.m_fSheetLetOut;

    // A capsized boat asks to be righted once the target heel drops below 0.14; an upright
    // non-monohull capsizes beyond Pi/2.
    if (m_bCapsized)
    {
        if (std::fabs(m_fGiteTarget) < 0.14f)
            m_bUnwreckRequested = 1;
    }
    else if (std::fabs(m_fGiteTarget) > Pi / 2.0f &&
             m_BoatParam->m_BoatType != CBoatParam::BoatType_MonoCoque)
        m_bCapsized = 1;

    const GmVec3 forward = record.m_Location.m_Rot.GetColumn(2);
    // Heading comes from the forward column: forward (0,0,1) gives 0.
    f32 heading = std::atan2(-forward.x, forward.z);
    GmVec3 d;
    // Projects the received position forward by the latency along the rudder's turning arc, with
    // the current applied.
    BoatArcStep(latency, record.m_fSpeed, heading, ComputeTurningRadius(rudder), d,
                record.m_fCurrentIntensity, record.m_fCurrentDir);
    const GmVec3 q{record.m_Location.m_Trans.x + d.x, 0.0f, record.m_Location.m_Trans.z + d.z};

    GmIso4 location = LocationOf(*this);
    const GmVec3 p = location.m_Trans;
    const f32 dx = q.x - p.x;
    const f32 dz = q.z - p.z;
    // Within the smoothing distance the boat eases toward the prediction; beyond it, it snaps
    // straight there.
    if (dx * dx + dz * dz <= NetSmoothingDistance * NetSmoothingDistance)
        location.m_Trans.Set(p.x + NetSmoothing * dx, 0.0f, p.z + NetSmoothing * dz);
    else
        location.m_Trans = q;
    // The facing angle is derived from the heading before it is turned into the boat's rotation.
    const f32 facing = 2.0f * Pi - heading;
    location.m_Rot.SetFromUpDir(GmVec3{0.0f, 1.0f, 0.0f}, GmVec3{std::sin(facing), 0.0f, std::cos(facing)});
    SetLocation(location, nullptr);
    return true;
}
