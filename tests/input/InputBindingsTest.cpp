// Input bindings: binding rules, the chunks in both archive forms, unknown
// actions and damaged counts, the input map they build and their log.
#include "InputTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "input/InputBindingsConfig.h"

#include <gtest/gtest.h>

namespace
{
// Builds a device id by OR-ing the id made from the text with the KindName2 flag.
MwId DeviceId(const char* text)
{
    return MwId(MwId::FromName(text) | MwId::KindName2);
}

// Two fixed device ids; the map test expects s_DeviceB to be reported as not connected.
const MwId s_DeviceA = DeviceId("aaaaaaaa-0000-0000-0000-000000000001");
const MwId s_DeviceB = DeviceId("bbbbbbbb-0000-0000-0000-000000000002");

// Writes the set's chunks, or reads them back, in one archive form.
void ArchiveChunks(CInputBindingsConfig& config, CClassicBufferMemory& stream, bool writing, bool text)
{
    // The form, binary or text, is set before the archive opens the stream, and the reader must
    // use the same form as the writer.
    CClassicArchive ar;
    ar.SetText(text);
    if (writing)
        ar.OpenWrite(&stream);
    else
        ar.OpenRead(&stream);
    ar.SetWriting(writing);
    // Both chunks go through the same call in a fixed order, bindings first and then device ids,
    // so a read consumes them in the order they were written.
    for (u32 chunk : {CInputBindingsConfig::ChunkBindings, CInputBindingsConfig::ChunkDeviceIds})
        config.ArchiveChunk(ar, chunk);
    // Detaches the stream so the caller still has it, and the same buffer can be read back after
    // it was written.
    ar.DetachBuffer();
}
} // namespace

class InputBindingsTest : public CInputPortFixture
{
protected:
    // Each test starts from a set named "Race" with Helm, Jump and Look registered as actions 0, 1
    // and 2. Bind's first argument is that index.
    InputBindingsTest()
    {
        m_Config = new CInputBindingsConfig;
        m_Config->Reset("Race");
        for (CNamedEntry* action : {&m_Helm, &m_Jump, &m_Look})
            m_Config->AddAction(action);
    }

    CNamedEntry m_Helm{EInputKind_Axis, "Helm", 0, 0};
    CNamedEntry m_Jump{EInputKind_Button, "Jump", 0, 1};
    CNamedEntry m_Look{EInputKind_Pov, "Look", 2, 2};
    CMwNodRef<CInputBindingsConfig> m_Config;
};

TEST_F(InputBindingsTest, OneActionPerInputAndDuplicateActionsRefused)
{
    // The set is expected to be attached to the fixture's input port.
    EXPECT_EQ(m_Config->GetPort(), m_Port);
    m_Config->Bind(0, s_DeviceA, 7);
    m_Config->Bind(1, s_DeviceA, 7); // same input: takes the new action
    ASSERT_EQ(m_Config->GetBindingCount(), 1u);
    EXPECT_EQ(m_Config->GetBinding(0).m_Action, 1);
    // The same input on another device is a separate binding, and it adds a second device id.
    m_Config->Bind(1, s_DeviceB, 7);
    EXPECT_EQ(m_Config->GetBindingCount(), 2u);
    EXPECT_EQ(m_Config->GetDeviceIdCount(), 2u);
    // Each of these three calls is refused, so the count stays at 2.
    m_Config->Bind(3, s_DeviceA, 1);           // no such action
    m_Config->Bind(0, MwId(), 1);              // no device
    m_Config->Bind(0, s_DeviceA, 0xFFFFFFFFu); // no input
    EXPECT_EQ(m_Config->GetBindingCount(), 2u);

    CFastBuffer<SInputBinding*> list;
    m_Config->GetActionBindings(&m_Jump, list);
    EXPECT_EQ(list.GetCount(), 2u);
    // Unbinding with an empty device removes nothing (0), and both device ids stay listed.
    EXPECT_EQ(m_Config->UnbindAction(&m_Jump, MwId()), 0u);
    EXPECT_EQ(m_Config->GetDeviceIdCount(), 2u);
    EXPECT_TRUE(m_Config->HasDevice(s_DeviceB));

    // Captures only the log text written after this point.
    CLogMark log;
    m_Config->AddAction(&m_Jump);
    CNamedEntry twin(EInputKind_Button, "Jump", 0, 9);
    m_Config->AddAction(&twin);
    CNamedEntry otherKind(EInputKind_Axis, "Jump", 0, 9);
    m_Config->AddAction(&otherKind);
    EXPECT_EQ(log.NewText(), "Action 'Jump' already in bindingconfig!\r\n"
                             "There are two actions with the same name: 'Jump'\r\n");
    // Re-adding Jump logs "already" and a same-kind twin logs "two actions", so neither is added.
    // The Axis "Jump" is accepted as index 3, giving 4 actions, and FindAction matches names
    // case-sensitively.
    EXPECT_EQ(m_Config->GetActionCount(), 4u);
    EXPECT_EQ(m_Config->FindAction("Jump", EInputKind_Axis, 0), 3);
    EXPECT_EQ(m_Config->FindAction("jump", EInputKind_Button, 0), -1);
    EXPECT_EQ(m_Config->GetAction(4), nullptr);
}

