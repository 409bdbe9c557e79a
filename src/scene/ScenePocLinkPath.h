// CScenePocLinkPath: a target link whose camera is carried by a motion made
// from a scene path; the link itself only aims the camera at the target.
// Switching on gives the object the path's motion and starts it; switching
// off takes the motion away again. A path the motion builder refuses (one
// without an id) leaves the camera where it is, still aimed.
#pragma once

#include "scene/ScenePocLinkTarget.h"

class CScenePath;

class CScenePocLinkPath : public CScenePocLinkTarget
{
    MW_DECLARE_CLASS(CScenePocLinkPath, 0x0A015000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Path = ClassId,
    };

    CScenePocLinkPath();
    ~CScenePocLinkPath() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The target link's, then the object's motion from the path, started.
    void SwitchOn() override;
    // The object's motion dropped, then the object link's.
    void SwitchOff() override;
    // The look-at refresh, then only the aiming (and interpolation) of the
    // target link: the motion moves the camera.
    void Update() override;

    void SetPath(CScenePath* path);
    CScenePath* GetPath() const { return m_Path; }

private:
    CScenePath* m_Path = nullptr; // counted
};
