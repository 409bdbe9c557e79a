#include "hms/HmsPicker.h"

MW_REGISTER_CLASS(CHmsPicker, CMwNod)

CHmsPicker::CHmsPicker() = default;

void CHmsPicker::CopyFrom(const CHmsPicker& other)
{
    m_IsEnable = other.m_IsEnable;
    m_InputPos = other.m_InputPos;
    m_Camera = other.m_Camera;
    m_Overlay = other.m_Overlay;
    m_PosRect = other.m_PosRect;
    m_RayDir = other.m_RayDir;
    m_RayPos = other.m_RayPos;
    m_Corpus = other.m_Corpus;
    m_Tree = other.m_Tree;
    m_PickPosV = other.m_PickPosV;
    m_PickPosZ = other.m_PickPosZ;
    m_PickNormalV = other.m_PickNormalV;
    m_PickNormalZ = other.m_PickNormalZ;
    m_PickZ = other.m_PickZ;
    m_Depth = other.m_Depth;
    m_PickLocation = other.m_PickLocation;
}
