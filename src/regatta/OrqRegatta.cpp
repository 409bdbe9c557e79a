/*
 * Binds a regatta stage to a 3D scene and keeps its race course: three reference-holding buffers
 * of start locations, course components and course mobils, plus indicator mobils, line shaders and
 * a gun sound. Reflection members and archive chunks both go through the same Set* methods, so a
 * chunk read and a tool edit take the same path. SetScene first unbinds the old scene, detaching
 * course mobils, indicators and the line mobil. It then finds the new scene's sea, wind and
 * current and binds every mobil to them. Each course buffer entry is a plain pointer owning one
 * reference, taken by CourseAppend and given back through Adopt; nodes dropped while something may
 * still point at them are kept alive in the left-over list.
 */
#include "regatta/OrqRegatta.h"

#include "anim/MotionPlayer.h"
#include "anim/Motions.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameMemberSet.h"
#include "game/GameMobil.h"
#include "game/GameNodLists.h"
#include "game/GameRecording.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "light/GxLight.h"
#include "light/GxLightAccess.h"
#include "plug/func/MotionTrackMobilPitchin.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "regatta/OrqCourseComponent.h"
#include "scene/Scene.h"
#include "scene/Scene3d.h"
#include "scene/SceneLight.h"
#include "scene/SceneLocation.h"
#include "scene/SceneMobil.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "scene/SceneSoundSource.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToyStem.h"

#include <algorithm>
#include <utility>
#include <vector>

MW_REGISTER_CLASS(COrqRegatta, CGameStage)

namespace
{
// Set by each constructor, so the most recently built regatta is current; the destructor clears it
// only if it still points at the regatta being destroyed.
COrqRegatta* s_CurrentRegatta = nullptr;

// Access sets for the member table: ReadRemovable members route removals to VirtualSub, and
// ReadSetByNod members route assignments to VirtualSet.
constexpr u32 Read = MwAccess_Read;
constexpr u32 RegattaReadWrite = MwAccess_Read | MwAccess_Write;
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 ReadRemovable = MwAccess_Read | MwAccess_Sub | MwAccess_VirtualSub;

// Half the width of a line band: vertices sit this far on each side of the line, so the band is
// two units wide.
constexpr f32 LineHalfWidth = 1.f;
// Threshold on the squared length of the line normal; below it the normal is left unnormalised, so
// coincident ends never divide by zero.
constexpr f32 NormalEpsilon = 1e-10f;

// Reuses the shared LogLine, so any text already pending in it is discarded before this message
// and its CRLF are flushed.
void LogText(const char* text)
{
    LogLine.Clear();
    LogLine.AppendFormat("%s\r\n", text);
    LogFlush();
}

// ---- Course buffers (plain pointers, one reference each) ----

template <class T>
void CourseAppend(CFastBuffer<T*>& list, T* nod)
{
    // The temporary reference takes a count, and Detach hands that count to the raw buffer entry
    // without releasing it, so every appended entry owns exactly one reference.
    list.Add(CMwNodRef<T>(nod).Detach());
}

// Removes the entry (the others keep their order), then releases it.
template <class T>
bool CourseRemove(CFastBuffer<T*>& list, u32 index)
{
    // An out-of-range index leaves the buffer untouched and returns false; the callers ignore the
    // result.
    if (index >= list.GetCount())
        return false;
    T* removed = list[index];
    for (u32 i = index; i + 1 < list.GetCount(); ++i)
        list[i] = list[i + 1];
    list.SetCount(list.GetCount() - 1);
    // The reference is dropped only after the buffer has shrunk, so if this destroys the node the
    // buffer no longer lists a dangling pointer.
    const CMwNodRef<T> released = CMwNodRef<T>::Adopt(removed);
    return true;
}

// Empties the buffer, then releases every entry (null ones skipped).
template <class T>
void CourseReleaseAll(CFastBuffer<T*>& list)
{
    // Entries are copied out and the buffer cleared before any release, for the same reason as in
    // CourseRemove: code run by a release never sees a freed entry still listed.
    std::vector<T*> held(list.begin(), list.end());
    list.Clear();
    for (T* nod : held)
        if (nod)
            const CMwNodRef<T> released = CMwNodRef<T>::Adopt(nod);
}

// Holds the node once in the list (nothing for none).
void HoldOnce(CMwNodRefList& held, CMwNod* nod)
{
    if (!nod)
        return;
    // Linear scan; a node already held is not added again, so the list keeps at most one reference
    // per node.
    for (const CMwNodRef<CMwNod>& entry : held)
        if (entry.Get() == nod)
            return;
    held.Add(CMwNodRef<CMwNod>(nod));
}

// The buffer becomes the nodes, each with a reference of its own; the
// entries replaced go to the left-over list before their reference goes.
template <class T>
void CourseReplace(CFastBuffer<T*>& list, const std::vector<T*>& nods, CMwNodRefList& leftOver)
{
    // New entries are appended first, taking their own references, before any old reference is
    // dropped. For old [A, B] and nods [B, C], B briefly holds two references and keeps one; A
    // goes to the left-over list before its buffer reference is released, so it stays alive.
    std::vector<T*> old(list.begin(), list.end());
    list.Clear();
    for (T* nod : nods)
        CourseAppend(list, nod);
    for (T* nod : old)
    {
        if (!nod)
            continue;
        // Only entries that are not carried over are kept in the left-over list; a node still in
        // the buffer needs no extra hold.
        if (std::find(nods.begin(), nods.end(), nod) == nods.end())
            HoldOnce(leftOver, nod);
        const CMwNodRef<T> released = CMwNodRef<T>::Adopt(nod);
    }
}

// Removal through reflection: the path's index names the entry; a longer
// path goes on into it, else the remover takes the index.
template <class T, class Remover>
u32 CourseMemberSub(CMwMemberPath* path, const void* value, const CFastBuffer<T*>& list, Remover remover)
{
    // Drops the member id from the path so that the element index is next.
    path->Pop(nullptr);
    u32 index = 0;
    // A missing index, or one past the end, fails the whole removal without changing the list.
    if (!MwPopElementIndex(path, value, index) || index >= list.GetCount())
        return MwParam_NullOrRange;
    // A path that goes on past the index removes something inside the entry, not the entry; a null
    // entry there reports NullOrRange.
    if (path->HasCurrent())
        return list[index] ? list[index]->ParamSub(path, value) : MwParam_NullOrRange;
    remover(index);
    return MwParam_Ok;
}

// One course array as the course chunk holds it: u32 version, u32 count,
// then the references. Reading answers the nodes read (no reference taken);
// every count is checked against the bytes left first.
template <class T>
std::vector<T*> ArchiveCourseArray(CClassicArchive& ar, const CFastBuffer<T*>& list)
{
    // On reading, the stored version overwrites this value and is not checked afterwards.
    u32 version = COrqRegatta::CourseArrayVersion;
    ar.ArchiveNat32(&version);
    u32 count = list.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (T* nod : list)
            GameArchiveNod<T>(ar, nod, true);
        return {};
    }
    GameCheckCount(ar, count, 4);
    std::vector<T*> nods;
    nods.reserve(count);
    for (u32 i = 0; i < count; ++i)
        nods.push_back(GameArchiveNod<T>(ar, nullptr, true));
    return nods;
}

