// A counted block of bytes handed out by the layer's utility calls (shader
// tokens, error texts). Token buffers hold whole u32 words, so their byte
// size is always a multiple of 4.
#pragma once

#include "platform/render/RenderRef.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CRenderBlob : public CRenderCounted
{
public:
    static CRenderRef<CRenderBlob> FromWords(std::vector<uint32_t> words)
    {
        CRenderBlob* blob = new CRenderBlob;
        blob->m_Words = std::move(words);
        blob->m_ByteSize = static_cast<uint32_t>(blob->m_Words.size() * 4);
        return CRenderRef<CRenderBlob>::Adopt(blob);
    }
    // The text and a terminating zero (counted in the size).
    static CRenderRef<CRenderBlob> FromText(std::string_view text)
    {
        CRenderBlob* blob = new CRenderBlob;
        blob->m_ByteSize = static_cast<uint32_t>(text.size() + 1);
        blob->m_Words.assign((text.size() + 4) / 4, 0);
        char* bytes = reinterpret_cast<char*>(blob->m_Words.data());
        for (size_t i = 0; i < text.size(); ++i)
            bytes[i] = text[i];
        return CRenderRef<CRenderBlob>::Adopt(blob);
    }

    uint32_t GetBufferSize() const { return m_ByteSize; }
    const void* GetBufferPointer() const { return m_Words.data(); }
    const uint32_t* GetWords() const { return m_Words.data(); }
    uint32_t GetWordCount() const { return static_cast<uint32_t>(m_Words.size()); }
    const char* GetText() const { return reinterpret_cast<const char*>(m_Words.data()); }

private:
    CRenderBlob() = default;

    std::vector<uint32_t> m_Words;
    uint32_t m_ByteSize = 0;
};
