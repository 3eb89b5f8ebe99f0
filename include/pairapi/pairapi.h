// The type library PAIRAPILib: its enumerations, interfaces and coclasses.
#pragma once

#include "pairapi/krl_classes.h"
#include "pairapi/krl_enums.h"
#include "pairapi/krl_interfaces.h"
