/*
 * The method starts null, so a new command's Run does nothing until SetMethod is called.
 */
#include "foundation/cmd/MwCmdMethodCall.h"

CMwCmdMethodCall::CMwCmdMethodCall() : m_Method(nullptr) {}

CMwCmdMethodCall::~CMwCmdMethodCall() = default;

void CMwCmdMethodCall::Run()
{
    if (m_Method)
        (this->*m_Method)();
}
