/*
 * Adapts a scene toy boat to the race's boat source interface. Most getters read the boat's fields
 * or forward to its methods. Positions and axes are projected from the boat's location onto the
 * horizontal x/z plane. The boat pointer is held without a reference, so the boat must outlive
 * this source. GetHullBox looks for the tree "coque" in the solid of the boat's item; without it,
 * the box falls back to the boat's length, and the fallback is logged once per source through
 * m_HullMissingLogged.
 */
#include "regatta/OrqToyBoatSource.h"

#include "foundation/base/Log.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/boat/SceneToyBoat.h"

COrqToyBoatSource::COrqToyBoatSource(CSceneToyBoat* boat) : m_Boat(boat) {}

f32 COrqToyBoatSource::GetRealBoatLength() const
{
    return m_Boat->m_RealBoatLength;
}

f32 COrqToyBoatSource::GetRealBoatWidth() const
{
    return m_Boat->m_RealBoatWidth;
}

// The x and z parts of the first column of the location's rotation give the boat's axis in the
// plane. Without a location, the world x axis (1, 0) is returned.
GmVec2 COrqToyBoatSource::GetAxisX() const
{
    const GmIso4* location = m_Boat->GetLocation();
    if (location == nullptr)
        return {1.0f, 0.0f};
    const GmVec3 column = location->m_Rot.GetColumn(0);
    return {column.x, column.z};
}

// The location's translation dropped onto the x/z plane, or the origin when the boat has no
// location.
GmVec2 COrqToyBoatSource::GetPosition() const
{
    const GmIso4* location = m_Boat->GetLocation();
    if (location == nullptr)
        return {0.0f, 0.0f};
    return {location->m_Trans.x, location->m_Trans.z};
}

f32 COrqToyBoatSource::GetHeading() const
{
    return m_Boat->m_fHeading;
}

f32 COrqToyBoatSource::GetSpeed() const
{
    return m_Boat->m_fSpeed;
}

f32 COrqToyBoatSource::GetWindDirection() const
{
    return m_Boat->m_fVentDir;
}

f32 COrqToyBoatSource::GetWindStrength() const
{
    return m_Boat->m_fVentIntense;
}

f32 COrqToyBoatSource::GetRateOfTurn() const
{
    return m_Boat->m_fYawRate;
}

// A boat without parameters answers BoatType_MonoCoque.
u32 COrqToyBoatSource::GetBoatType() const
{
    const CBoatParam* param = m_Boat->GetBoatParam();
    return param ? param->m_BoatType : static_cast<u32>(BoatType_MonoCoque);
}

f32 COrqToyBoatSource::GetBestUpwindAngle(f32 windStrength, u32 side)
{
    return m_Boat->GetBestUpwindAngle(windStrength, side);
}

// The hull is searched along item, then solid, then tree. A null at any step leads to the fallback
// below.
COrqBoatSource::SHullBox COrqToyBoatSource::GetHullBox()
{
    CHmsItem* item = m_Boat->GetItem();
    CPlugSolid* solid = item ? item->GetSolid() : nullptr;
    CPlugTree* hull = solid ? solid->FindTreeById(MwId::CreateFromName("coque")) : nullptr;
    GmBox box;
    SHullBox out;
    // The lookup must find the tree and GetLocalBBox must succeed. A hull tree whose box cannot be
    // computed also takes the fallback. The box's half size along z serves as the half length.
    if (hull != nullptr && hull->GetLocalBBox(true, box))
    {
        out.m_CentreX = box.m_Center.x;
        out.m_CentreZ = box.m_Center.z;
        out.m_HalfLength = box.m_HalfSize.z;
        return out;
    }
    // No hull tree: a hull of the boat's length centred on its origin.
    out.m_HalfLength = 0.5f * m_Boat->m_RealBoatLength;
    // The flag limits the log to one line per source, however often the hull box is asked for. In
    // the fallback the centre fields are left as SHullBox was built.
    if (!m_HullMissingLogged)
    {
        m_HullMissingLogged = true;
        LogLine.Clear();
        LogLine.AppendFormat("Rules: boat without hull tree coque, its length centred on its origin\r\n");
        LogFlush();
    }
    return out;
}

CMwNod* COrqToyBoatSource::GetContactObject() const
{
    return m_Boat->m_ContactOther;
}

u32 COrqToyBoatSource::TakeContact()
{
    return m_Boat->TakeContact();
}

void COrqToyBoatSource::SetSailStateChoquer()
{
    m_Boat->SetSailStateChoquer();
}

// The camera becomes the mark key through CSceneToyBoat::ColourMarkKey. The boat's method takes
// the key before the colour and the shown flag last, unlike this method's order.
void COrqToyBoatSource::SetSailColourMark(u32 sail, bool shown, const f32 (&colour)[4], CHmsCamera* camera)
{
    m_Boat->SetSailColourMark(sail, CSceneToyBoat::ColourMarkKey(camera), colour, shown);
}
