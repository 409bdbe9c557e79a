#include "DataProducts.h"

#include <fstream>
#include <iterator>

bool CDataBuildContext::ReadTable(const char* name, std::string& out) const
{
    std::ifstream file(m_TableFolder + "/" + name, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

namespace
{
std::string Key(EDataRoot root, const std::string& path)
{
    return std::string(GetDataRootName(root)) + "\\" + path;
}
} // namespace

void CDataBuildContext::Keep(EDataRoot root, const std::string& path, CMwNod* nod)
{
    m_Saved[Key(root, path)] = nod;
}

CMwNod* CDataBuildContext::Find(EDataRoot root, const std::string& path) const
{
    const auto it = m_Saved.find(Key(root, path));
    return it != m_Saved.end() ? it->second.Get() : nullptr;
}

const CDataProductList& GetDataProducts()
{
    static const CDataProductList s_List = []
    {
        CDataProductList list;
#define SALVORIN_DATA_GROUP(name) AddDataProducts##name(list);
#include "DataGroups.inc"
#undef SALVORIN_DATA_GROUP
        return list;
    }();
    return s_List;
}

const char* GetDataRootName(EDataRoot root)
{
    return root == EDataRoot::Resource ? "Resource" : "GameData";
}

std::string GetDataProductFile(const SDataProduct& product)
{
    std::string file = GetDataRootName(product.m_Root);
    file += '/';
    for (char c : product.m_Path)
        file += c == '\\' ? '/' : c;
    return file;
}

void AddGameDataProduct(CDataProductList& list, EDataSave save, std::string path, u32 classId,
                        DataProductMaker make, u32 arg)
{
    SDataProduct product;
    product.m_Root = EDataRoot::GameData;
    product.m_Save = save;
    product.m_Path = std::move(path);
    product.m_ClassId = classId;
    product.m_Make = make;
    product.m_Arg = arg;
    list.push_back(std::move(product));
}
