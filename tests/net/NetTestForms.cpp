#include "NetTestForms.h"

#include "foundation/nod/MwClassInfo.h"

MW_REGISTER_CLASS(CNetTestBlobForm, CNetNod)
MW_REGISTER_CLASS(CNetTestPackedForm, CNetTestBlobForm)
MW_REGISTER_CLASS(CNetTestEmptyForm, CNetNod)

u32 CNetTestBlobForm::Archive(CClassicArchive& ar)
{
    u32 count = static_cast<u32>(m_Bytes.size());
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        if (count > ar.GetBuffer()->GetRemaining())
            throw CClassicBufferException();
        m_Bytes.resize(count);
    }
    if (count != 0)
        ar.ArchiveData(m_Bytes.data(), count);
    return 0;
}