// A read array with n > 0 replaces the buffer; its null entries are dropped.
template <class T>
void CommitCourseArray(CFastBuffer<T*>& list, std::vector<T*> nods, u32 count, const char* name,
                       CMwNodRefList& leftOver)
{
    if (count == 0)
        return;
    // std::erase returns how many null entries were removed, so despite its name kept holds the
    // dropped count: for [A, null, B] it is 1 and nods becomes [A, B].
    const auto kept = std::erase(nods, nullptr);
    if (kept != 0)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Regatta: %u empty entries of %s dropped\r\n", static_cast<u32>(kept), name);
        LogFlush();
    }
    // An array that read as empty never reaches here (count is zero), so an empty chunk array
    // leaves the existing buffer as it is.
    CourseReplace(list, nods, leftOver);
}

CSceneSector* FirstSector(CScene3d* scene)
{
    // Only the first sector is used for the regatta's own mobils; a scene with no sectors gives
    // null and callers log or skip.
    return scene && scene->GetSectorCount() > 0 ? scene->GetSector(0) : nullptr;
}

// Adds the mobil to the sector at the identity location; one that its scene
// lists already (a scene saved with the regatta's mobils in it) is only put
// there, never given a second corpus.
void PlaceInSector(CSceneMobil* mobil, CSceneSector* sector)
{
    // Assumes a non-null sector; every caller checks FirstSector before calling.
    CScene* scene = sector->GetScene();
    // A mobil still bound to another scene is detached first so that it is not left in two scenes.
    if (mobil->GetScene() && mobil->GetScene() != scene)
        mobil->Detach();
    // A mobil the scene already lists, and which has a sector, is only moved to identity within
    // its current sector; AddMobil is used only when it is not there yet.
    if (scene && scene->HasMobil(mobil) && mobil->GetSector())
        mobil->SetLocation(GmIso4Identity, mobil->GetSector());
    else
        sector->AddMobil(mobil, GmIso4Identity);
}

void BindPitchingTracks(CMotionPlayer* player, CSceneToySea* sea)
{
    // Only pitching tracks that have no sea get this one; a track already tied to a sea keeps it.
    for (u32 i = 0; i < player->GetTrackCount(); ++i)
    {
        CMotionTrack* track = player->GetTrack(i);
        if (!track || !track->IsKindOf(CMotionTrackMobilPitchin::ClassId))
            continue;
        auto* pitchin = static_cast<CMotionTrackMobilPitchin*>(track);
        if (!pitchin->GetSea())
            pitchin->SetSea(sea);
    }
}

// The visual of the named tree of the mobil's solid, when it is a quad
// list of at least four vertices.
CPlugVisualQuads* FindLineQuads(CSceneMobil* mobil, const char* name)
{
    CHmsItem* item = mobil ? mobil->GetItem() : nullptr;
    CPlugSolid* solid = item ? item->GetSolid() : nullptr;
    CPlugTree* tree = solid ? solid->FindTreeById(MwId::CreateFromName(name)) : nullptr;
    CPlugVisual* visual = tree ? tree->GetVisual() : nullptr;
    // Place and Ride write vertices 0 to 3 directly, so a visual with fewer than four vertices is
    // rejected here rather than overrun.
    if (!visual || !visual->IsKindOf(CPlugVisualQuads::ClassId) || visual->GetVertexCount() < 4)
        return nullptr;
    return static_cast<CPlugVisualQuads*>(visual);
}

CPlugTree* FindLineTree(CSceneMobil* mobil, const char* name)
{
    CHmsItem* item = mobil ? mobil->GetItem() : nullptr;
    CPlugSolid* solid = item ? item->GetSolid() : nullptr;
    return solid ? solid->FindTreeById(MwId::CreateFromName(name)) : nullptr;
}

// The position of the entry's scene mobil in its own sector.
GmVec3 LineEndPosition(CGameMobil* entry)
{
    CSceneMobil* mobil = entry->GetMobil();
    GmVec3 position{0.f, 0.f, 0.f};
    mobil->GetPositionInSector(position, mobil->GetSector());
    return position;
}

// A band two units wide from the first entry's mobil to the second's.
void PlaceLineQuad(CSceneMobil* lineMobil, const char* name, CGameMobil* first, CGameMobil* second)
{
    CPlugVisualQuads* quads = FindLineQuads(lineMobil, name);
    if (!quads)
        return;
    const GmVec3 a = LineEndPosition(first);
    const GmVec3 b = LineEndPosition(second);
    // The normal is the line direction turned a quarter turn in the horizontal plane. For a =
    // (0,0,0) and b = (10,0,0), n = (0,0,-10), normalised to (0,0,-1).
    GmVec3 n{-(a.z - b.z), 0.f, a.x - b.x};
    // When both ends coincide, n is zero, the normalise is skipped, and all four vertices collapse
    // onto a.
    if (n.x * n.x + n.y * n.y + n.z * n.z > NormalEpsilon)
        n.Normalize();
    n *= LineHalfWidth;
    CPlugVertex* vertices = quads->GetVertices();
    // Vertex order is a-n, b-n, a+n, b+n. With the example above this gives (0,0,1), (10,0,1),
    // (0,0,-1), (10,0,-1), a band two units wide along x.
    vertices[0].m_Position = a - n;
    vertices[1].m_Position = b - n;
    vertices[2].m_Position = a + n;
    vertices[3].m_Position = b + n;
    quads->AddFlags(CPlugVisual::Flag_GeometryChanged);
}

