// CMotionPlay: the base of the trigger tracks. Instead of applying a value
// continuously, a trigger track plays each of its keys once when the player's
// clock passes the key's time: the keys passed since the previous run, in
// order, also across loop ends. The subclasses say what playing a key does.
//
// The run (a fast call in buffer 18, after the clock's run in buffer 16)
// reads the clock's normed value and its loop count:
// - after a loop end the keys after the last one played are played, and,
//   when more than one loop went by, every key once more (once, however many
//   loops went by); the loop starts again from no key played;
// - then every key from the last one played up to the key the key search
//   answers for the value (the first key for any time before it, so the
//   first key plays at the start of every loop).
// A search that answers a key below the last one played (the clock went back
// without a loop end) plays nothing and takes that key as the last played.
// A once-clock ends its loop at the value 1: the run that sees its loop end
// plays the rest of that loop and no key of a next one (the value is the
// ended loop's, and the player stops in the same frame).
// A track without a player, or without keys, plays nothing.
#pragma once

#include "anim/MotionTrack.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncKeys;

class CMotionPlay : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionPlay, 0x08031000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 NoKey = 0xFFFFFFFFu;
    static constexpr u32 MemberLastPlayedKey = ClassId;
    // The per-frame buffer of the trigger run.
    static constexpr u32 TriggerScheme = 18;

    CMotionPlay();
    ~CMotionPlay() override = default;

    // The time of the last key, when there are keys.
    bool GetDuration(f32& seconds) override;

    // ---- Operations added to the track's ----
    // The keys the track plays; none by default.
    virtual CFuncKeys* GetKeys() const;
    // Plays key i.
    virtual void PlayKey(u32 key) = 0;

    // The trigger run on the player's clock.
    void RunTrigger();
    // The trigger run for a clock at the normed value that crossed loopCount
    // period ends since the previous run (a once-clock when once).
    void PlayPassedKeys(f32 normedValue, u32 loopCount, bool once = false);

    // The index of the last key played in the current loop; NoKey for none.
    u32 GetLastPlayedKey() const { return m_LastPlayedKey; }

private:
    // Plays keys first..last (inclusive) while the keys stay the track's;
    // false when they changed under a key played.
    bool PlayRange(CFuncKeys* keys, u32 first, u32 last);

    u32 m_LastPlayedKey = NoKey; // not stored
};
