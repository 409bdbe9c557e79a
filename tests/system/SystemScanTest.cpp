// Scans spread over frames: the asynchronous scan of a folder tree runs in
// scheme 22, one file id a frame, then the sub-folders one after another.
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "system/SystemFidFile.h"
#include "system/SystemFidsDrive.h"
#include "system/SystemFidsFolder.h"

#include <string>
#include <vector>

namespace
{
// A file id that notes the frame of each visit of the scan.
class CScanProbe : public CSystemFidFile
{
public:
    CScanProbe(std::vector<std::string>& visits, const u32& frame) : m_Visits(visits), m_Frame(frame) {}
    void OnScan() override { m_Visits.push_back(std::to_string(m_Frame) + ":" + GetFileName().GetText()); }

private:
    std::vector<std::string>& m_Visits;
    const u32& m_Frame;
};

class SystemAsyncScan : public CSchedulerFixture
{
protected:
    CSystemFidsFolder* Folder(CSystemFids* parent, const char* name)
    {
        CSystemFidsFolder* folder = new CSystemFidsFolder;
        folder->SetDirName(name);
        parent->AddTree(folder);
        return folder;
    }
    void File(CSystemFids* folder, const char* name)
    {
        CScanProbe* fid = new CScanProbe(m_Visits, m_FrameNumber);
        fid->SetName(name);
        folder->AddLeaf(fid);
    }
    void Step()
    {
        ++m_FrameNumber;
        Frame(10);
    }

    std::vector<std::string> m_Visits;
    u32 m_FrameNumber = 0;
};
} // namespace

// Three files take three frames; then each sub-folder in turn, the next one
// started only once the previous one has finished.
TEST_F(SystemAsyncScan, OneFileAFrameThenEachSubFolderInTurn)
{
    CSystemFidsDrive drive;
    CSystemFidsFolder* root = Folder(&drive, "Root");
    File(root, "a");
    File(root, "b");
    File(root, "c");
    CSystemFidsFolder* first = Folder(root, "First");
    File(first, "d");
    CSystemFidsFolder* second = Folder(root, "Second");
    File(second, "e");

    root->StartAsyncScan();
    ASSERT_TRUE(root->IsScanning());
    root->StartAsyncScan(); // already running: nothing more
    for (u32 i = 0; i < 20 && root->IsScanning(); ++i)
        Step();
    EXPECT_FALSE(root->IsScanning());
    EXPECT_FALSE(first->IsScanning());
    EXPECT_FALSE(second->IsScanning());
    ASSERT_EQ(m_Visits.size(), 5u);
    EXPECT_EQ(m_Visits[0], "1:a");
    EXPECT_EQ(m_Visits[1], "2:b");
    EXPECT_EQ(m_Visits[2], "3:c");
    // Frame 4 starts the first sub-folder, whose own step visits its file.
    EXPECT_EQ(m_Visits[3].substr(m_Visits[3].find(':')), ":d");
    EXPECT_EQ(m_Visits[4].substr(m_Visits[4].find(':')), ":e");
    EXPECT_GT(std::stoi(m_Visits[3]), 3);
    EXPECT_GT(std::stoi(m_Visits[4]), std::stoi(m_Visits[3]) + 1); // after the first one ended

    // The commands are gone from scheme 22 once the scan is over.
    Step();
    EXPECT_EQ(m_Core->GetSchemeBuffer(EMwScheme_Update)->GetCmdCount(), 0u);
    drive.DeleteAll();
}

// A folder deleted in the middle of its scan takes its command with it.
TEST_F(SystemAsyncScan, DeletingAScanningFolderRemovesItsCommand)
{
    CSystemFidsDrive drive;
    CSystemFidsFolder* root = Folder(&drive, "Root");
    File(root, "a");
    File(root, "b");
    root->StartAsyncScan();
    Step();
    drive.DeleteAll();
    Step();
    Step();
    EXPECT_EQ(m_Visits.size(), 1u);
    EXPECT_EQ(m_Core->GetSchemeBuffer(EMwScheme_Update)->GetCmdCount(), 0u);
}
