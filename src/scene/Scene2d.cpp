/*
 * Runs the overlay scene. It has one sector whose zone is a CHmsZoneOverlay, and the zone is sized
 * to m_OverlayRect, stored as x0, y0, x1, y1. Mobils are placed straight into that zone, and
 * ShowText adds timed texts. CreateSector makes the sector once and a fresh zone on each call,
 * while ReadChunk takes both from the file instead. OverlayMin and OverlayMax are the two halves
 * of the rectangle, ShowText is an action that reads back empty, and a mobil added to Mobils is
 * placed at the identity location. The scene and its sector point at each other, so replacing or
 * dropping the sector first clears the old sector's scene.
 */
#include "scene/Scene2d.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamStruct.h"
#include "hms/HmsZoneOverlay.h"
#include "light/GxLightAccess.h"
#include "plug/text/PlugFont.h"
#include "scene/SceneMobil.h"
#include "scene/SceneNodList.h"
#include "scene/SceneSector.h"
#include "scene/SceneToyTimed.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CScene2d, CScene)

namespace
{
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
constexpr u32 ByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
} // namespace

struct CScene2d::SMwMembers
{
    using C = CScene2d;
    static inline CMwMemberInfoClass Sector =
        MwMemberClass(Member_Sector, "Sector", MW_FIELD(C, m_Sector), "Sector", MwAccess_Read,
                      MwToolFlags_Default, &CSceneSector::s_MwClassInfo);
    static inline CMwMemberInfoVec2 OverlayMin =
        MwMemberVec2(Member_OverlayMin, "OverlayMin", MW_NO_FIELD, "Overlay Min", ByHandler);
    static inline CMwMemberInfoVec2 OverlayMax =
        MwMemberVec2(Member_OverlayMax, "OverlayMax", MW_NO_FIELD, "Overlay Max", ByHandler);
    static inline CMwMemberInfoVec2 TextPosition = MwMemberVec2(
        Member_TextPosition, "TextPosition", MW_FIELD(C, m_TextPosition), "Text Position", ReadWrite);
    static inline CMwMemberInfo TextLifeTime =
        MwMemberValue(EMwType_Real, Member_TextLifeTime, "TextLifeTime", MW_FIELD(C, m_TextLifeTime),
                      "Text Life Time", ReadWrite);
    static inline CMwMemberInfo TextHeight =
        MwMemberValue(EMwType_Real, Member_TextHeight, "TextHeight", MW_NO_FIELD, "Text Height", ByHandler);
    static inline CMwMemberInfo TextRatioXY = MwMemberValue(EMwType_Real, Member_TextRatioXY, "TextRatioXY",
                                                            MW_NO_FIELD, "Text RatioXY", ByHandler);
    static inline CMwMemberInfo ShowText =
        MwMemberValue(EMwType_String, Member_ShowText, "ShowText", MW_NO_FIELD, "Show Text", ByHandler);
    static inline CMwMemberInfo* const Table[] = {&Sector,       &OverlayMin, &OverlayMax,  &TextPosition,
                                                  &TextLifeTime, &TextHeight, &TextRatioXY, &ShowText};
};
MW_REGISTER_MEMBERS(CScene2d, CScene2d::SMwMembers::Table)

CScene2d::CScene2d() = default;

CScene2d::~CScene2d()
{
    // The sector, let go here, no longer tells the scene; the scene's own
    // part then lets the mobils go.
    if (m_Sector)
        m_Sector->SetScene(nullptr);
    MwStoreRef(m_Sector, nullptr);
    MwStoreRef(m_OverlayZone, nullptr);
}

// ---------------------------------------------------------------------------
// Sector and overlay zone

CSceneSector* CScene2d::CreateSector()
{
    // This remakes the zone from the last rectangle that was set.
    return CreateSector(m_OverlayRect[0], m_OverlayRect[1], m_OverlayRect[2], m_OverlayRect[3]);
}

CSceneSector* CScene2d::CreateSector(f32 x0, f32 y0, f32 x1, f32 y1)
{
    // The sector is made only once; later calls keep it and only swap in a new zone.
    if (!m_Sector)
    {
        MwStoreRef(m_Sector, new CSceneSector);
        m_Sector->SetScene(this);
    }
    auto* zone = new CHmsZoneOverlay;
    zone->SetRect(x0, y0, x1, y1);
    SetOverlayZone(zone);
    m_OverlayRect[0] = x0;
    m_OverlayRect[1] = y0;
    m_OverlayRect[2] = x1;
    m_OverlayRect[3] = y1;
    return m_Sector;
}

