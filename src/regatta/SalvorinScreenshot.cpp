// Numbered screenshots of the game object: "Shot0000" to "Shot9999" in the
// program's "Screenshots\" folder, next to the game-data folder.
#include "hms/HmsViewport.h"
#include "regatta/Salvorin.h"
#include "system/SystemEngine.h"
#include "system/SystemFids.h"
#include "system/SystemFileStream.h"
#include "system/SystemNodArchive.h"

namespace
{
// The folder sits beside the game-data folder; existence checks use its full path, while the
// viewport is given only this relative prefix and the shot name.
constexpr const char* ScreenshotFolderName = "Screenshots\\";

// The full file path is the folder, the name and ".tga": "...\Screenshots\" with "Shot0007" gives
// "...\Screenshots\Shot0007.tga".
CFastString ShotPath(const CFastString& folder, const CFastString& name)
{
    return CFastString(folder.GetText(), name.GetText(), ".tga");
}
} // namespace

// Returns an empty string when there is no engine, no game-data folder or no parent folder;
// callers take length zero to mean there is no folder.
CFastString CSalvorin::GetScreenshotFolder()
{
    CSystemEngine* engine = GetSystemEngine();
    CSystemFids* data = engine ? engine->GetGameDataFolder() : nullptr;
    if (!data || !data->GetParent())
        return CFastString();
    CFastString folder;
    data->GetParent()->GetFullPath(folder);
    folder << ScreenshotFolderName;
    return folder;
}

void CSalvorin::FormatShotName(CFastString& out) const
{
    // %04u pads to four digits, so a counter of 42 gives "Shot0042".
    out.Format("Shot%04u", m_ScreenshotCounter);
}

void CSalvorin::InitScreenshotCounter()
{
    m_ScreenshotCounter = 0;
    const CFastString folder = GetScreenshotFolder();
    if (folder.GetLength() == 0 || !DirectoryExists(folder.GetText()))
        return;
    CFastString name;
    // Scans upward from zero and stops at the first free number: if Shot0000 to Shot0002 exist,
    // the counter becomes 3, and files after a gap are not seen.
    while (m_ScreenshotCounter < ScreenshotLimit)
    {
        FormatShotName(name);
        if (!FileExists(ShotPath(folder, name).GetText()))
            break;
        ++m_ScreenshotCounter;
    }
    // Every number taken: the next shot overwrites the first.
    if (m_ScreenshotCounter >= ScreenshotLimit)
        m_ScreenshotCounter = 0;
}

u32 CSalvorin::TakeScreenshot()
{
    CHmsViewport* viewport = GetViewport();
    // A capture still pending on the viewport blocks a new one, and 0 is returned.
    if (!viewport || viewport->m_ScreenShotRequest)
        return 0;
    const CFastString folder = GetScreenshotFolder();
    if (folder.GetLength() == 0)
        return 0;
    if (!DirectoryExists(folder.GetText()))
        CreateFolderPath(folder.GetText());
    CFastString name;
    FormatShotName(name);
    const CFastString path = ShotPath(folder, name);
    // After a wrap the number may already be taken; that file is deleted first, and if deletion
    // fails nothing is captured and the counter stays.
    if (FileExists(path.GetText()) && !DeleteFileByName(path.GetText()))
        return 0;
    viewport->m_ScreenShotFileName = CFastString(ScreenshotFolderName, name.GetText(), "");
    viewport->ScreenShotDoCapture();
    ++m_ScreenshotCounter;
    if (m_ScreenshotCounter >= ScreenshotLimit)
        m_ScreenshotCounter = 0;
    return 1;
}
