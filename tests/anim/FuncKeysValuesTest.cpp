/*
 * Tests the key classes that store values beside their times: single reals, several reals per key,
 * naturals, translation and rotation pairs, and translations alone. Each test fills the times and
 * values through SetArray or AddKey, then reads values back at chosen times. Interpolating classes
 * blend the two bracketing keys by the factor from the key search, Natural steps, and a missing
 * value reads as zero. When a FuncApplyState slot is passed, it keeps a cursor record between
 * calls.
 */
#include "anim/FuncKeysArrays.h"
#include "anim/FuncKeysCmd.h"
#include "anim/FuncKeysNatural.h"
#include "anim/FuncKeysReal.h"
#include "anim/FuncKeysReals.h"
#include "anim/FuncKeysTransQuat.h"
#include "foundation/MwTestPaths.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmMat3.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace MwTestPaths;

TEST(FuncKeysValues, RealInterpolatesAndHoldsTheEnds)
{
    // An empty node must write 0.0 over the 5.0 seeded in out.
    CMwNodRef<CFuncKeysReal> real = new CFuncKeysReal;
    f32 out = 5.0f;
    u32 lower = 0;
    real->GetValue(0.5f, out, lower);
    EXPECT_EQ(out, 0.0f); // no key

    SetArray(real->GetXs(), {0.0f, 1.0f});
    SetArray(real->GetYs(), {10.0f, 20.0f});
    const struct
    {
        f32 m_T;
        f32 m_Value;
    } cases[] = {{0.25f, 12.5f}, {-1.0f, 10.0f}, {5.0f, 20.0f}, {1.0f, 20.0f}};
    for (const auto& c : cases)
    {
        real->GetValue(c.m_T, out, lower);
        EXPECT_FLOAT_EQ(out, c.m_Value) << c.m_T;
    }
    u32 upper = 0;
    f32 factor = 0.0f;
    lower = 0;
    // GetValueAndKeys also returns the bracket: 0.75 lies between keys 0 and 1 with factor 0.75.
    real->GetValueAndKeys(0.75f, out, lower, upper, factor);
    EXPECT_EQ(lower, 0u);
    EXPECT_EQ(upper, 1u);
    EXPECT_FLOAT_EQ(factor, 0.75f);

    // Fewer values than keys (a file may give that): the missing value answers 0.0.
    SetArray(real->GetXs(), {0.0f, 1.0f, 2.0f});
    // 1.5 brackets keys 1 and 2, and key 2 has no value, so the whole result is 0.0 rather than a
    // blend toward 20. Between keys 0 and 1 it still gives 15.
    real->GetValue(1.5f, out, lower);
    EXPECT_EQ(out, 0.0f);
    real->GetValue(0.5f, out, lower);
    EXPECT_FLOAT_EQ(out, 15.0f);
}