TEST_F(InputBindingsTest, ChunksRoundTripInBothForms)
{
    const MwId pad = m_Port->GetDevice(PadIndex)->GetId();
    m_Config->Bind(0, pad, 0);
    m_Config->Bind(1, m_Port->GetDevice(KeyboardIndex)->GetId(), 10);
    m_Config->Bind(2, s_DeviceB, 4);
    // Runs once in the binary form and once in the text form.
    for (bool text : {false, true})
    {
        CClassicBufferMemory stream;
        ArchiveChunks(*m_Config, stream, true, text);
        CMwNodRef<CInputBindingsConfig> read = new CInputBindingsConfig;
        read->Reset("");
        // The reader registers the actions in another order, so action indices differ between the
        // two sets. The loop below therefore compares the action objects rather than the indices.
        for (CNamedEntry* action : {&m_Look, &m_Jump, &m_Helm}) // another order
            read->AddAction(action);
        ArchiveChunks(*read, stream, false, text);
        // The read must consume every byte that was written.
        EXPECT_EQ(stream.GetRemaining(), 0u);
        // The name comes from the bindings chunk, because the reader was reset with an empty name.
        EXPECT_STREQ(read->GetName().GetText(), "Race");
        ASSERT_EQ(read->GetBindingCount(), 3u) << text;
        for (u32 i = 0; i < 3; ++i)
        {
            EXPECT_EQ(read->GetAction(read->GetBinding(i).m_Action),
                      m_Config->GetAction(m_Config->GetBinding(i).m_Action));
            EXPECT_EQ(read->GetBinding(i).m_DeviceId, m_Config->GetBinding(i).m_DeviceId);
            EXPECT_EQ(read->GetBinding(i).m_Input, m_Config->GetBinding(i).m_Input);
        }
        ASSERT_EQ(read->GetDeviceIdCount(), 3u);
        // Device ids are listed in first-bind order, so the pad comes first.
        EXPECT_EQ(read->GetDeviceId(0), pad);
    }
}

TEST_F(InputBindingsTest, UnknownActionsAreDroppedAndUnregisteredOnesNotWritten)
{
    m_Config->Bind(0, s_DeviceA, 1);
    m_Config->Bind(1, s_DeviceA, 2);
    m_Config->Bind(2, s_DeviceA, 3);
    // Four bindings are written, with inputs 1, 2, 3 and 4 in that order.
    m_Config->Bind(0, s_DeviceA, 4);
    CClassicBufferMemory stream;
    ArchiveChunks(*m_Config, stream, true, false);

    // A reader without "Jump" drops its binding; the last takes its place.
    CMwNodRef<CInputBindingsConfig> read = new CInputBindingsConfig;
    read->Reset("");
    read->AddAction(&m_Helm);
    read->AddAction(&m_Look);
    CLogMark log;
    ArchiveChunks(*read, stream, false, false);
    EXPECT_EQ(log.NewText(), "CInputBindingsConfig: Mapping to unknown action 'Jump' (type=0) dropped.\r\n");
    ASSERT_EQ(read->GetBindingCount(), 3u);
    // Jump's binding (input 2) is dropped, and the last one (input 4) moves into its slot, leaving
    // 1, 4, 3.
    const u32 inputs[] = {1, 4, 3};
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(read->GetBinding(i).m_Input, inputs[i]);

    // After a Reset with fewer actions, bindings of unregistered indices are
    // neither applied, listed, logged nor written.
    m_Config->Reset("Race");
    m_Config->AddAction(&m_Helm);
    CFastBuffer<SInputBinding*> list;
    // Look's index 2 is no longer registered after the Reset, so no binding is listed for it.
    m_Config->GetBindings(2, list);
    EXPECT_EQ(list.GetCount(), 0u);
    CClassicBufferMemory again;
    ArchiveChunks(*m_Config, again, true, false);
    CMwNodRef<CInputBindingsConfig> reread = new CInputBindingsConfig;
    reread->Reset("");
    reread->AddAction(&m_Helm);
    ArchiveChunks(*reread, again, false, false);
    // Only Helm's two bindings (inputs 1 and 4) are written, and nothing is left unread.
    EXPECT_EQ(reread->GetBindingCount(), 2u);
    EXPECT_EQ(again.GetRemaining(), 0u);
}

