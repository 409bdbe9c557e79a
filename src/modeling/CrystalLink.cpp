#include "modeling/CrystalLink.h"

CCrystalLink::CCrystalLink(CCrystalMesh* mesh) : m_Mesh(mesh)
{
    m_FromPartner.SetIdentity();
    m_Location.SetIdentity();
}

CCrystalLink::~CCrystalLink()
{
    delete m_Projection;
}