// The tree takes the shader (when set), and its four vertices the sea height.
void RideLineQuad(CSceneMobil* lineMobil, const char* name, CPlugShaderApply* shader, CSceneToySea* sea)
{
    CPlugTree* tree = FindLineTree(lineMobil, name);
    if (!tree)
        return;
    if (shader)
        tree->SetShader(shader);
    // The shader is applied to the tree even when its visual fails the quad check below; only the
    // height update is skipped then.
    CPlugVisualQuads* quads = FindLineQuads(lineMobil, name);
    if (!quads)
        return;
    CPlugVertex* vertices = quads->GetVertices();
    for (u32 i = 0; i < 4; ++i)
    {
        // The height is seeded with the vertex's current y before the sea is queried at the
        // vertex's x and z, and the result becomes the new y.
        f32 height = vertices[i].m_Position.y;
        sea->GetHeight(vertices[i].m_Position.x, vertices[i].m_Position.z, height);
        vertices[i].m_Position.y = height;
    }
    quads->AddFlags(CPlugVisual::Flag_GeometryChanged);
}

// Moves a light or sound source of the site's sector into the regatta's,
// at its place there, switched on.
void MoveSceneObject(CSceneObject* object, CSceneSector* from, CSceneSector* to)
{
    // The reference keeps the object alive across Detach, which may drop the last hold its old
    // scene had on it.
    const CMwNodRef<CSceneObject> keep(object);
    // The place is read from the old sector before detaching; an object with no place there is
    // added at identity.
    const GmIso4* place = object->GetLocation(from);
    const GmIso4 location = place ? *place : GmIso4Identity;
    object->Detach();
    to->AddObject(object, location);
    if (object->IsKindOf(CScenePoc::ClassId))
        static_cast<CScenePoc*>(object)->SwitchOn();
}
} // namespace

