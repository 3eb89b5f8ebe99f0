// The wired test of the wired-LAN rule: whether a present Ethernet adapter that is neither made by
// software nor wireless reports its media connected. Safe on any thread (WMI's threads call it).
#pragma once

bool VnIsWiredLanConnected();