void CScene2d::SetOverlayZone(CHmsZoneOverlay* zone)
{
    // The scene's reference and the sector's zone change together; with no sector, the zone is
    // only stored.
    MwStoreRef(m_OverlayZone, zone);
    if (m_Sector)
        m_Sector->SetZone(zone);
}

void CScene2d::SetOverlayRect(f32 x0, f32 y0, f32 x1, f32 y1)
{
    // The rectangle is stored even with no zone, so a zone made later by CreateSector() takes it.
    if (m_OverlayZone)
        m_OverlayZone->SetRect(x0, y0, x1, y1);
    m_OverlayRect[0] = x0;
    m_OverlayRect[1] = y0;
    m_OverlayRect[2] = x1;
    m_OverlayRect[3] = y1;
}

void CScene2d::SetVisible(bool visible)
{
    // Without a zone nothing happens, and the visibility is not remembered.
    if (m_OverlayZone)
        m_OverlayZone->SetVisible(visible);
}

// ---------------------------------------------------------------------------
// Mobils

void CScene2d::AddMobil(CSceneMobil* mobil, const GmIso4& location)
{
    if (!mobil)
        return;
    // Unlike CScene::AddMobil, there is no check for a mobil listed already; VirtualAdd checks
    // HasMobil first.
    SceneListAdd(m_Mobils, mobil);
    mobil->SetScene(this);
    if (m_OverlayZone)
        m_OverlayZone->AddItem(mobil->GetItem(), location);
    // OnAddedToScene comes last, after the item is in the zone.
    mobil->OnAddedToScene();
}

void CScene2d::DetachMobil(CSceneMobil* mobil)
{
    if (!mobil)
        return;
    CMwNodRef<CSceneMobil> held(mobil); // the scene may hold the last reference
    // The item leaves the zone first, then RemoveMobil tells the mobil, unlists it and clears its
    // scene.
    if (m_OverlayZone)
        m_OverlayZone->RemoveItem(mobil->GetItem());
    RemoveMobil(mobil);
}

void CScene2d::RemoveAllMobils()
{
    while (m_Mobils.GetCount() != 0)
    {
        const u32 before = m_Mobils.GetCount();
        DetachMobil(m_Mobils[0]);
        // Each call takes one entry off; one that took none would loop.
        if (m_Mobils.GetCount() >= before)
            break;
    }
}

// ---------------------------------------------------------------------------
// Shown texts

CPlugFont* CScene2d::GetTextFont()
{
    // The font is cached once loaded, but a failed load is not cached, so every ShowText tries
    // again and logs again.
    if (m_TextFont)
        return m_TextFont.Get();
    CMwNod* nod = nullptr;
    // The class is checked again even though LoadNodByName was asked for a CPlugFont.
    if (LoadNodByName(TextFontName, nod, CPlugFont::ClassId) && nod && nod->IsKindOf(CPlugFont::ClassId))
    {
        m_TextFont = static_cast<CPlugFont*>(nod);
        return m_TextFont.Get();
    }
    CMwNodRef<CMwNod> dropped(nod); // a node of another class is let go
    LogLine.Clear();
    LogLine.AppendFormat("Scene2d: the font %s could not be loaded: no text shown\r\n", TextFontName);
    LogFlush();
    return nullptr;
}

void CScene2d::ShowText(const char* text)
{
    CPlugFont* font = GetTextFont();
    if (!font || !text)
        return;
    auto* toy = new CSceneToyTimed; // held by the scene once added
    CMwNodRef<CSceneToyTimed> held(toy);
    // The size is the text height by 1; m_TextRatio is not used here.
    toy->SetText(font, GmVec2{m_TextHeight, 1.f}, text);
    toy->m_TimedLifeTime = m_TextLifeTime;
    GmIso4 location = GmIso4Identity;
    // The text is placed at m_TextPosition with z set to 0, and the overlay rectangle is not
    // applied.
    location.SetTranslation(m_TextPosition.x, m_TextPosition.y, 0.f);
    AddMobil(toy, location);
}

// ---------------------------------------------------------------------------
// Members

u32 CScene2d::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_OverlayMin:
    case Member_OverlayMax:
    {
        // The member id is read before Pop, which moves the path past it.
        const bool isMin = MwCurrentMemberId(path) == Member_OverlayMin;
        path->Pop(nullptr);
        // Min maps to elements 0 and 1 (x0, y0), and Max to elements 2 and 3 (x1, y1).
        return CMwParamStruct::StructGet(&m_OverlayRect[isMin ? 0 : 2], 2, true, path, out);
    }
    case Member_TextHeight:
        return MwAnswerValue<f32>(path, out, m_TextHeight);
    case Member_TextRatioXY:
        return MwAnswerValue<f32>(path, out, m_TextRatio);
    case Member_ShowText:
    {
        // Reading ShowText always answers an empty string, and a static lives past the call.
        static const CFastString s_Empty;
        path->Pop(nullptr);
        if (out)
            out->m_Value = &s_Empty;
        return MwParam_Ok;
    }
    default:
        return CScene::VirtualGet(path, out);
    }
}

