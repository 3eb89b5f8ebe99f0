// The random source of the random-source tests: scripted bytes or failures, else real randomness.
#pragma once

#include "sc_bytes.h"

// The next draw of exactly this many bytes returns them.
void ScriptRandom(const ScBytes& bytes);
// Draws fail once this many more have succeeded; -1 never.
void FailRandomAfter(int draws);
