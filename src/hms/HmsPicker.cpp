#include "hms/HmsPicker.h"

MW_REGISTER_CLASS(CHmsPicker, CMwNod)

CHmsPicker::CHmsPicker()
{
    m_PickedLocation.SetIdentity();
}

CHmsPicker::~CHmsPicker() = default;

void CHmsPicker::CopyFrom(const CMwNod* nod)
{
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
    m_PickedLocation = other.m_PickedLocation;
    m_PickZInCamera = other.m_PickZInCamera;
    m_Depth = other.m_Depth;
    m_CorpusPicked = other.m_CorpusPicked;
    m_TreePicked = other.m_TreePicked;
}