// Reflection table: the three course buffers are read-only containers whose removals come through
// VirtualSub, the node members are set through VirtualSet, and the real and natural values are
// plain fields.
struct COrqRegatta::SMwMembers
{
    using C = COrqRegatta;
    static inline CMwMemberInfoContainer CourseStartLocations = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_CourseStartLocations,
        "CourseStartLocations", MW_FIELD(C, m_CourseStartLocations), "Course Start Locations", ReadRemovable,
        MwToolFlags_Default, Read, "CourseStartLocation", &CSceneLocation::s_MwClassInfo);
    static inline CMwMemberInfoContainer CourseComponents = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_CourseComponents, "CourseComponents",
        MW_FIELD(C, m_CourseComponents), "Course Components", ReadRemovable, MwToolFlags_Default, Read,
        "CourseComponent", &COrqCourseComponent::s_MwClassInfo);
    static inline CMwMemberInfoContainer CourseMobils =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_CourseMobils,
                          "CourseMobils", MW_FIELD(C, m_CourseMobils), "Course Mobils", ReadRemovable,
                          MwToolFlags_Default, Read, "CourseMobil", &CSceneMobil::s_MwClassInfo);
    // Published as Nombredetours but bound to m_NumberOfRounds, the same field the laps chunk
    // archives.
    static inline CMwMemberInfo Nombredetours =
        MwMemberValue(EMwType_Natural, Member_Nombredetours, "Nombredetours", MW_FIELD(C, m_NumberOfRounds),
                      "NombreDeTours", RegattaReadWrite);
    static inline CMwMemberInfo RemainingTime =
        MwMemberValue(EMwType_Real, Member_RemainingTime, "RemainingTime", MW_FIELD(C, m_RemainingTime),
                      "RemainingTime", Read);
    static inline CMwMemberInfoClass LeftPassingIndicator = MwMemberClass(
        Member_LeftPassingIndicator, "LeftPassingIndicator", MW_FIELD(C, m_LeftPassingIndicator),
        "LeftPassingIndicator", ReadSetByNod, MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass RightPassingIndicator = MwMemberClass(
        Member_RightPassingIndicator, "RightPassingIndicator", MW_FIELD(C, m_RightPassingIndicator),
        "RightPassingIndicator", ReadSetByNod, MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass StartEndLineIndicator = MwMemberClass(
        Member_StartEndLineIndicator, "StartEndLineIndicator", MW_FIELD(C, m_StartEndLineIndicator),
        "StartEndLineIndicator", ReadSetByNod, MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass StartLineShader =
        MwMemberClass(Member_StartLineShader, "StartLineShader", MW_FIELD(C, m_StartShader),
                      "StartLineShader", ReadSetByNod, MwToolFlags_Default, &CPlugShaderApply::s_MwClassInfo);
    static inline CMwMemberInfoClass EndLineShader =
        MwMemberClass(Member_EndLineShader, "EndLineShader", MW_FIELD(C, m_EndShader), "EndLineShader",
                      ReadSetByNod, MwToolFlags_Default, &CPlugShaderApply::s_MwClassInfo);
    static inline CMwMemberInfo RotationSpeed =
        MwMemberValue(EMwType_Real, Member_RotationSpeed, "RotationSpeed", MW_FIELD(C, m_RotationSpeed),
                      "RotationSpeed", RegattaReadWrite);
    static inline CMwMemberInfo BounceSpeed =
        MwMemberValue(EMwType_Real, Member_BounceSpeed, "BounceSpeed", MW_FIELD(C, m_BounceSpeed),
                      "BounceSpeed", RegattaReadWrite);
    static inline CMwMemberInfo BounceAmplitude =
        MwMemberValue(EMwType_Real, Member_BounceAmplitude, "BounceAmplitude", MW_FIELD(C, m_BounceAmplitude),
                      "BounceAmplitude", RegattaReadWrite);
    static inline CMwMemberInfoClass GunSound =
        MwMemberClass(Member_GunSound, "GunSound", MW_FIELD(C, m_GunSound), "Gun Sound", ReadSetByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    // The order of this table is the order the reflection system sees the members in.
    static inline CMwMemberInfo* Table[] = {&CourseStartLocations,  &CourseComponents,
                                            &CourseMobils,          &Nombredetours,
                                            &RemainingTime,         &LeftPassingIndicator,
                                            &RightPassingIndicator, &StartEndLineIndicator,
                                            &StartLineShader,       &EndLineShader,
                                            &RotationSpeed,         &BounceSpeed,
                                            &BounceAmplitude,       &GunSound};
};
MW_REGISTER_MEMBERS(COrqRegatta, COrqRegatta::SMwMembers::Table)

COrqRegatta::COrqRegatta()
{
    // Makes this regatta the one GetCurrent answers, replacing any earlier one.
    s_CurrentRegatta = this;
}

COrqRegatta::~COrqRegatta()
{
    // The shaders are cleared while the scene and line mobil are still bound, so the updates these
    // setters trigger still find them.
    SetStartLineShader(nullptr);
    SetEndLineShader(nullptr);
    SetScene(nullptr);
    // Each indicator pointer owns one reference; adopting it and resetting gives that reference
    // back. This runs after SetScene(nullptr) has detached the indicators from the scene.
    CMwNodRef<CSceneMobil>::Adopt(std::exchange(m_LeftPassingIndicator, nullptr)).Reset();
    CMwNodRef<CSceneMobil>::Adopt(std::exchange(m_RightPassingIndicator, nullptr)).Reset();
    CMwNodRef<CSceneMobil>::Adopt(std::exchange(m_StartEndLineIndicator, nullptr)).Reset();
    SetGunSound(nullptr);
    // The course goes last, after the scene unbinding has detached the course mobils.
    ReleaseCourse();
    // Another regatta built later may be current by now; it is left in place.
    if (s_CurrentRegatta == this)
        s_CurrentRegatta = nullptr;
}

COrqRegatta* COrqRegatta::GetCurrent()
{
    return s_CurrentRegatta;
}

void COrqRegatta::ReleaseCourse()
{
    CourseReleaseAll(m_CourseStartLocations);
    CourseReleaseAll(m_CourseComponents);
    CourseReleaseAll(m_CourseMobils);
    // The left-over holds are dropped with the course, since the nodes they kept alive are no
    // longer referenced by it.
    m_LeftOverNods.Clear();
}

// ---------------------------------------------------------------------------
// Members

u32 COrqRegatta::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Each node member is set through its setter, so reflection edits get the same binding and
    // line updates as archive reads.
    switch (MwCurrentMemberId(path))
    {
    case Member_Scene:
        // The scene goes through SetScene rather than the stage's own store, so the old scene is
        // unbound and the new one bound.
        return GameSetNodMember<CScene3d>(path, value, CGameStage::GetScene(),
                                          [this](CScene3d* scene) { SetScene(scene); });
    case Member_LeftPassingIndicator:
        return GameSetNodMember<CSceneMobil>(path, value, m_LeftPassingIndicator,
                                             [this](CSceneMobil* mobil) { SetLeftPassingIndicator(mobil); });
    case Member_RightPassingIndicator:
        return GameSetNodMember<CSceneMobil>(path, value, m_RightPassingIndicator,
                                             [this](CSceneMobil* mobil) { SetRightPassingIndicator(mobil); });
    case Member_StartEndLineIndicator:
        return GameSetNodMember<CSceneMobil>(path, value, m_StartEndLineIndicator,
                                             [this](CSceneMobil* mobil) { SetStartEndLineIndicator(mobil); });
    case Member_StartLineShader:
        return GameSetNodMember<CPlugShaderApply>(
            path, value, m_StartShader, [this](CPlugShaderApply* shader) { SetStartLineShader(shader); });
    case Member_EndLineShader:
        return GameSetNodMember<CPlugShaderApply>(
            path, value, m_EndShader, [this](CPlugShaderApply* shader) { SetEndLineShader(shader); });
    case Member_GunSound:
        return GameSetNodMember<CPlugSound>(path, value, m_GunSound,
                                            [this](CPlugSound* sound) { SetGunSound(sound); });
    default:
        // Members not handled here fall through to the stage.
        return CGameStage::VirtualSet(path, value);
    }
}

u32 COrqRegatta::VirtualSub(CMwMemberPath* path, const void* value)
{
    // Only the three course arrays accept removal; each removal uses the matching Remove method,
    // so course mobils are unlinked from components first.
    switch (MwCurrentMemberId(path))
    {
    case Member_CourseStartLocations:
        return CourseMemberSub(path, value, m_CourseStartLocations,
                               [this](u32 index) { RemoveStartLocation(index); });
    case Member_CourseComponents:
        return CourseMemberSub(path, value, m_CourseComponents,
                               [this](u32 index) { RemoveCourseComponent(index); });
    case Member_CourseMobils:
        return CourseMemberSub(path, value, m_CourseMobils, [this](u32 index) { RemoveCourseMobil(index); });
    default:
        return CGameStage::VirtualSub(path, value);
    }
}

// ---------------------------------------------------------------------------
// Chunks

template <class T>
T* COrqRegatta::ArchiveNodRef(CClassicArchive& ar, T* current)
{
    return GameArchiveNod<T>(ar, current, true);
}

u32 COrqRegatta::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Nothing is archived here and success is returned; the scene is archived under Chunk_Scene.
    case Chunk_SceneGame:
        return 0; // the scene is in the regatta's own chunk
    case Chunk_OldTriggers:
    case Chunk_Triggers:
    {
        // The old stage chunks store a scene: the regatta binds to it.
        if (ar.IsWriting())
            return CGameStage::ArchiveChunk(ar, chunkId);
        // On reading, the stage's chunk may store a scene directly without unbinding. Both scenes
        // are held by these references so neither is freed during the swap below.
        const CMwNodRef<CScene3d> before(CGameStage::GetScene());
        const u32 result = CGameStage::ArchiveChunk(ar, chunkId);
        const CMwNodRef<CScene3d> read(CGameStage::GetScene());
        if (read.Get() != before.Get())
        {
            // The old scene is restored as the stage's scene first, so SetScene sees it as the
            // current one and unbinds it before binding the scene read.
            StoreScene(before.Get());
            SetScene(read.Get());
        }
        return result;
    }
    case Chunk_Course:
        ArchiveCourse(ar);
        return 0;
    case Chunk_Laps:
    {
        // The rounds count is archived; the trailing real is written as LapsTrailer and, on
        // reading, read into a local and discarded.
        ar.ArchiveNat32(&m_NumberOfRounds);
        f32 trailer = LapsTrailer;
        ar.ArchiveReal(&trailer);
        return 0;
    }
    case Chunk_OldFlag:
    {
        // Written archives never contain this chunk's value; on reading, the flag is consumed and
        // ignored.
        if (ar.IsWriting())
            return 0;
        u32 flag = 0;
        ar.ArchiveBool(&flag);
        return 0;
    }
    case Chunk_Scene:
    {
        // On writing, the current scene is written; on reading, the node read is bound through
        // SetScene.
        CScene3d* scene = ArchiveNodRef<CScene3d>(ar, CGameStage::GetScene());
        if (!ar.IsWriting())
            SetScene(scene);
        return 0;
    }
    case Chunk_Indicators:
    {
        // All three are read before any setter runs, so the setters never interleave with archive
        // reads.
        CSceneMobil* left = ArchiveNodRef<CSceneMobil>(ar, m_LeftPassingIndicator);
        CSceneMobil* right = ArchiveNodRef<CSceneMobil>(ar, m_RightPassingIndicator);
        CSceneMobil* finish = ArchiveNodRef<CSceneMobil>(ar, m_StartEndLineIndicator);
        if (!ar.IsWriting())
        {
            SetLeftPassingIndicator(left);
            SetRightPassingIndicator(right);
            SetStartEndLineIndicator(finish);
        }
        return 0;
    }
    case Chunk_Animation:
        ar.ArchiveReal(&m_RotationSpeed);
        ar.ArchiveReal(&m_BounceSpeed);
        ar.ArchiveReal(&m_BounceAmplitude);
        return 0;
    case Chunk_Gun:
    {
        CPlugSound* gun = ArchiveNodRef<CPlugSound>(ar, m_GunSound);
        if (!ar.IsWriting())
            SetGunSound(gun);
        return 0;
    }
    case Chunk_LineShaders:
    {
        CPlugShaderApply* start = ArchiveNodRef<CPlugShaderApply>(ar, m_StartShader);
        CPlugShaderApply* end = ArchiveNodRef<CPlugShaderApply>(ar, m_EndShader);
        if (!ar.IsWriting())
        {
            SetStartLineShader(start);
            SetEndLineShader(end);
        }
        return 0;
    }
    default:
        return CGameStage::ArchiveChunk(ar, chunkId);
    }
}

