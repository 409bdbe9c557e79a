// Shared pieces of the shader-function tests: a material with bitmaps in its
// maps, the effect value of a map, member paths by id, an archive whose node
// references are handed from a list (for the reference checks of chunk
// reads), and the save of a function as a fuzz seed of func_keys_read.
#pragma once

#include "anim/FuncKeysRoundTrip.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderMaterial.h"

#include <initializer_list>
#include <memory>
#include <vector>

// A material whose listed map slots hold a plain bitmap of the size.
inline CMwNodRef<CPlugShaderMaterial> MaterialWithMaps(std::initializer_list<u32> slots, u32 width = 64,
                                                       u32 height = 64)
{
    CMwNodRef<CPlugShaderMaterial> material = new CPlugShaderMaterial;
    for (u32 slot : slots)
    {
        CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
        const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        bitmap->InitPlainImage(white, width, height, 4, CPlugBitmap::Color);
        material->SetMapBitmap(slot, bitmap.Get(), 0, false);
    }
    return material;
}

// The four floats of the key's effect value on the map; empty without one.
inline std::vector<f32> FxValueOf(const CPlugShaderMaterial& material, u32 slot, u32 key)
{
    CPlugBitmapAddress* map = material.GetMap(slot);
    f32* v = map ? map->FindFxValue(key) : nullptr;
    return v ? std::vector<f32>(v, v + 4) : std::vector<f32>{};
}

// The path of the member (and the component or element index, when given).
inline void PathTo(CMwMemberPath& path, u32 memberId, s64 index = -1)
{
    if (path.GetCapacity() < 2)
        path.Reserve(2);
    path.SetFromMemberIds({memberId});
    if (index >= 0)
    {
        path.Append(static_cast<uptr>(index), MwPathKind_Index);
        path.ResetCursor();
    }
}

// An archive reading the bytes whose node references are the listed nodes,
// in order (null once they run out).
class CListedRefsArchive : public CClassicArchive
{
public:
    CListedRefsArchive(const std::vector<u8>& bytes, std::vector<CMwNod*> refs) : m_Refs(std::move(refs))
    {
        if (!bytes.empty())
            m_Stream->Write(bytes.data(), static_cast<u32>(bytes.size()));
        OpenRead(m_Stream.get(), true);
    }
    void ArchiveNodRef(CMwNod*& nod) override { nod = m_Next < m_Refs.size() ? m_Refs[m_Next++] : nullptr; }
    // Reads the chunk; true when it failed with the archive's exception.
    bool ReadFails(CMwNod& nod, u32 chunkId)
    {
        try
        {
            nod.ArchiveChunk(*this, chunkId);
        }
        catch (const CClassicBufferException&)
        {
            return true;
        }
        return false;
    }

private:
    std::unique_ptr<CClassicBufferMemory> m_Stream = std::make_unique<CClassicBufferMemory>();
    std::vector<CMwNod*> m_Refs;
    size_t m_Next = 0;
};

// Saves and loads the node in the form; the saved bytes become the seed of
// that name for the func_keys_read fuzz target.
template <class T>
CMwNodRef<T> CopyWithFuncSeed(CFuncRoundTrip& roundTrip, T* nod, bool text, const char* seedName)
{
    const std::vector<u8> bytes = roundTrip.Save(nod, text);
    WriteFuzzSeed(seedName, bytes);
    CMwNodRef<CMwNod> loaded = roundTrip.Load(bytes);
    if (!loaded || !loaded->IsKindOf(T::ClassId))
        return nullptr;
    return static_cast<T*>(loaded.Get());
}