TEST(FuncKeysValues, RealsResizeTheOutputAndKeepACursorInTheSlot)
{
    CMwNodRef<CFuncKeysReals> reals = new CFuncKeysReals;
    // The value count sets how many outputs each key carries. With no keys, out is still resized
    // to two entries and zero-filled.
    reals->SetValueCount(2);
    CExactArray<f32> out;
    reals->GetValues(0.5f, out, nullptr);
    ASSERT_EQ(out.GetCount(), 2u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);

    SetArray(reals->GetXs(), {0.0f, 1.0f, 2.0f});
    // Values are stored key by key, two per key: key 0 (1, 2), key 1 (3, 6), key 2 (5, missing).
    // At 0.5 the result is (2, 4).
    SetArray(reals->GetValues(), {1.0f, 2.0f, 3.0f, 6.0f, 5.0f}); // key 2 lacks its second value
    FuncApplyState slot;
    reals->GetValues(0.5f, out, &slot);
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    EXPECT_FLOAT_EQ(out[1], 4.0f);
    ASSERT_TRUE(slot);
    // The reference stays bound to the record's cursor, so the later check shows the same record
    // was reused rather than replaced.
    const FuncKeysCursor& cursor = static_cast<CFuncKeysCursorRecord*>(slot.get())->m_Cursor;
    EXPECT_EQ(cursor.m_Lower, 0u);
    EXPECT_EQ(cursor.m_Upper, 1u);
    // At the last key's time the bracket is (1, 2) at key 2, so out[0] reads key 2's 5 and the
    // missing second value gives 0.
    reals->GetValues(2.0f, out, &slot);
    EXPECT_EQ(cursor.m_Lower, 1u); // the same record, moved on
    EXPECT_FLOAT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(FuncKeysValues, NaturalIsAStep)
{
    CMwNodRef<CFuncKeysNatural> natural = new CFuncKeysNatural;
    EXPECT_EQ(natural->GetValue(1.0f, nullptr), 0u);
    SetArray(natural->GetXs(), {0.0f, 1.0f, 2.0f});
    SetArray(natural->GetNaturals(), {5u, 7u, 9u});
    FuncApplyState slot;
    // The value is a step: 1.5 gives key 1's 7, not a blend. Past the end it holds 9, and the slot
    // may be null.
    EXPECT_EQ(natural->GetValue(1.5f, &slot), 7u);
    EXPECT_EQ(natural->GetValue(3.0f, &slot), 9u);
    EXPECT_EQ(natural->GetValue(0.5f, nullptr), 5u);
    natural->RemoveAllKeys(); // times only: the values stay, no key is seen
    EXPECT_EQ(natural->GetNaturals().GetCount(), 3u);
    EXPECT_EQ(natural->GetValue(1.5f, &slot), 0u);
}

// A rotation of angle radians about the Y axis.
GmQuat AxisAngle(f32 angle)
{
    GmQuat q;
    q.SetAxisAngle(angle, GmVec3{0.0f, 1.0f, 0.0f});
    return q;
}

TEST(FuncKeysValues, TransQuatBlendsAndAddsKeys)
{
    CMwNodRef<CFuncKeysTransQuat> keys = new CFuncKeysTransQuat;
    TransQuat out = {{9.0f, 9.0f, 9.0f, 9.0f}, {9.0f, 9.0f, 9.0f}};
    u32 lower = 0;
    // With no keys, GetValue returns false and leaves the 9s in out.
    EXPECT_FALSE(keys->GetValue(0.0f, out, lower));
    EXPECT_EQ(out.m_Quat.w, 9.0f);

    EXPECT_EQ(keys->AddKey(0.0f, GmVec3{0, 0, 0}, AxisAngle(0.0f)), 0u);
    EXPECT_EQ(keys->AddKey(2.0f, GmVec3{0, 0, 4}, AxisAngle(2.0f)), 1u);
    // AddKey returns the sorted index, so a key at time 1 added last lands at index 1.
    EXPECT_EQ(keys->AddKey(1.0f, GmVec3{2, 0, 0}, AxisAngle(1.0f)), 1u);
    ASSERT_TRUE(keys->GetValue(1.5f, out, lower));
    // 1.5 lies halfway between (2,0,0) and (0,0,4), giving (1,0,2). Both rotations are about Y, so
    // the blend matches a 1.5 rotation.
    EXPECT_FLOAT_EQ(out.m_Trans.x, 1.0f);
    EXPECT_FLOAT_EQ(out.m_Trans.z, 2.0f);
    const GmQuat mid = AxisAngle(1.5f);
    EXPECT_NEAR(out.m_Quat.w, mid.w, 1e-5f);
    EXPECT_NEAR(out.m_Quat.y, mid.y, 1e-5f);

    // AddTransQuatKey at 1.000004 replaces key 1 with its translation and rotation.
    f32 x = 1.000004f;
    GmVec3 pos = {7.0f, 8.0f, 9.0f};
    GmVec3 dir = {1.0f, 0.0f, 0.0f};
    GmVec3 up = {0.0f, 1.0f, 0.0f};
    CMwMemberPath path;
    // The path holds the member and then four arguments: up, dir, pos and the time. 1.000004 falls
    // inside the range and near key 1, so it replaces that key and the count stays at 3.
    Fill(path, {M(CFuncKeysTransQuat::MemberAddTransQuatKey), Arg(&up, MwPathKind_ArgVec3),
                Arg(&dir, MwPathKind_ArgVec3), Arg(&pos, MwPathKind_ArgVec3), Arg(&x, MwPathKind_ArgReal)});
    ASSERT_EQ(keys->ParamSet(&path, nullptr), 0u);
    ASSERT_EQ(keys->GetKeyCount(), 3u);
    ASSERT_EQ(keys->GetQuats().GetCount(), 3u);
    TransQuat key;
    ASSERT_TRUE(keys->GetKey(1, key));
    EXPECT_EQ(keys->GetXs()[1], 1.000004f);
    EXPECT_EQ(key.m_Trans, pos);
    GmMat3 rot;
    rot.SetFromQuat(key.m_Quat);
    // The key's rotation turns Z onto the dir argument.
    const GmVec3 z = rot.GetColumn(2);
    EXPECT_NEAR(z.x, 1.0f, 1e-5f); // Z runs along Dir
    EXPECT_NEAR(z.y, 0.0f, 1e-5f);

    // A missing argument: nothing.
    Fill(path, {M(CFuncKeysTransQuat::MemberAddTransQuatKey), Arg(&dir, MwPathKind_ArgVec3),
                Arg(&pos, MwPathKind_ArgVec3), Arg(&x, MwPathKind_ArgReal)});
    // Without up, the call changes nothing.
    keys->ParamSet(&path, nullptr);
    EXPECT_EQ(keys->GetKeyCount(), 3u);

    // Removal drops the values; out-of-range removal does nothing.
    keys->RemoveKey(5);
    keys->RemoveKey(0);
    EXPECT_EQ(keys->GetTranslations().GetCount(), 2u);
    EXPECT_EQ(keys->GetQuats().GetCount(), 2u);
    EXPECT_FALSE(keys->GetKey(2, key));
    // The test expects the appended key at time 3.0 with a rotation whose y is 1.
    keys->AppendDefaultKey();
    EXPECT_EQ(keys->GetXs()[2], 3.0f);
    EXPECT_EQ(keys->GetQuats()[2].y, 1.0f);
}

TEST(FuncKeysValues, TransQuatMissingRotationsAnswerFalse)
{
    CMwNodRef<CFuncKeysTransQuat> keys = new CFuncKeysTransQuat;
    SetArray(keys->GetXs(), {0.0f, 1.0f});
    SetArray(keys->GetTranslations(), {GmVec3{0, 0, 0}, GmVec3{1, 0, 0}});
    TransQuat out = {};
    u32 lower = 0;
    // Translations with no rotations make both GetValue and GetRotation return false.
    EXPECT_FALSE(keys->GetValue(0.5f, out, lower));
    GmQuat rot = {};
    EXPECT_FALSE(keys->GetRotation(0.5f, rot, lower));
}

TEST(FuncKeysValues, TransTransformsItsTranslations)
{
    CMwNodRef<CFuncKeysTrans> keys = new CFuncKeysTrans;
    SetArray(keys->GetTranslations(), {GmVec3{1, 0, 0}});
    GmIso4 m;
    m.SetIdentity();
    // A quarter turn about Z takes (1,0,0) to (0,1,0), and the translation adds 5 to z. This shows
    // Transform moves translations as points, and no key times are needed.
    m.RotateZ(1.5707964f);
    m.SetTranslation(0.0f, 0.0f, 5.0f);
    keys->Transform(m);
    EXPECT_NEAR(keys->GetTranslations()[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(keys->GetTranslations()[0].y, 1.0f, 1e-6f);
    EXPECT_EQ(keys->GetTranslations()[0].z, 5.0f);
}
} // namespace