// The three arrays are read whole before any buffer changes: a cut or
// damaged chunk leaves the course as it was, and a chunk read a second time
// releases the entries it replaces and counts only the entries it read.
void COrqRegatta::ArchiveCourse(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        ArchiveCourseArray(ar, m_CourseMobils);
        ArchiveCourseArray(ar, m_CourseStartLocations);
        ArchiveCourseArray(ar, m_CourseComponents);
        return;
    }
    // All three arrays are read in the same order they are written (mobils, start locations,
    // components) before any buffer is touched.
    std::vector<CGameMobil*> mobils = ArchiveCourseArray(ar, m_CourseMobils);
    const u32 mobilCount = static_cast<u32>(mobils.size());
    std::vector<CGameMobil*> locations = ArchiveCourseArray(ar, m_CourseStartLocations);
    const u32 locationCount = static_cast<u32>(locations.size());
    std::vector<COrqCourseComponent*> components = ArchiveCourseArray(ar, m_CourseComponents);
    const u32 componentCount = static_cast<u32>(components.size());
    // Each commit replaces its buffer only when its array read non-empty; entries it displaces go
    // to the left-over list.
    CommitCourseArray(m_CourseMobils, std::move(mobils), mobilCount, "CourseMobils", m_LeftOverNods);
    CommitCourseArray(m_CourseStartLocations, std::move(locations), locationCount, "CourseStartLocations",
                      m_LeftOverNods);
    CommitCourseArray(m_CourseComponents, std::move(components), componentCount, "CourseComponents",
                      m_LeftOverNods);
}

void COrqRegatta::OnLoaded()
{
    // Runs after the stage's own loading, so the course buffers are already filled.
    CGameStage::OnLoaded();
    for (COrqCourseComponent* component : m_CourseComponents)
    {
        CGameMobil* mobil = component->GetGameMobil();
        if (!mobil)
            continue;
        bool listed = false;
        // A component counts as valid only if its mobil is one of the course mobil entries
        // themselves, not just a mobil for the same scene object.
        for (CGameMobil* entry : m_CourseMobils)
            listed = listed || entry == mobil;
        if (listed)
            continue;
        // An outside mobil is unlinked from the component but held in the left-over list, so
        // anything else still pointing at it keeps a live node.
        component->SetGameMobil(nullptr);
        // The logged value is the component's position in m_CourseComponents.
        HoldOnce(m_LeftOverNods, mobil);
        LogLine.Clear();
        LogLine.AppendFormat("Regatta: course component %d has a mobil outside the course mobils\r\n",
                             GetComponentIndex(component));
        LogFlush();
    }
}

// ---------------------------------------------------------------------------
// Course queries

void COrqRegatta::GetLineEnds(u32 type, COrqCourseComponent*& left, COrqCourseComponent*& right) const
{
    // Both are null when no component of the type exists, and one of them stays null when only one
    // side is present.
    left = nullptr;
    right = nullptr;
    for (COrqCourseComponent* component : m_CourseComponents)
    {
        if (component->GetType() != type)
            continue;
        // Any side other than Right counts as left. A later component of the same side overwrites
        // the earlier one until both are found.
        if (component->GetSide() == EOrqCourseComponentSide_Right)
            right = component;
        else
            left = component;
        // Stops as soon as both are set. For components of the type in order L1, L2, R1, the
        // result is left = L2 and right = R1.
        if (left && right)
            return;
    }
}

void COrqRegatta::GetStartLineEnds(COrqCourseComponent*& left, COrqCourseComponent*& right) const
{
    GetLineEnds(EOrqCourseComponentType_Start, left, right);
}

void COrqRegatta::GetFinishLineEnds(COrqCourseComponent*& left, COrqCourseComponent*& right) const
{
    GetLineEnds(EOrqCourseComponentType_End, left, right);
}

COrqCourseComponent* COrqRegatta::GetFirstMark() const
{
    for (COrqCourseComponent* component : m_CourseComponents)
        if (component->GetType() == EOrqCourseComponentType_In)
            return component;
    return nullptr;
}

COrqCourseComponent* COrqRegatta::GetNextMark(const COrqCourseComponent* component) const
{
    const s32 index = GetComponentIndex(component);
    // A component not in the course, or the last one, has no next mark.
    if (index < 0 || static_cast<u32>(index) + 1 >= m_CourseComponents.GetCount())
        return nullptr;
    COrqCourseComponent* next = m_CourseComponents[static_cast<u32>(index) + 1];
    // Only the component directly after is considered; if it is not of type In, there is no next
    // mark, even if an In component follows later.
    return next->GetType() == EOrqCourseComponentType_In ? next : nullptr;
}

s32 COrqRegatta::GetComponentIndex(const COrqCourseComponent* component) const
{
    if (!component)
        return -1;
    for (u32 i = 0; i < m_CourseComponents.GetCount(); ++i)
        if (m_CourseComponents[i] == component)
            return static_cast<s32>(i);
    return -1;
}

bool COrqRegatta::IsMatchRace() const
{
    // Decided only by the number of course components: exactly six gives true.
    return m_CourseComponents.GetCount() == 6;
}

// ---------------------------------------------------------------------------
// Course editing

