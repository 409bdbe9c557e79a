/*
 * Run calls the stored member function on the stored node through the pointer-to-member.
 */
#include "foundation/cmd/MwCmdFastCall.h"

CMwCmdFastCall::CMwCmdFastCall(CMwNod* nod, CallMethod method) : m_Method(method), m_Nod(nod) {}

CMwCmdFastCall::~CMwCmdFastCall() = default;

void CMwCmdFastCall::Run()
{
    (m_Nod->*m_Method)();
}
