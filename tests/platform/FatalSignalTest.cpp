/*
 * Tests the fatal-signal layer on POSIX. PlatformReadFatalSignal turns a siginfo and a hand-built
 * x86-64 context into a fault kind, data access, instruction address and register set. Signal-safe
 * file writes are checked to append and to ignore a failed open. Death tests run in child
 * processes: an installed handler passes each fault to a callback once, even when the callback
 * faults again. It reports an exhausted stack as a stack overflow, and the child still dies of the
 * original signal.
 */
#include "platform/FatalSignal.h"
#include "TestReadFile.h"
#include "platform/Faults.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
std::string TempPath(const char* tag)
{
    // The process id in the name keeps separate test processes from sharing a file.
    return testing::TempDir() + "salvorin_fatal_signal_" + tag + "_" + std::to_string(getpid()) + ".txt";
}

siginfo_t MakeInfo(int signo, int sigCode, std::uintptr_t address)
{
    siginfo_t info;
    // Zeroing first makes every field not set here read as 0.
    std::memset(&info, 0, sizeof(info));
    info.si_signo = signo;
    info.si_code = sigCode;
    info.si_addr = reinterpret_cast<void*>(address);
    return info;
}
} // namespace

TEST(PlatformFatalSignal, CurrentThreadStackHoldsALocal)
{
    int local = 0;
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(&local);
    const SPlatformStackRange& stack = PlatformCurrentThreadStack();
    // The range is low-inclusive and high-exclusive around a local variable.
    EXPECT_LE(stack.m_Low, here);
    EXPECT_GT(stack.m_High, here);
}

#if defined(__x86_64__)
TEST(PlatformFatalSignal, ReadsKindDataAccessAndRegisters)
{
    constexpr std::uintptr_t kStackPointer = 0x7FFD00010000;
    struct Case
    {
        int m_Signal;
        int m_SigCode;
        std::uintptr_t m_Address;
        long long m_PageFaultError;
        std::uintptr_t m_Rip;
        EPlatformFault m_Kind;
        bool m_HasData;
        bool m_Write;
        std::uintptr_t m_Instruction;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 0x6, 0x401000, EPlatformFault::InvalidAccess, true, true, 0x401000},
        {SIGSEGV, SEGV_ACCERR, 0x1234, 0x4, 0x401000, EPlatformFault::InvalidAccess, true, false, 0x401000},
        // Right below the stack pointer: the stack ran out.
        {SIGSEGV, SEGV_MAPERR, kStackPointer - 8, 0x6, 0x401000, EPlatformFault::StackOverflow, true, true,
         0x401000},
        // Sent, or raised by the kernel with no access: no data address.
        {SIGSEGV, SI_USER, 0x1234, 0x6, 0x401000, EPlatformFault::InvalidAccess, false, false, 0x401000},
        {SIGSEGV, SI_KERNEL, 0x1234, 0x6, 0x401000, EPlatformFault::InvalidAccess, false, false, 0x401000},
        {SIGBUS, BUS_ADRALN, 0x1001, 0, 0x401000, EPlatformFault::Misaligned, true, false, 0x401000},
        {SIGBUS, BUS_OBJERR, 0x2000, 0x2, 0x401000, EPlatformFault::PageError, true, true, 0x401000},
        {SIGFPE, FPE_INTDIV, 0x402000, 0, 0x401000, EPlatformFault::IntegerDivideByZero, false, false,
         0x401000},
        // No saved instruction pointer: the address the signal names.
        {SIGFPE, FPE_FLTSUB, 0x402000, 0, 0, EPlatformFault::FloatSubscriptOutOfRange, false, false,
         0x402000},
        {SIGILL, ILL_PRVREG, 0x403000, 0, 0, EPlatformFault::PrivilegedInstruction, false, false, 0x403000},
        {SIGILL, ILL_ILLTRP, 0x403000, 0, 0x401000, EPlatformFault::IllegalInstruction, false, false,
         0x401000},
        {SIGFPE, SI_USER, 0, 0, 0x401000, EPlatformFault::Other, false, false, 0x401000},
        {SIGABRT, SI_USER, 0x5000, 0, 0, EPlatformFault::Other, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "signal " << c.m_Signal << " code " << c.m_SigCode);
        const siginfo_t info = MakeInfo(c.m_Signal, c.m_SigCode, c.m_Address);
        ucontext_t uc;
        std::memset(&uc, 0, sizeof(uc));
        greg_t* regs = uc.uc_mcontext.gregs;
        // Seven registers get distinct values, 0x11 to 0x77, so a register copied into the wrong
        // field is caught.
        const int order[] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RDI, REG_RSI, REG_RBP};
        for (int i = 0; i < 7; ++i)
            regs[order[i]] = 0x11 * (i + 1);
        regs[REG_RSP] = static_cast<greg_t>(kStackPointer);
        regs[REG_RIP] = static_cast<greg_t>(c.m_Rip);
        // REG_ERR holds the page-fault error code that the write flag is read from.
        regs[REG_ERR] = c.m_PageFaultError;

        const SPlatformFault fault = PlatformReadFatalSignal(info, &uc);
        EXPECT_EQ(fault.m_Signal, c.m_Signal);
        EXPECT_EQ(fault.m_Kind, c.m_Kind);
        EXPECT_EQ(fault.m_HasDataAccess, c.m_HasData);
        EXPECT_EQ(fault.m_Write, c.m_Write);
        // With no data access, the data address is reported as 0 even when si_addr is set.
        EXPECT_EQ(fault.m_DataAddress, c.m_HasData ? c.m_Address : 0u);
        EXPECT_EQ(fault.m_InstructionAddress, c.m_Instruction);
        const SPlatformRegisters& r = fault.m_Registers;
        const std::uint64_t got[] = {r.m_Rax, r.m_Rbx, r.m_Rcx, r.m_Rdx, r.m_Rdi, r.m_Rsi, r.m_Rbp};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], 0x11u * (i + 1)) << i;
        EXPECT_EQ(r.m_Rsp, kStackPointer);
        EXPECT_EQ(r.m_Rip, c.m_Rip);
        // Not on a stack the handler recorded: nothing to walk.
        EXPECT_EQ(fault.m_StackLow, 0u);
        EXPECT_EQ(fault.m_StackHigh, 0u);
    }
}

