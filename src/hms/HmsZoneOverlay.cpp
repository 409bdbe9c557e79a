/*
 * Registers the overlay zone class with three reflected members and maps the two rectangle corners
 * onto the four floats of m_Rect. UseZBuffer reads and writes a plain field. DrawRectMin and
 * DrawRectMax have no field, so they go through VirtualGet and VirtualSet, which pass every other
 * member id on to CHmsZone. GetRectForRatio derives the rectangle to draw from m_Rect and changes
 * it only when the overlay has a fixed ratio.
 */
#include "hms/HmsZoneOverlay.h"

#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamStruct.h"
#include "light/GxLightAccess.h"

MW_REGISTER_CLASS(CHmsZoneOverlay, CHmsZone)

namespace
{
// Flags for members with no backing field: they can be read and written only through VirtualGet
// and VirtualSet.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
} // namespace

struct CHmsZoneOverlay::SMwMembers
{
    using C = CHmsZoneOverlay;
    static inline CMwMemberInfo UseZBuffer =
        MwMemberValue(EMwType_Bool, Member_UseZBuffer, "UseZBuffer", MW_FIELD(C, m_UseZBuffer), "UseZBuffer",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoVec2 DrawRectMin =
        MwMemberVec2(Member_DrawRectMin, "DrawRectMin", MW_NO_FIELD, "DrawRectMin", Computed);
    static inline CMwMemberInfoVec2 DrawRectMax =
        MwMemberVec2(Member_DrawRectMax, "DrawRectMax", MW_NO_FIELD, "DrawRectMax", Computed);
    static inline CMwMemberInfo* const Table[] = {&UseZBuffer, &DrawRectMin, &DrawRectMax};
};
MW_REGISTER_MEMBERS(CHmsZoneOverlay, CHmsZoneOverlay::SMwMembers::Table)

CHmsZoneOverlay::CHmsZoneOverlay()
{
    m_IsVisible = 1;
}

CHmsZoneOverlay::~CHmsZoneOverlay() = default;

void CHmsZoneOverlay::SetRect(f32 x0, f32 y0, f32 x1, f32 y1)
{
    m_Rect[0] = x0;
    m_Rect[1] = y0;
    m_Rect[2] = x1;
    m_Rect[3] = y1;
}

void CHmsZoneOverlay::GetRectForRatio(f32 ratio, f32 out[4]) const
{
    for (u32 i = 0; i < 4; ++i)
        out[i] = m_Rect[i];
    // A zero, negative or NaN ratio fails the ratio > 0 test, so the stored rectangle is returned
    // as it is.
    if (!m_IsFixedRatio || !(ratio > 0.0f))
        return;
    // Example: at ratio 2, sx = (0.5 + 1) x 0.5 = 0.75 and sy = 1.5. With the anchor at the
    // origin, the default rectangle becomes x -0.75..0.75 and y -1.5..1.5. At ratio 1 both scales
    // are 1 and nothing changes.
    const f32 sx = (1.0f / ratio + 1.0f) * 0.5f;
    const f32 sy = (ratio + 1.0f) * 0.5f;
    // corner takes 0 and then 2, so x0, y0 and then x1, y1 are each moved toward the anchor by
    // their axis's scale.
    for (u32 corner = 0; corner < 4; corner += 2)
    {
        out[corner] = sx * m_Rect[corner] + (1.0f - sx) * m_Anchor.x;
        out[corner + 1] = sy * m_Rect[corner + 1] + (1.0f - sy) * m_Anchor.y;
    }
}

u32 CHmsZoneOverlay::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_DrawRectMin && id != Member_DrawRectMax)
        return CHmsZone::VirtualGet(path, out);
    // Drops the corner's own id from the path, so StructGet sees only what lies inside that
    // corner's two floats.
    path->Pop(nullptr);
    // DrawRectMin reads m_Rect[0..1] and DrawRectMax reads m_Rect[2..3].
    return CMwParamStruct::StructGet(&m_Rect[id == Member_DrawRectMin ? 0 : 2], 2, true, path, out);
}

u32 CHmsZoneOverlay::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_DrawRectMin && id != Member_DrawRectMax)
        return CHmsZone::VirtualSet(path, value);
    // A null value is refused before the path is popped.
    if (!value)
        return MwParam_NullOrRange;
    path->Pop(nullptr);
    f32* corner = &m_Rect[id == Member_DrawRectMin ? 0 : 2];
    return CMwParamStruct::StructSet(corner, 2, path, value);
}