COrqCourseComponent* COrqRegatta::AddCourseComponent()
{
    // The buffer takes its own reference through CourseAppend; the returned pointer is not an
    // extra reference for the caller.
    auto* component = new COrqCourseComponent;
    CourseAppend(m_CourseComponents, component);
    return component;
}

void COrqRegatta::RemoveCourseComponent(u32 index)
{
    CourseRemove(m_CourseComponents, index);
}

CGameMobil* COrqRegatta::AddStartLocation()
{
    auto* location = new CGameMobil;
    CourseAppend(m_CourseStartLocations, location);
    return location;
}

void COrqRegatta::RemoveStartLocation(u32 index)
{
    CourseRemove(m_CourseStartLocations, index);
}

CGameMobil* COrqRegatta::GetStartLocation(u32 index) const
{
    // Out-of-range indices return null rather than failing.
    return index < m_CourseStartLocations.GetCount() ? m_CourseStartLocations[index] : nullptr;
}

CGameMobil* COrqRegatta::FindCourseMobil(const CSceneMobil* sceneMobil) const
{
    if (!sceneMobil)
        return nullptr;
    for (CGameMobil* entry : m_CourseMobils)
        if (entry->GetMobil() == sceneMobil)
            return entry;
    return nullptr;
}

CGameMobil* COrqRegatta::FindOrAddCourseMobil(CSceneMobil* sceneMobil)
{
    // An existing entry is answered directly; a null scene mobil never matches and is never added.
    if (CGameMobil* entry = FindCourseMobil(sceneMobil))
        return entry;
    // A new entry wraps the scene mobil and is appended to the course mobils.
    if (!sceneMobil)
        return nullptr;
    auto* entry = new CGameMobil;
    entry->SetMobil(sceneMobil);
    CourseAppend(m_CourseMobils, entry);
    return nullptr;
}

u32 COrqRegatta::AttachCourseMobil(CSceneMobil* sceneMobil, COrqCourseComponent* component)
{
    // Only existing course mobil entries can be attached; a scene mobil not yet in the course, or
    // a null component, gives 0 and changes nothing.
    CGameMobil* entry = FindCourseMobil(sceneMobil);
    if (!entry || !component)
        return 0;
    component->SetGameMobil(entry);
    return 1;
}

void COrqRegatta::RemoveCourseMobil(u32 index)
{
    if (index >= m_CourseMobils.GetCount())
        return;
    CGameMobil* entry = m_CourseMobils[index];
    // Components are unlinked before the entry's reference is released, so no component is left
    // pointing at a freed entry.
    for (COrqCourseComponent* component : m_CourseComponents)
        if (component->GetGameMobil() == entry)
            component->SetGameMobil(nullptr);
    CourseRemove(m_CourseMobils, index);
}

// ---------------------------------------------------------------------------
// Scene binding

CScene3d* COrqRegatta::GetScene()
{
    // Creates a scene on first use, so this never answers null unless creation fails to bind.
    if (!CGameStage::GetScene())
        CreateScene();
    return CGameStage::GetScene();
}

CScene3d* COrqRegatta::CreateScene()
{
    // The local reference keeps the new scene alive until SetScene stores its own hold on it.
    const CMwNodRef<CScene3d> scene(new CScene3d);
    scene->AddNewSector();
    SetScene(scene.Get());
    return scene.Get();
}

void COrqRegatta::SetScene(CScene3d* scene)
{
    CScene3d* old = CGameStage::GetScene();
    // Setting the scene already bound is a no-op, so nothing is unbound and rebound.
    if (scene == old)
        return;
    const CMwNodRef<CScene3d> keep(scene); // held while it is bound
    if (old)
    {
        // The sea, wind and current of the old scene are forgotten first, so FindSeaAndMeteo
        // starts fresh for the new one.
        m_Sea.Reset();
        m_Wind.Reset();
        m_Current.Reset();
        // Course mobils, the line mobil and indicators are detached from the old scene but stay
        // referenced by the regatta, ready to be placed in the next scene.
        for (CGameMobil* entry : m_CourseMobils)
            if (CSceneMobil* mobil = entry->GetMobil())
                mobil->Detach();
        DestroyLineMobil();
        for (CSceneMobil* indicator :
             {m_LeftPassingIndicator, m_RightPassingIndicator, m_StartEndLineIndicator})
            if (indicator)
                indicator->Detach();
        // The stage stops holding the old scene before anything of the new one is bound.
        StoreScene(nullptr);
    }
    if (scene)
    {
        // Sea and meteo must be known before any mobil is bound, since binding passes them on.
        FindSeaAndMeteo(scene);
        BindSceneMobils(scene);
        // Course mobils are added after the scene's own mobils are bound, and each is bound again
        // after being placed.
        AddCourseMobilsToScene(scene);
        if (CSceneSector* sector = FirstSector(scene))
        {
            // Indicators go into the first sector like course mobils, but keep identity placement.
            for (CSceneMobil* indicator :
                 {m_LeftPassingIndicator, m_RightPassingIndicator, m_StartEndLineIndicator})
                if (indicator)
                    PlaceInSector(indicator, sector);
        }
    }
    // The stage's scene is set last, after all binding; a null scene leaves the regatta unbound.
    StoreScene(scene);
}

void COrqRegatta::FindSeaAndMeteo(CScene3d* scene)
{
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
    {
        // The scan stops once all three are found; otherwise the first sea, first wind and first
        // current in scene order win.
        if (m_Sea && m_Wind && m_Current)
            break;
        CSceneMobil* mobil = scene->GetMobil(i);
        if (!mobil)
            continue;
        if (mobil->IsKindOf(CSceneToySea::ClassId))
        {
            if (!m_Sea)
                m_Sea = static_cast<CSceneToySea*>(mobil);
        }
        else if (mobil->IsKindOf(CSceneToyMeteo::ClassId))
        {
            auto* meteo = static_cast<CSceneToyMeteo*>(mobil);
            // Meteo of any other type is ignored.
            if (meteo->GetMeteoType() == CSceneToyMeteo::MeteoType_Vent && !m_Wind)
                m_Wind = meteo;
            else if (meteo->GetMeteoType() == CSceneToyMeteo::MeteoType_Courant && !m_Current)
                m_Current = meteo;
        }
    }
    // The sea is given a meteo only when both a sea and a wind were found; a current alone is
    // never linked to the sea.
    if (m_Sea && m_Wind)
        m_Sea->SetMeteo(m_Wind.Get());
}