TEST(PlatformFatalSignal, WithoutContextTheRegistersAreZero)
{
    // With no context, the instruction address comes from si_addr (0x401234) and every register
    // stays 0.
    const SPlatformFault fault = PlatformReadFatalSignal(MakeInfo(SIGFPE, FPE_INTDIV, 0x401234), nullptr);
    EXPECT_EQ(fault.m_Kind, EPlatformFault::IntegerDivideByZero);
    EXPECT_EQ(fault.m_InstructionAddress, 0x401234u);
    EXPECT_EQ(fault.m_Registers.m_Rsp, 0u);
    EXPECT_EQ(fault.m_Registers.m_Rip, 0u);
}
#endif

TEST(PlatformFatalSignal, SignalSafeWritesAppendToTheFile)
{
    const std::string path = TempPath("append");
    {
        std::ofstream out(path, std::ios::binary);
        out << "first\n";
    }
    const int handle = PlatformSignalSafeOpenAppend(path.c_str());
    ASSERT_GE(handle, 0);
    PlatformSignalSafeWrite(handle, "second\r\n", 8);
    // Only 3 bytes of "third" are written, so the file ends in "thi".
    PlatformSignalSafeWrite(handle, "third", 3);
    PlatformSignalSafeClose(handle);
    // The earlier content is kept, and the CR LF is written as is.
    EXPECT_EQ(ReadWholeFile(path), "first\nsecond\r\nthi");
    std::remove(path.c_str());

    // A file that cannot be opened gives -1, and writing to it does nothing.
    EXPECT_EQ(PlatformSignalSafeOpenAppend((path + ".missing/x").c_str()), -1);
    EXPECT_EQ(PlatformSignalSafeOpenAppend(""), -1);
    EXPECT_EQ(PlatformSignalSafeOpenAppend(nullptr), -1);
    PlatformSignalSafeWrite(-1, "lost", 4);
    PlatformSignalSafeClose(-1);
}

// Faults in a child process: the callback sees the fault once, then the child dies of the signal.
namespace
{
using TestFaults::RecurseForever;
using TestFaults::WriteToNull;

// Counts callback entries in the faulting process, so a second call can be reported.
int s_Calls = 0;

void WriteLine(const char* text)
{
    // Writes through the signal-safe call, because this runs inside the fault handler.
    PlatformSignalSafeWrite(PlatformStandardErrorHandle, text, std::strlen(text));
}

// Writes what the test checks: the kind, the access, whether the stack window
// holds the stack pointer; then faults again inside the callback, which must
// not call it a second time.
void DescribeFault(const SPlatformFault& fault)
{
    ++s_Calls;
    if (s_Calls > 1)
        WriteLine("second call\n");
    // The words written here are matched by the death tests' expected stderr.
    WriteLine(fault.m_Kind == EPlatformFault::InvalidAccess   ? "invalid access"
              : fault.m_Kind == EPlatformFault::StackOverflow ? "stack overflow"
                                                              : "other");
    WriteLine(fault.m_HasDataAccess && fault.m_Write ? " write" : " no write");
    const std::uintptr_t sp = static_cast<std::uintptr_t>(fault.m_Registers.m_Rsp);
    // The window counts only if it is not empty, starts at the saved stack pointer (or the kind is
    // stack overflow), and starts no higher than the top of the current thread's stack.
    const bool windowHoldsStack = fault.m_StackLow < fault.m_StackHigh &&
                                  (fault.m_StackLow == sp || fault.m_Kind == EPlatformFault::StackOverflow) &&
                                  fault.m_StackLow <= PlatformCurrentThreadStack().m_High;
    WriteLine(windowHoldsStack ? " window\n" : " no window\n");
}

void DescribeThenFaultAgain(const SPlatformFault& fault)
{
    DescribeFault(fault);
    // A second fault inside the callback; the expected text below allows no "second call" line.
    WriteToNull();
}
} // namespace

TEST(PlatformFatalSignalDeath, CallbackSeesTheFaultOnceAndTheProcessDiesOfTheSignal)
{
    // The pattern is anchored at both ends, so stderr must be exactly this one line.
    EXPECT_EXIT(
        {
            ASSERT_TRUE(PlatformInstallFatalSignalHandler(&DescribeThenFaultAgain));
            WriteToNull();
        },
        testing::KilledBySignal(SIGSEGV), "^invalid access write window\n$");
}

TEST(PlatformFatalSignalDeath, StackOverflowIsToldOnTheAlternateStack)
{
    // Endless recursion exhausts the thread stack, so the fault must still be described from the
    // alternate stack.
    EXPECT_EXIT(
        {
            PlatformInstallFatalSignalHandler(&DescribeFault);
            RecurseForever(0);
        },
        testing::KilledBySignal(SIGSEGV), "^stack overflow write window\n$");
}

TEST(PlatformFatalSignalDeath, SentSignalIsOtherAndEndsTheProcess)
{
    // The pattern stops after "no write", so the window result of a sent signal is not checked.
    EXPECT_EXIT(
        {
            PlatformInstallFatalSignalHandler(&DescribeFault);
            raise(SIGFPE);
        },
        testing::KilledBySignal(SIGFPE), "^other no write");
}
