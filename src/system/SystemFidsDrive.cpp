/*
 * The drive at the root of a folder tree. It takes a file id whose name starts with the drive name
 * and strips that prefix. It then splits the rest of the name at backslashes only, into folders
 * and a leaf. It names itself by the drive name and ends the chain of GetFullPath and GetPathFrom
 * calls.
 */
#include "system/SystemFidsDrive.h"

#include "system/SystemFid.h"

MW_REGISTER_CLASS(CSystemFidsDrive, CSystemFids)

CSystemFidsDrive::CSystemFidsDrive() = default;

CSystemFidsDrive::~CSystemFidsDrive() = default;

void CSystemFidsDrive::InsertFid(CSystemFid* fid, bool add)
{
    InsertByParts(fid, add, "\\");
}

u32 CSystemFidsDrive::ClaimFid(CSystemFid* fid)
{
    CFastString* name = fid->GetFileNamePtr();
    if (!name)
        return 0;
    const u32 n = m_DriveName.GetLength();
    if (n == 0)
    {
        // An empty drive claims only rooted names, never a relative one.
        if (name->GetLength() == 0 || name->GetText()[0] != '\\')
            return 0;
    }
    else if (name->GetLength() < n || name->CompareNoCase(m_DriveName, n) != 0)
    {
        return 0;
    }
    const u32 cut = n + 1 <= name->GetLength() ? n + 1 : name->GetLength();
    name->KeepRight(name->GetLength() - cut);
    fid->SetFolder(this);
    return 1;
}

void CSystemFidsDrive::CopyFidsFrom(const CSystemFids* other)
{
    if (other->IsKindOf(CSystemFidsDrive::ClassId))
        m_DriveName.SetString(static_cast<const CSystemFidsDrive*>(other)->m_DriveName);
}

u32 CSystemFidsDrive::GetName(CFastString& out) const
{
    out.Append(m_DriveName);
    return 1;
}

void CSystemFidsDrive::GetFullPath(CFastString& out) const
{
    out.Append(m_DriveName);
    out.Append("\\");
}

// A drive has no parent, so it answers 1 only for itself and never adds text to out.
u32 CSystemFidsDrive::GetPathFrom(CFastString&, const CSystemFids* ancestor) const
{
    return ancestor == this ? 1 : 0;
}
