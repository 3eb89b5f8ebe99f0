// Marks what the simulated driver's shared library exports: its entry point, the configuration
// parser and the test hooks. Everything else in the library stays hidden.
#pragma once

#define KRL_DRIVER_API __attribute__((visibility("default")))
