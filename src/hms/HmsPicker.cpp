/*
 * Registers the picker's fifteen reflected members and implements the frame reset and a
 * field-by-field copy between pickers. Camera, Overlay, Corpus and Tree are reflected as plain
 * class pointers, so neither the reset nor the copy touches reference counts.
 */
#include "hms/HmsPicker.h"

#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsZoneOverlay.h"
#include "plug/tree/PlugTree.h"

#include <limits>

MW_REGISTER_CLASS(CHmsPicker, CMwNod)

namespace
{
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
} // namespace

struct CHmsPicker::SMwMembers
{
    using C = CHmsPicker;
    static inline CMwMemberInfo IsEnable =
        MwMemberValue(EMwType_Bool, Member_IsEnable, "IsEnable", MW_FIELD(C, m_IsEnabled), "Enable", Plain);
    static inline CMwMemberInfoVec2 InputPos =
        MwMemberVec2(Member_InputPos, "InputPos", MW_FIELD(C, m_InputPosInViewport), "InputPos", Plain);
    static inline CMwMemberInfoClass Camera =
        MwMemberClass(Member_Camera, "Camera", MW_FIELD(C, m_Camera), "Camera", Plain, MwToolFlags_Default,
                      &CHmsCamera::s_MwClassInfo);
    static inline CMwMemberInfoClass Overlay =
        MwMemberClass(Member_Overlay, "Overlay", MW_FIELD(C, m_Overlay), "Overlay", Plain,
                      MwToolFlags_Default, &CHmsZoneOverlay::s_MwClassInfo);
    static inline CMwMemberInfoVec2 PosRect =
        MwMemberVec2(Member_PosRect, "PosRect", MW_FIELD(C, m_RayPosInRect), "PosRect", Plain);
    static inline CMwMemberInfoVec3 RayDir =
        MwMemberVec3(Member_RayDir, "RayDir", MW_FIELD(C, m_RayDirInCamera), "RayDir", Plain);
    static inline CMwMemberInfoVec3 RayPos =
        MwMemberVec3(Member_RayPos, "RayPos", MW_FIELD(C, m_RayPosInCamera), "RayPos", Plain);
    static inline CMwMemberInfoClass Corpus =
        MwMemberClass(Member_Corpus, "Corpus", MW_FIELD(C, m_CorpusPicked), "CorpusPicked", Plain,
                      MwToolFlags_Default, &CHmsCorpus::s_MwClassInfo);
    static inline CMwMemberInfoClass Tree =
        MwMemberClass(Member_Tree, "Tree", MW_FIELD(C, m_TreePicked), "Tree", Plain, MwToolFlags_Default,
                      &CPlugTree::s_MwClassInfo);
    static inline CMwMemberInfoVec3 PickPosV =
        MwMemberVec3(Member_PickPosV, "PickPosV", MW_FIELD(C, m_PickPosInVisual), "PosInVisual", Plain);
    static inline CMwMemberInfoVec3 PickPosZ =
        MwMemberVec3(Member_PickPosZ, "PickPosZ", MW_FIELD(C, m_PickPosInCameraZone), "PosInZone", Plain);
    static inline CMwMemberInfoVec3 PickNormalV = MwMemberVec3(
        Member_PickNormalV, "PickNormalV", MW_FIELD(C, m_PickNormalInVisual), "NormalInVisual", Plain);
    static inline CMwMemberInfoVec3 PickNormalZ = MwMemberVec3(
        Member_PickNormalZ, "PickNormalZ", MW_FIELD(C, m_PickNormalInZone), "NormalInZone", Plain);
    static inline CMwMemberInfo PickZ = MwMemberValue(EMwType_Real, Member_PickZ, "PickZ",
                                                      MW_FIELD(C, m_PickZInCamera), "Z in camera", Plain);
    static inline CMwMemberInfo Depth =
        MwMemberValue(EMwType_Real, Member_Depth, "Depth", MW_FIELD(C, m_Depth), "Depth", Plain);

    static inline CMwMemberInfo* Table[] = {
        &IsEnable, &InputPos, &Camera,   &Overlay,     &PosRect,     &RayDir, &RayPos, &Corpus,
        &Tree,     &PickPosV, &PickPosZ, &PickNormalV, &PickNormalZ, &PickZ,  &Depth,
    };
    // Keeps the member table and OwnMemberCount from drifting apart when a member is added.
    static_assert(std::size(Table) == OwnMemberCount);
};
MW_REGISTER_MEMBERS(CHmsPicker, CHmsPicker::SMwMembers::Table)

CHmsPicker::CHmsPicker()
{
    // The picked-tree transform is not reflected, so it is initialised here.
    m_PickedLocation.SetIdentity();
}

CHmsPicker::~CHmsPicker() = default;

// Only the answer's identity fields and depths are reset. The hit points, normals and ray fields
// keep the previous frame's values until a hit overwrites them.
void CHmsPicker::ResetAnswer()
{
    m_Camera = nullptr;
    m_Overlay = nullptr;
    m_CorpusPicked = nullptr;
    m_TreePicked = nullptr;
    // This is above any finite hit depth, so the first finite hit compares nearer.
    m_PickZInCamera = std::numeric_limits<f32>::max();
    m_Depth = 1.f;
}

void CHmsPicker::CopyFrom(const CMwNod* nod)
{
    // Null, the picker itself and objects of another class are ignored, so the copy never reads a
    // foreign layout.
    if (nod == nullptr || nod == this || !nod->IsKindOf(ClassId))
        return;
    const CHmsPicker& other = *static_cast<const CHmsPicker*>(nod);
    m_IsEnabled = other.m_IsEnabled;
    m_InputPosInViewport = other.m_InputPosInViewport;
    m_Camera = other.m_Camera;
    m_Overlay = other.m_Overlay;
    m_RayDirInCamera = other.m_RayDirInCamera;
    m_RayPosInCamera = other.m_RayPosInCamera;
    m_PickPosInVisual = other.m_PickPosInVisual;
    m_PickPosInCameraZone = other.m_PickPosInCameraZone;
    m_PickNormalInVisual = other.m_PickNormalInVisual;
    m_PickNormalInZone = other.m_PickNormalInZone;
    // The picked-tree transform is copied even though it is not reflected; PosRect is the only
    // field left out.
    m_PickedLocation = other.m_PickedLocation;
    m_PickZInCamera = other.m_PickZInCamera;
    m_Depth = other.m_Depth;
    m_CorpusPicked = other.m_CorpusPicked;
    m_TreePicked = other.m_TreePicked;
}
