// The names of the engine's client events, for printing.
#pragma once

#include "pairapi/krl_enums.h"

const char* EngineEventName(KrlEngineEvents event);
