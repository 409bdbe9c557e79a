// The interactive music backend the game plays through: the silent one,
// unless another is set.
#include "platform/sound/InteractiveMusicBackend.h"

#include <gtest/gtest.h>

#include <string>

// Every load answers with a new nonzero handle though nothing is loaded, while lookups inside a
// style, its first band or a named motif, give 0, and enumeration ends at index 0 without touching
// the name.
TEST(InteractiveMusicBackend, TheSilentBackendLoadsEmptyObjectsAndKnowsNoMotif)
{
    CInteractiveMusicBackendSilent silent;
    const InteractiveMusicHandle performance = silent.CreatePerformance(128);
    ASSERT_NE(performance, 0u);
    // A silent performance still reports an audio path.
    EXPECT_TRUE(silent.HasAudioPath(performance));
    const InteractiveMusicHandle style = silent.LoadStyle(performance, "Calm.sty");
    const InteractiveMusicHandle tmpl = silent.LoadTemplate(performance, "A.tpl");
    const InteractiveMusicHandle segment = silent.LoadSegment(performance, "S.sgt");
    const InteractiveMusicHandle chordMap = silent.LoadChordMap(performance, "Calm.cdm");
    for (InteractiveMusicHandle object : {style, tmpl, segment, chordMap})
        EXPECT_NE(object, 0u);
    EXPECT_NE(style, segment) << "each object is a new one";
    EXPECT_EQ(silent.GetFirstBand(style), 0u);
    std::string name = "unchanged";
    EXPECT_EQ(silent.EnumMotif(style, 0, name), EInteractiveMusicEnum::End);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(silent.GetMotif(style, "Gulls"), 0u);
    EXPECT_NE(silent.ComposeFromTemplate(style, tmpl, 1, chordMap), 0u);
    EXPECT_NE(silent.AutoTransition(performance, segment, EInteractiveMusicCommand::Intro), 0u);
}

// The game's default backend is the silent one; setting another replaces it, and setting null
// restores the very same default object, not a fresh one.
TEST(InteractiveMusicBackend, TheBackendSetReplacesTheSilentOne)
{
    IInteractiveMusicBackend& game = GetInteractiveMusicBackend();
    EXPECT_NE(dynamic_cast<CInteractiveMusicBackendSilent*>(&game), nullptr);
    CInteractiveMusicBackendSilent other;
    SetInteractiveMusicBackend(&other);
    EXPECT_EQ(&GetInteractiveMusicBackend(), &other);
    SetInteractiveMusicBackend(nullptr);
    EXPECT_EQ(&GetInteractiveMusicBackend(), &game);
}
