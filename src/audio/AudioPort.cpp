#include "audio/AudioPort.h"

CAudioPort::CAudioPort(CSystemWindow* window) : m_Window(window) {}

CAudioPort::~CAudioPort() = default;
