// Fuzz target: outside bytes imported as a text file. The first byte chooses
// the form (bit 0: scrambled ".cry", else plain ".txt"); the rest is the
// file. A plain file is its bytes; a scrambled one reads or fails with an
// empty text, and what it read is written scrambled and reads back the same.
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "plug/text/PlugFileText.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    static const bool s_Init = (CMwClassInfo::InitAll(), true);
    (void)s_Init;
    const bool scrambled = (data[0] & 1) != 0;
    CClassicBufferMemory file;
    file.Write(data + 1, static_cast<u32>(size - 1));
    file.Rewind();

    CMwNodRef<CPlugFileText> text = new CPlugFileText;
    const u32 ok = text->ReadText(file, scrambled);
    if (!scrambled)
    {
        if (!ok || text->GetText().GetLength() != size - 1 ||
            std::memcmp(text->GetText().GetText(), data + 1, size - 1) != 0)
            __builtin_trap();
        return 0;
    }
    if (!ok)
    {
        if (!text->GetText().IsEmpty())
            __builtin_trap();
        return 0;
    }
    CClassicBufferMemory again;
    text->WriteText(again, true);
    again.Rewind();
    CMwNodRef<CPlugFileText> back = new CPlugFileText;
    if (!back->ReadText(again, true) || back->GetText().GetLength() != text->GetText().GetLength() ||
        std::memcmp(back->GetText().GetText(), text->GetText().GetText(), text->GetText().GetLength()) != 0)
        __builtin_trap();
    return 0;
}
