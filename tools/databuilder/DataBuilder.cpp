/*
 * Runs the whole build: it makes the output root the current folder, starts the engines, then
 * walks the product list in order, making each node with its maker and saving it the way its
 * m_Save asks. The Text, Sample and Copy saves compare the new bytes with the file already on disk
 * and write only on a difference, so an unchanged product leaves its file as it was. Each saved
 * node is kept in the build context, so later makers can find it by root and path; a product that
 * fails is named on stderr and not kept. The context is destroyed before the engines shut down.
 */
#include "DataBuilder.h"

#include "DataEngines.h"
#include "DataProducts.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "plug/text/PlugFileText.h"
#include "system/SystemEngine.h"
#include "system/SystemFid.h"
#include "system/SystemNodArchive.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace
{
// Binary, compressed body, R flag: the form the game saves its own files in.
constexpr u32 SaveOptions = CSystemNodArchive::Option_Compressed | CSystemNodArchive::Option_RFlag;

// True only when the file opens and holds exactly these bytes; a missing file counts as different,
// so the caller writes it. A zero size skips memcmp and matches an empty file.
bool SameBytes(const std::string& path, const u8* data, u32 size)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

// A text: the scrambled form, written only when it differs from the file
// there, then bound to its file id so that later files refer to it.
bool SaveText(CSystemEngine& system, CMwNod* nod, const SDataProduct& product)
{
    if (!nod->IsKindOf(CPlugFileText::ClassId))
        return false;
    CPlugFileText* text = static_cast<CPlugFileText*>(nod);
    u32 isNew = 0;
    // The file id is looked up or made under the game data folder from the product's backslash
    // path; its full name is what Save writes to.
    CSystemFid* fid = system.GetOrCreateFid(system.GetGameDataFolder(), product.m_Path.c_str(), &isNew);
    if (fid == nullptr)
        return false;
    const CFastString path = CSystemNodArchive::GetFullName(fid);
    CClassicBufferMemory image;
    // The text is written to memory first so that its bytes can be compared with the file on disk;
    // only a difference leads to Save.
    text->WriteText(image, true);
    const std::string native = GetDataProductFile(product);
    if (SameBytes(native, image.GetData(), image.GetSize()))
    {
        // Unchanged: the file is left alone, but the node is still bound below so that later files
        // refer to the existing file.
        LogLine.Clear();
        LogLine.AppendFormat("no change detected to %s\r\n", path.GetText());
        LogFlush();
    }
    else if (text->Save(path) == 0)
    {
        // A Save answering 0 leaves the node unbound and makes the product fail.
        return false;
    }
    system.BindNodToFid(nod, fid);
    return true;
}

// A sample: its bytes, written only when they differ from the file there,
// then the file node bound to its file id.
bool SaveSample(CSystemEngine& system, CMwNod* nod, const SDataProduct& product)
{
    if (!product.m_MakeBytes)
        return false;
    // An empty byte vector is the maker's failure and ends the save before anything is written.
    const std::vector<u8> bytes = product.m_MakeBytes(product);
    u32 isNew = 0;
    CSystemFid* fid = system.GetOrCreateFid(system.GetGameDataFolder(), product.m_Path.c_str(), &isNew);
    if (bytes.empty() || fid == nullptr)
        return false;
    const std::string native = GetDataProductFile(product);
    if (!SameBytes(native, bytes.data(), u32(bytes.size())))
    {
        // trunc drops whatever a longer old file held; the flush result catches a failed write
        // before the node is bound.
        std::ofstream file(native, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file.flush())
            return false;
    }
    system.BindNodToFid(nod, fid);
    return true;
}

// A built-in file copied from data/: the bytes written only when they
// differ from the file there, then the node bound to its built-in file id.
bool SaveCopy(CSystemEngine& system, CMwNod* nod, const SDataProduct& product,
              const CDataBuildContext& context)
{
    std::string bytes;
    // The built-in file id is the system base OR-ed with the product's index.
    CSystemFid* fid = system.GetSystemFid(CSystemNodArchive::SystemFidBase | product.m_BuiltInIndex);
    if (product.m_Source.empty() || !context.ReadTable(product.m_Source.c_str(), bytes) || bytes.empty() ||
        fid == nullptr)
        return false;
    const std::string native = GetDataProductFile(product);
    if (!SameBytes(native, reinterpret_cast<const u8*>(bytes.data()), u32(bytes.size())))
    {
        std::ofstream file(native, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        if (!file.flush())
            return false;
    }
    // Binding is skipped when the node already sits on that file id.
    if (nod->GetFid() != fid)
        system.BindNodToFid(nod, fid);
    return true;
}

bool SaveProduct(CSystemEngine& system, CMwNod* nod, const SDataProduct& product,
                 const CDataBuildContext& context)
{
    // Each save kind has its own path; a value outside the listed cases answers false.
    switch (product.m_Save)
    {
    case EDataSave::Knv:
        // Knv and KnvWithGenerators differ only in the R flag.
        return SaveNodToFile(product.m_Path.c_str(), nod, system.GetGameDataFolder(), SaveOptions, 0, true);
    case EDataSave::KnvWithGenerators:
        return SaveNodToFile(product.m_Path.c_str(), nod, system.GetGameDataFolder(),
                             CSystemNodArchive::Option_Compressed, 0, true);
    case EDataSave::BuiltIn:
    {
        CSystemFid* fid = system.GetSystemFid(CSystemNodArchive::SystemFidBase | product.m_BuiltInIndex);
        if (fid == nullptr)
            return false;
        if (nod->GetFid() != fid)
            system.BindNodToFid(nod, fid);
        // A built-in text (a renderer program) keeps its own name: it is
        // written plain, as the engine reads it by that name.
        const bool text = nod->IsKindOf(CPlugFileText::ClassId);
        // The global scramble setting is saved and put back around the save, so only this built-in
        // text is written plain and later Text products still see the earlier setting.
        const u32 scramble = CPlugFileText::s_ScrambleOnSave;
        if (text)
            CPlugFileText::s_ScrambleOnSave = 0;
        const bool saved = SaveNod(nod, SaveOptions, 0, true);
        CPlugFileText::s_ScrambleOnSave = scramble;
        return saved;
    }
    case EDataSave::Text:
        return SaveText(system, nod, product);
    case EDataSave::Sample:
        return SaveSample(system, nod, product);
    case EDataSave::Resource:
        return nod->GetFid() != nullptr; // saved by the maker, loaded back from its file
    case EDataSave::Copy:
        return SaveCopy(system, nod, product, context);
    }
    return false;
}
} // namespace

int RunDataBuilder(const SDataBuildOptions& options)
{
    // The "C" locale makes numbers read and written during the build use '.' whatever the user's
    // locale.
    std::setlocale(LC_ALL, "C");
    std::error_code error;
    // The table and font folders are made absolute before the current folder changes, so relative
    // options still point where they did at the call.
    const std::filesystem::path tables = std::filesystem::absolute(options.m_TableFolder, error);
    const std::filesystem::path fonts = std::filesystem::absolute(options.m_FontFolder, error);
    std::filesystem::create_directories(options.m_OutputRoot, error);
    std::filesystem::current_path(options.m_OutputRoot, error);
    // Each filesystem call resets error, so this tests the outcome of entering the output root.
    if (error)
    {
        std::fprintf(stderr, "salvorin2-data: cannot enter %s\n", options.m_OutputRoot.c_str());
        return 1;
    }

    CDataEngines engines;
    // A failed StartUp and a missing system engine both end the run with 1; the CDataEngines
    // destructor then shuts down what was started.
    CSystemEngine* system = engines.StartUp() ? MwGetGlobalEngine<CSystemEngine>() : nullptr;
    if (system == nullptr)
    {
        std::fprintf(stderr, "salvorin2-data: the engines did not start\n");
        return 1;
    }

    int result = 0;
    {
        CDataBuildContext context(tables.string(), fonts.string());
        for (const SDataProduct& product : GetDataProducts())
        {
            const std::string file = GetDataProductFile(product);
            // The file's folder is made first; its error is not tested here, and a folder that
            // cannot be made shows up as a failed save.
            std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
            // A product without a maker counts as a failure; the reference takes the maker's new
            // node.
            CMwNodRef<CMwNod> nod = product.m_Make ? product.m_Make(context, product) : nullptr;
            // The class test rejects a maker that answers a node of another class than the product
            // lists.
            if (!nod || nod->GetClassId() != product.m_ClassId ||
                !SaveProduct(*system, nod.Get(), product, context))
            {
                std::fprintf(stderr, "salvorin2-data: cannot save %s\n", file.c_str());
                result = 1;
                continue;
            }
            // Only saved nodes are kept, so a later product looking up a failed one finds null.
            context.Keep(product.m_Root, product.m_Path, nod.Get());
        }
    }
    engines.ShutDown();
    return result;
}
