// An image makes its bitmap resource: a bitmap of the image saved as an
// engine file at the target path, and released.
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileGen.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PlugFileImg, CreateResourceSavesABitmapOfTheImage)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CMwNodRef<CPlugFileGen> image = new CPlugFileGen;
    image->GenPlain({1.f, 0.f, 0.f, 1.f}, 4, 4, 4);
    const u32 references = image->GetRefCount();

    const std::string path = engine.Path("Images\\Red.Bitmap.Knv");
    image->CreateResource(CFastString(path.c_str()));
    EXPECT_EQ(image->GetRefCount(), references); // the bitmap is gone again
    EXPECT_TRUE(std::filesystem::exists(root.Native() + "/GameData/Images/Red.Bitmap.Knv"));

    engine.Restart();
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile(path.c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwNod> loaded = out;
    EXPECT_EQ(loaded->GetClassId(), CPlugBitmap::ClassId);
}
