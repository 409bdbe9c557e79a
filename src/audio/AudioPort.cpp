#include "audio/AudioPort.h"

MW_REGISTER_ABSTRACT(CAudioPort, CMwNod)

CAudioPort::CAudioPort(CSystemWindow* window) : m_Window(window) {}

CAudioPort::~CAudioPort() = default;