void COrqRegatta::BindSceneMobils(CScene3d* scene)
{
    // Over a copy: binding may touch the scene's list.
    std::vector<CSceneMobil*> mobils;
    // The scene's mobils are collected before binding, and the loop below runs over this
    // collection rather than the scene's list.
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
        mobils.push_back(scene->GetMobil(i));
    for (CSceneMobil* mobil : mobils)
        BindMobil(mobil, m_Sea.Get(), m_Wind.Get(), m_Current.Get());
}

void COrqRegatta::AddCourseMobilsToScene(CScene3d* scene)
{
    CSceneSector* sector = FirstSector(scene);
    if (!sector)
    {
        if (m_CourseMobils.GetCount() > 0)
            LogText("Regatta: the scene has no sector for the course mobils");
        return;
    }
    for (CGameMobil* entry : m_CourseMobils)
    {
        CSceneMobil* mobil = entry->GetMobil();
        if (!mobil)
            continue;
        PlaceInSector(mobil, sector);
        entry->RestoreLocation();
        BindMobil(mobil, m_Sea.Get(), m_Wind.Get(), m_Current.Get());
    }
}

void COrqRegatta::BindMobil(CSceneMobil* mobil, CSceneToySea* sea, CSceneToyMeteo* wind,
                            CSceneToyMeteo* current)
{
    if (!mobil)
        return;
    // Boats get all three, even when some are null, which clears any link they had to a previous
    // scene's sea, wind or current.
    if (mobil->IsKindOf(CSceneToyBoat::ClassId))
    {
        auto* boat = static_cast<CSceneToyBoat*>(mobil);
        boat->SetSea(sea);
        boat->SetVent(wind);
        boat->SetCourant(current);
    }
    if (CMotion* motion = mobil->GetMotion())
    {
        // A motion is either one player or a group of motions; only players directly inside a
        // group are searched, not nested groups.
        if (motion->IsKindOf(CMotionPlayer::ClassId))
            BindPitchingTracks(static_cast<CMotionPlayer*>(motion), sea);
        else if (motion->IsKindOf(CMotions::ClassId))
        {
            auto* motions = static_cast<CMotions*>(motion);
            for (u32 i = 0; i < motions->GetMotionCount(); ++i)
            {
                CMotion* player = motions->GetMotion(i);
                if (player && player->IsKindOf(CMotionPlayer::ClassId))
                    BindPitchingTracks(static_cast<CMotionPlayer*>(player), sea);
            }
        }
    }
    // Stems carried by the mobil through object links follow the same sea.
    for (u32 i = 0; i < mobil->GetObjectLinkCount(); ++i)
    {
        CSceneObjectLink* link = mobil->GetObjectLink(i);
        CSceneObject* object = link ? link->GetObject() : nullptr;
        if (object && object->IsKindOf(CSceneToyStem::ClassId))
            static_cast<CSceneToyStem*>(object)->SetSea(sea);
    }
}

void COrqRegatta::MergeSiteScene(CScene3d* site)
{
    CScene3d* own = CGameStage::GetScene();
    // Merging runs only between two distinct scenes with exactly one sector each; anything else
    // returns without a change.
    if (!own || !site || own == site || own->GetSectorCount() != 1 || site->GetSectorCount() != 1)
        return;
    CSceneSector* ownSector = own->GetSector(0);
    CSceneSector* siteSector = site->GetSector(0);
    if (!ownSector || !siteSector)
        return;

    // Fog and clear colour.
    CHmsZone* ownZone = ownSector->GetZone();
    CHmsZone* siteZone = siteSector->GetZone();
    if (ownZone && siteZone)
    {
        // Fog colour, formula and linear parameters are copied one by one, so the regatta's zone
        // keeps everything else it has.
        ownZone->m_FogRGB = siteZone->m_FogRGB;
        ownZone->SetFogFormula(siteZone->GetFogFormula());
        ownZone->m_FogLinearStart = siteZone->m_FogLinearStart;
        ownZone->m_FogLinearEnd = siteZone->m_FogLinearEnd;
        ownZone->m_FogLinearDensity = siteZone->m_FogLinearDensity;
    }
    own->m_CameraClearColor = site->m_CameraClearColor;
    own->UpdateCameras();

    // Mobils that no link attaches to another mobil, with the objects they carry.
    std::vector<CSceneMobil*> mobils;
    for (u32 i = 0; i < site->GetMobilCount(); ++i)
        mobils.push_back(site->GetMobil(i));
    for (CSceneMobil* mobil : mobils)
    {
        // Mobils held by a link belong to another mobil and move with it, so only unheld mobils
        // are taken.
        if (!mobil || mobil->GetHoldingLinkCount() > 0)
            continue;
        // Held for the whole move, since removing it from the site sector may drop the site
        // scene's hold on it.
        const CMwNodRef<CSceneMobil> keep(mobil);
        const GmIso4* place = mobil->GetLocation(siteSector);
        const GmIso4 location = place ? *place : GmIso4Identity;
        // The place in the site is read before removal; a mobil without one is added at identity.
        siteSector->RemoveMobil(mobil);
        std::vector<CMwNodRef<CSceneObject>> carried;
        for (u32 i = 0; i < mobil->GetObjectLinkCount(); ++i)
        {
            CSceneObjectLink* link = mobil->GetObjectLink(i);
            CSceneObject* object = link ? link->GetObject() : nullptr;
            // Only linked objects that are still in a scene are taken out of the site, and the
            // carried list holds each of them through the move.
            if (!object || !object->GetScene())
                continue;
            carried.emplace_back(object);
            if (object->IsKindOf(CSceneMobil::ClassId))
                siteSector->RemoveMobil(static_cast<CSceneMobil*>(object));
            else
                siteSector->RemoveObject(object);
            // The object is removed from the site sector and then left with no scene.
            object->SetScene(nullptr);
        }
        // The mobil enters the regatta's sector at the place it had in the site.
        ownSector->AddMobil(mobil, location);
        // After the add, each link whose object is in a scene again is switched on.
        for (u32 i = 0; i < mobil->GetObjectLinkCount(); ++i)
        {
            CSceneObjectLink* link = mobil->GetObjectLink(i);
            CSceneObject* object = link ? link->GetObject() : nullptr;
            if (object && object->GetScene())
                link->SwitchOn();
        }
    }

    // Directional lights move; the ambient light replaces the regatta's first one.
    std::vector<CSceneObject*> lights(site->GetLights().begin(), site->GetLights().end());
    // The site's lights are collected first because moving a light changes the site's light list.
    for (CSceneObject* object : lights)
    {
        if (!object || !object->IsKindOf(CSceneLight::ClassId))
            continue;
        auto* light = static_cast<CSceneLight*>(object);
        // Directional lights move at their site place; other kinds except plain are left in the
        // site.
        if (light->GetLightKind() == GxLight::Kind_Directional)
            MoveSceneObject(light, siteSector, ownSector);
        else if (light->GetLightKind() == GxLight::Kind_Plain)
        {
            // The regatta's first plain light found is the one replaced.
            CSceneLight* ownAmbient = nullptr;
            for (CSceneObject* candidate : own->GetLights())
                if (candidate && candidate->IsKindOf(CSceneLight::ClassId) &&
                    static_cast<CSceneLight*>(candidate)->GetLightKind() == GxLight::Kind_Plain)
                {
                    ownAmbient = static_cast<CSceneLight*>(candidate);
                    break;
                }
            // With no plain light of its own, the regatta leaves the site's ambient light where it
            // is.
            if (!ownAmbient)
                continue;
            const CMwNodRef<CSceneLight> keepOwn(ownAmbient);
            const CMwNodRef<CSceneLight> keepSite(light);
            // Both lights are detached under their references; the regatta's old ambient light is
            // dropped from the scene and the site's is added at identity and switched on.
            ownAmbient->Detach();
            light->Detach();
            ownSector->AddObject(light, GmIso4Identity);
            light->SwitchOn();
        }
    }

    // Sound sources.
    std::vector<CSceneObject*> sounds(site->GetSounds().begin(), site->GetSounds().end());
    // The site's sounds are collected before the loop because each move changes the site's sound
    // list.
    for (CSceneObject* sound : sounds)
        if (sound)
            MoveSceneObject(sound, siteSector, ownSector);
}

