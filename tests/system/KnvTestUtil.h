// A system engine rooted at a temporary folder: "GameData" and
// "Resource\Media" below it, and the log collector emptied for the test.
#pragma once

#include "SystemTestUtil.h"
#include "foundation/base/Log.h"
#include "system/SystemEngine.h"
#include "system/SystemFidFile.h"
#include "system/SystemFids.h"
#include "system/SystemFileSystem.h"

#include <filesystem>
#include <memory>
#include <string>

class CKnvTestEngine
{
public:
    explicit CKnvTestEngine(const CSystemTempFolder& root) : m_Root(root) { Restart(); }

    // A fresh engine over the same folders (nothing loaded, no file id known).
    void Restart()
    {
        m_Engine.reset();
        m_Engine = std::make_unique<CSystemEngine>();
        m_Engine->GetFileSystem()->SetGameDataFolder((m_Root.Win() + "GameData").c_str());
        m_Engine->SetSystemMediaPath((m_Root.Win() + "Resource\\Media").c_str());
        GetLog().GetCollector().Reset();
    }

    CSystemEngine& operator*() const { return *m_Engine; }
    CSystemEngine* operator->() const { return m_Engine.get(); }
    CSystemEngine* Get() const { return m_Engine.get(); }
    CSystemFids* GameData() const { return m_Engine->GetGameDataFolder(); }
    // The full Windows path of a name below GameData (its folder made on disk).
    std::string Path(const std::string& name) const
    {
        std::string native = m_Root.Native() + "/GameData/" + name;
        for (char& c : native)
            if (c == '\\')
                c = '/';
        std::filesystem::create_directories(std::filesystem::path(native).parent_path());
        return m_Root.Win() + "GameData\\" + name;
    }

    static std::string LogText() { return GetLog().GetCollector().GetText().GetText(); }
    static bool Logged(const std::string& line) { return LogText().find(line) != std::string::npos; }

private:
    const CSystemTempFolder& m_Root;
    std::unique_ptr<CSystemEngine> m_Engine;
};
