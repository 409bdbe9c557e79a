// CSystemFidsDrive: the root of a folder tree, named by its drive ("C:", or
// empty for the POSIX root).
#pragma once

#include "system/SystemFids.h"

class CSystemFidsDrive : public CSystemFids
{
    MW_DECLARE_CLASS(CSystemFidsDrive, 0x0B00C000)
public:
    CSystemFidsDrive();
    ~CSystemFidsDrive() override;

    void InsertFid(CSystemFid* fid, bool add) override;
    // A name that begins with the drive name (ignoring case) loses it and
    // the character after it. An empty drive name claims only names that
    // begin with "\".
    u32 ClaimFid(CSystemFid* fid) override;
    void CopyFidsFrom(const CSystemFids* other) override;
    u32 GetName(CFastString& out) const override;
    void GetFullPath(CFastString& out) const override;
    u32 GetPathFrom(CFastString& out, const CSystemFids* ancestor) const override;

    const CFastString& GetDriveName() const { return m_DriveName; }
    void SetDriveName(const char* name) { m_DriveName.Set(name); }

private:
    CFastString m_DriveName;
};