u32 CScene2d::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_OverlayMin:
    case Member_OverlayMax:
    {
        // A null value is refused before the path is popped.
        if (!value)
            return MwParam_NullOrRange;
        const bool isMin = MwCurrentMemberId(path) == Member_OverlayMin;
        path->Pop(nullptr);
        // A copy is edited so a failed StructSet leaves the rectangle and zone untouched. Example:
        // setting OverlayMax to (640, 480) on (0, 0, 320, 240) gives (0, 0, 640, 480), which is
        // passed to SetOverlayRect.
        f32 rect[4] = {m_OverlayRect[0], m_OverlayRect[1], m_OverlayRect[2], m_OverlayRect[3]};
        const u32 result = CMwParamStruct::StructSet(&rect[isMin ? 0 : 2], 2, path, value);
        if (result == MwParam_Ok)
            SetOverlayRect(rect[0], rect[1], rect[2], rect[3]);
        return result;
    }
    case Member_TextHeight:
        return MwTakeValue(path, value, m_TextHeight) ? MwParam_Ok : MwParam_NullOrRange;
    case Member_TextRatioXY:
        return MwTakeValue(path, value, m_TextRatio) ? MwParam_Ok : MwParam_NullOrRange;
    case Member_ShowText:
    {
        CFastString text;
        // With no font nothing is shown, yet the call still answers Ok.
        if (!MwTakeValue(path, value, text))
            return MwParam_NullOrRange;
        ShowText(text.GetText());
        return MwParam_Ok;
    }
    default:
        return CScene::VirtualSet(path, value);
    }
}

u32 CScene2d::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Mobils)
        return CScene::VirtualAdd(path, value);
    // An element added to a 2D scene's mobils places the mobil, unless listed.
    path->Pop(nullptr);
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null and non-mobils are refused, and a mobil that is already listed answers Ok without being
    // moved.
    if (!nod || !nod->IsKindOf(CSceneMobil::ClassId))
        return MwParam_NullOrRange;
    auto* mobil = static_cast<CSceneMobil*>(nod);
    if (!HasMobil(mobil))
        AddMobil(mobil, GmIso4Identity);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Archive

u32 CScene2d::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunk ClassId holds four reals for the rectangle, then the sector reference; the mobils
    // chunk and every other chunk go to CScene.
    if (chunkId != ClassId)
        return CScene::ArchiveChunk(ar, chunkId);
    if (!ar.IsWriting())
    {
        ReadChunk(ar);
        return 0;
    }
    ar.ArchiveReal(m_OverlayRect, 4);
    // The sector is copied to a plain pointer because ArchiveNodRef takes one by reference.
    CMwNod* sector = m_Sector;
    ar.ArchiveNodRef(sector);
    return 0;
}

void CScene2d::ReadChunk(CClassicArchive& ar)
{
    // The rectangle and sector are read into locals and checked before anything changes, so a
    // refused chunk leaves the old sector and zone in place.
    f32 rect[4] = {};
    ar.ArchiveReal(rect, 4);
    CMwNod* nod = nullptr;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneSector::ClassId);
    auto* sector = static_cast<CSceneSector*>(nod);
    // The sector's zone is drawn and resized as the overlay: anything else
    // (or no sector at all) cannot be this scene's sector.
    CHmsZone* zone = sector ? sector->GetZone() : nullptr;
    if (!zone || !zone->IsKindOf(CHmsZoneOverlay::ClassId))
        throw CClassicBufferException(
            0,
            CFastString(sector ? "Scene2d: the sector's zone is not an overlay zone" : "Scene2d: no sector"));
    // An old sector that differs from the new one loses its scene link before the reference is
    // replaced.
    if (m_Sector && m_Sector != sector)
        m_Sector->SetScene(nullptr);
    MwStoreRef(m_Sector, sector);
    sector->SetScene(this);
    // The overlay zone comes from the sector itself, and the check above guarantees its class.
    SetOverlayZone(static_cast<CHmsZoneOverlay*>(zone));
    // The zone does not store its rectangle: it takes the scene's again.
    SetOverlayRect(rect[0], rect[1], rect[2], rect[3]);
}