TEST_F(InputBindingsTest, CountsBeyondTheDataAreRefused)
{
    for (u32 chunk : {CInputBindingsConfig::ChunkBindings, CInputBindingsConfig::ChunkDeviceIds})
    {
        CClassicBufferMemory stream;
        {
            CClassicArchive ar;
            ar.OpenWrite(&stream);
            ar.SetWriting(true);
            CFastString name("x");
            // Only the bindings chunk begins with a name string; the device-id chunk begins
            // directly with its count.
            if (chunk == CInputBindingsConfig::ChunkBindings)
                ar.WriteString(&name);
            // The count is followed by no data, so the read must throw and log "exceeds the data"
            // for both chunks.
            u32 count = 0x10000000u;
            ar.WriteNat32(&count);
            ar.DetachBuffer();
        }
        CClassicArchive ar;
        ar.OpenRead(&stream);
        ar.SetWriting(false);
        CLogMark log;
        EXPECT_THROW(m_Config->ArchiveChunk(ar, chunk), CClassicBufferException);
        EXPECT_NE(log.NewText().find("exceeds the data"), std::string::npos);
        ar.DetachBuffer();
    }
    // A count of 0 leaves no bindings.
    m_Config->Bind(0, s_DeviceA, 1);
    CClassicBufferMemory stream;
    {
        CClassicArchive ar;
        ar.OpenWrite(&stream);
        ar.SetWriting(true);
        CFastString name("Empty");
        u32 count = 0;
        ar.WriteString(&name);
        ar.WriteNat32(&count);
        ar.DetachBuffer();
    }
    CClassicArchive ar;
    ar.OpenRead(&stream);
    m_Config->ArchiveChunk(ar, CInputBindingsConfig::ChunkBindings);
    ar.DetachBuffer();
    // The read with a count of 0 replaced the binding made before it.
    EXPECT_EQ(m_Config->GetBindingCount(), 0u);
}

TEST_F(InputBindingsTest, MapOfConnectedDevicesAndTheLog)
{
    const MwId keyboard = m_Port->GetDevice(KeyboardIndex)->GetId();
    const MwId pad = m_Port->GetDevice(PadIndex)->GetId();
    m_Config->Bind(1, keyboard, 35);  // ESCAPE
    m_Config->Bind(0, pad, 1);        // Y Axis
    m_Config->Bind(1, s_DeviceB, 9);  // not connected
    m_Config->Bind(1, keyboard, 500); // beyond the key table
    // The map is expected to hold three of the four bindings, leaving out the one whose device is
    // not connected, and it takes the set's name.
    CInputMap* map = m_Config->BuildInputMap();
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->m_Name.GetText(), "Race");
    EXPECT_EQ(map->GetBindingCount(), 3u);
    EXPECT_EQ(map->Lookup(KeyboardIndex, 35), &m_Jump);
    EXPECT_EQ(map->Lookup(PadIndex, 1), &m_Helm);

    CLogMark log;
    m_Config->LogBindings();
    // Actions are listed in registration order, each followed by its bindings in bind order. An
    // unconnected device is shown by its id and input number, an input beyond the key table by its
    // number, and an action with no binding by "Not binded!".
    EXPECT_EQ(log.NewText(), "InputBindings 'Race':\r\n"
                             "Helm/0 (1)  ->\r\n"
                             "  Test Pad (Test Pad) / Y Axis\r\n"
                             "Jump/0 (0)  ->\r\n"
                             "  Keyboard (System Keyboard) / ESCAPE\r\n"
                             "  bbbbbbbb-0000-0000-0000-000000000002/9 (not currently connected)\r\n"
                             "  Keyboard (System Keyboard) / 500\r\n"
                             "Look/2 (2)  ->\r\n"
                             "\tNot binded!\r\n");
}
