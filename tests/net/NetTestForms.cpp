/*
 * Registers the three test forms under their base classes; a blob form archives its bytes as one
 * block.
 */
#include "NetTestForms.h"

#include "foundation/nod/MwClassInfo.h"

MW_REGISTER_CLASS(CNetTestBlobForm, CNetNod)
MW_REGISTER_CLASS(CNetTestPackedForm, CNetTestBlobForm)
MW_REGISTER_CLASS(CNetTestEmptyForm, CNetNod)

u32 CNetTestBlobForm::Archive(CClassicArchive& ar)
{
    ArchiveByteBlock(ar, m_Bytes);
    return 0;
}
