// Whether the configured system is Windows Vista or later (OS code 9 or more): it chooses the
// driver's device name and the adapter's routing masks and connection-reset method.
#pragma once

bool IsVistaOrLater();
