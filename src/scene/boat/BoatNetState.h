// CBoatNetState: the compact state of one boat as it travels between the
// players of a network race, 25 bytes little-endian: speed, current, the
// position at full precision, heading, rudder, sails and sheets, heel
// target. Only the heading of the rotation travels; the receiver rebuilds a
// level rotation from it.
//
// Writing clamps and reduces the record's own fields before encoding them.
// Reading decodes into a scratch record and keeps it only when all 25 bytes
// came and the position is finite: a short record still raises the stream's
// exception to the caller, with the stream handed back first.
#pragma once

#include "geometry/GmIso4.h"

class CClassicBufferMemory;
class CSceneToyBoat;

class CBoatNetState
{
public:
    // Bytes of one record on the wire.
    static constexpr u32 RecordSize = 25;
    static constexpr u32 SailTypeMask = 0x3F;
    static constexpr u8 AutoTrimBit = 0x40;
    static constexpr u8 SailStateBit = 0x80;

    CBoatNetState();
    virtual ~CBoatNetState() = default;

    // Copies the boat's location, wanted sail set, sheet state, speed,
    // rudder, current, let-out, heel target and trim mode; nothing without
    // a boat.
    void Capture();
    // Capture, then the record appended at the stream's position.
    void Write(CClassicBufferMemory* stream);
    // One record from the stream's position; the boat is not touched. A
    // record whose position is not finite is refused: false, nothing kept.
    bool Read(CClassicBufferMemory* stream);
    // Puts the record on the boat: location, a change of sails or of sheet
    // state when they differ, speed, current, heel target and trim mode, and
    // the let-out only without automatic trim. The rudder is left alone.
    void Apply();
    // This record becomes the blend of a and b at t (0 a, 1 b).
    void Interpolate(const CBoatNetState& a, const CBoatNetState& b, f32 t);

    CSceneToyBoat* m_Boat = nullptr; // not counted
    GmIso4 m_Location;
    u32 m_eSailType = 0;
    u32 m_eSailState = 0;
    f32 m_fSpeed = 0.0f;
    f32 m_fAngleBarre = 0.0f;
    f32 m_fCurrentDir = 0.0f;
    f32 m_fCurrentIntensity = 0.0f;
    f32 m_fSheetLetOut = 0.0f;
    f32 m_fGiteTarget = 0.0f;
    u32 m_bAutoTrim = 1;
};
