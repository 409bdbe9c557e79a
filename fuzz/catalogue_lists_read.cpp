// Fuzz target: outside bytes read as the game's catalogue lists. The first
// byte chooses the parser (bit 0 clear: the boat list, set: the flag list);
// the rest is the plain text. A refused text changes no list; after a parse
// every query is asked about the indices around each class's count.
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetServerDesc.h"

#include <cstdint>
#include <cstring>

namespace
{
struct SFuzzGame
{
    SFuzzGame()
    {
        CMwClassInfo::InitAll();
        m_Game = new CSalvorin;
        m_Desc = new COrqNetServerDesc;
        m_Game->SetRaceDesc(m_Desc.Get());
    }
    CMwNodRef<CSalvorin> m_Game;
    CMwNodRef<COrqNetServerDesc> m_Desc;
};

u32 TotalBoats(const CSalvorin& game)
{
    u32 total = 0;
    for (u32 c = 0; c < CSalvorin::BoatClassCount; ++c)
        total += game.GetBoatCount(c);
    return total;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    static SFuzzGame s_Fuzz;
    CSalvorin& game = *s_Fuzz.m_Game;
    for (s32 c = 0; c < static_cast<s32>(CSalvorin::BoatClassCount); ++c)
        game.GetBoatList(c).SetCount(0);
    game.GetFlagCodes().SetCount(0);

    CFastString text;
    text.SetBytes(static_cast<u32>(size - 1), data + 1);
    if ((data[0] & 1) == 0)
    {
        // The tokens bound what a list can hold: a name and a flag per boat.
        if (!game.ReadBoatListText(text) && TotalBoats(game) != 0)
            __builtin_trap();
        if (2 * TotalBoats(game) > size)
            __builtin_trap();
    }
    else
    {
        if (!game.ReadFlagListText(text) && game.GetFlagCodes().GetCount() != 0)
            __builtin_trap();
        if (game.GetFlagCodes().GetCount() > size)
            __builtin_trap();
        for (const CFastString& code : game.GetFlagCodes())
            if (code.IsEmpty())
                __builtin_trap();
    }

    for (u32 c = 0; c < CSalvorin::BoatClassCount; ++c)
    {
        s_Fuzz.m_Desc->SetBoatType(c);
        const u32 count = game.GetBoatCount(c);
        for (u32 i = count > 1 ? count - 2 : 0; i <= count + 1; ++i)
        {
            u32 custom = 0;
            const CFastString name = game.GetBoatName(i, &custom);
            if (game.IsBoatIndexValid(i) != (i < count) || custom != 0)
                __builtin_trap();
            const bool plainName = std::strlen(name.GetText()) == name.GetLength();
            if (i < count && plainName && game.FindBoatByName(name.GetText(), -1) > i)
                __builtin_trap();
            game.IsBoatListed(i);
            game.IsBoatAvailable(i);
        }
    }
    return 0;
}
