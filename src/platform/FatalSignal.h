// Fatal signals: the hook that lets the program describe a fault of the
// processor (an invalid access, a division by zero, a stack overflow...)
// before it dies.
//
// PlatformInstallFatalSignalHandler hangs a handler off SIGSEGV, SIGBUS,
// SIGFPE and SIGILL, run on an alternate signal stack of the calling thread.
// On the first fatal signal of the process the handler reads the signal and
// the processor state into a plain SPlatformFault and hands it to the
// callback, then restores the signal's default action and raises it again, so
// the process ends as it would have without the hook.
//
// The callback runs inside the signal handler: it may only make
// async-signal-safe calls (no allocation, no locks, no stdio). The
// PlatformSignalSafe* calls below are such calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include <signal.h>

// What the fault was.
enum class EPlatformFault : std::uint8_t
{
    Other, // a signal not raised by one of the faults below (sent by a process, an unknown code)
    InvalidAccess,
    StackOverflow, // an invalid access by the stack running out
    Misaligned,
    PageError, // a bus error other than a misaligned access
    IntegerDivideByZero,
    IntegerOverflow,
    FloatDivideByZero,
    FloatOverflow,
    FloatUnderflow,
    FloatInexactResult,
    FloatInvalidOperation,
    FloatSubscriptOutOfRange,
    IllegalInstruction,
    PrivilegedInstruction,
};

// The general registers at the fault (x86-64; all 0 elsewhere).
struct SPlatformRegisters
{
    std::uint64_t m_Rax = 0;
    std::uint64_t m_Rbx = 0;
    std::uint64_t m_Rcx = 0;
    std::uint64_t m_Rdx = 0;
    std::uint64_t m_Rdi = 0;
    std::uint64_t m_Rsi = 0;
    std::uint64_t m_Rbp = 0;
    std::uint64_t m_Rsp = 0;
    std::uint64_t m_Rip = 0;
};

// A fatal signal, read into plain values.
struct SPlatformFault
{
    int m_Signal = 0;
    EPlatformFault m_Kind = EPlatformFault::Other;
    // The faulting instruction (the saved instruction pointer, or the address
    // the signal names when that is 0).
    std::uintptr_t m_InstructionAddress = 0;
    // An access fault raised by the hardware names the data it touched and
    // whether it was a write; other faults have no data address.
    bool m_HasDataAccess = false;
    bool m_Write = false;
    std::uintptr_t m_DataAddress = 0;
    SPlatformRegisters m_Registers;
    // The part of the faulting thread's stack that may be read, [low, high):
    // from the stack pointer (or above a page that ran out) to the top of a
    // stack recorded by PlatformInstallFatalSignalHandler; empty otherwise.
    std::uintptr_t m_StackLow = 0;
    std::uintptr_t m_StackHigh = 0;
};

// Called once per process, inside the handler, with the first fatal signal.
using PlatformFatalSignalCallback = void (*)(const SPlatformFault& fault);

// Installs the handler with the callback on the four fatal signals, gives the
// calling thread an alternate signal stack and records the thread's stack
// (for the stack window and for telling a stack overflow). Call it on each
// thread whose faults should be reported. False when a signal could not be
// hooked; without an alternate stack a stack overflow goes unreported.
bool PlatformInstallFatalSignalHandler(PlatformFatalSignalCallback callback);

// Reads a signal's information and its ucontext (null: no registers) into a
// fault, as the handler does.
SPlatformFault PlatformReadFatalSignal(const siginfo_t& info, const void* ucontext);

// The calling thread's stack, [low, high); both 0 when it cannot be told.
struct SPlatformStackRange
{
    std::uintptr_t m_Low = 0;
    std::uintptr_t m_High = 0;
};
const SPlatformStackRange& PlatformCurrentThreadStack();

// Async-signal-safe output. A handle of -1 (a file that could not be opened)
// writes nothing.
inline constexpr int PlatformStandardErrorHandle = 2;
// Opens a file to append to; -1 when it cannot be opened.
int PlatformSignalSafeOpenAppend(const char* path);
void PlatformSignalSafeWrite(int handle, const char* bytes, std::size_t length);
void PlatformSignalSafeClose(int handle);