// ---------------------------------------------------------------------------
// Line quads

void COrqRegatta::BuildLineMobil(CScene3d* scene)
{
    // Builds at most once; a second call while a line mobil exists does nothing, even for another
    // scene.
    if (m_LineMobil)
        return;
    CSceneSector* sector = FirstSector(scene);
    if (!sector)
    {
        LogText("Regatta: no sector for the line quads");
        return;
    }
    // The local reference keeps the mobil alive until the sector holds it; m_LineMobil itself
    // takes no reference.
    const CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    m_LineMobil = mobil.Get();
    sector->AddMobil(m_LineMobil, GmIso4Identity);
    // One tree per line, found later by these ids in FindLineQuads and FindLineTree.
    for (const char* name : {"Start", "End"})
    {
        auto* tree = new CPlugTree; // owned by the mobil's solid
        tree->SetId(MwId::CreateFromName(name));
        const CMwNodRef<CPlugVisualQuads> quads(new CPlugVisualQuads);
        // Four vertices, the minimum FindLineQuads accepts, and the indices 0 to 3 the line code
        // writes.
        quads->SetVertexCount(4);
        for (u32 i = 0; i < 4; ++i) // a new block is not cleared
            quads->GetVertices()[i] = CPlugVertex{{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
        tree->SetVisual(quads.Get(), nullptr, false);
        tree->UpdateBBox(true);
        m_LineMobil->AddTree(tree);
    }
    // The quads are placed right away if the course already has its line components and mobils.
    BuildLineQuads();
    // The render callback is set only when the mobil has an item.
    if (CHmsItem* item = m_LineMobil->GetItem())
        item->m_RenderCallback = &COrqRegatta::OnCourseItemRender;
}

void COrqRegatta::BuildLineQuads()
{
    std::vector<CGameMobil*> starts;
    std::vector<CGameMobil*> ends;
    for (COrqCourseComponent* component : m_CourseComponents)
    {
        // Component order decides the ends: the first two start components form the start line and
        // the first two end components form the end line.
        if (component->GetType() == EOrqCourseComponentType_Start)
            starts.push_back(component->GetGameMobil());
        else if (component->GetType() == EOrqCourseComponentType_End)
            ends.push_back(component->GetGameMobil());
    }
    // With fewer than two start components nothing is placed, not even the end line.
    if (starts.size() < 2)
        return;
    // Any start or end component without a mobil stops the whole update with a log, before either
    // quad is touched.
    for (CGameMobil* entry : starts)
        if (!entry || !entry->GetMobil())
        {
            LogText("Not all the start components have a mobil");
            return;
        }
    for (CGameMobil* entry : ends)
        if (!entry || !entry->GetMobil())
        {
            LogText("Not all the end components have a mobil");
            return;
        }
    // Checked after validation, so the missing-mobil logs appear even when no line mobil has been
    // built.
    if (!m_LineMobil)
        return;
    // A start line needs only two start components; any extra start components are not drawn.
    PlaceLineQuad(m_LineMobil, "Start", starts[0], starts[1]);
    // The end line is optional: with fewer than two end components its quad keeps its previous
    // vertices.
    if (ends.size() >= 2)
        PlaceLineQuad(m_LineMobil, "End", ends[0], ends[1]);
    // The bounding box is recomputed after the vertices move.
    if (CPlugTree* tree = m_LineMobil->GetTree())
        tree->UpdateBBox(true);
    m_LineMobil->SetTreeVisible(true);
}

void COrqRegatta::DestroyLineMobil()
{
    // The field is cleared before detaching, so code run during Detach never sees a line mobil
    // that is being removed.
    CSceneMobil* mobil = std::exchange(m_LineMobil, nullptr);
    if (mobil)
        mobil->Detach();
}

void COrqRegatta::UpdateLineQuads()
{
    // Without a sea there is nothing to follow, so shaders set before a scene is bound reach the
    // trees only at a later update.
    if (!m_LineMobil || !m_Sea)
        return;
    RideLineQuad(m_LineMobil, "Start", m_StartShader, m_Sea.Get());
    RideLineQuad(m_LineMobil, "End", m_EndShader, m_Sea.Get());
}

// ---------------------------------------------------------------------------
// Reference members

void COrqRegatta::SetStartLineShader(CPlugShaderApply* shader)
{
    // Setting the same shader again does nothing, not even a quad update.
    if (shader == m_StartShader)
        return;
    // The stored reference moves to the new shader; the quads are then re-applied so the tree uses
    // it at once.
    MwStoreRef(m_StartShader, shader);
    UpdateLineQuads();
}

void COrqRegatta::SetEndLineShader(CPlugShaderApply* shader)
{
    if (shader == m_EndShader)
        return;
    MwStoreRef(m_EndShader, shader);
    UpdateLineQuads();
}

void COrqRegatta::SetGunSound(CPlugSound* sound)
{
    if (sound == m_GunSound)
        return;
    MwStoreRef(m_GunSound, sound);
}
