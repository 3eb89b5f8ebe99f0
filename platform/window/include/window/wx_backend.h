// The real-window back end on wxWidgets 3.2 (GTK 3 on X11), in libwindow_wx.so.
//
// The layer keeps its records and its own modal loops; the back end mirrors each top-level
// window as a frame and each control as a native control, turns the user's clicks, typing and
// keys into the layer's input calls, shows message boxes, file dialogs and popup menus natively
// (command ids are translated, so ids above 0x7FFF work), and puts notification-area icons into
// the X tray host, announcing "TaskbarCreated" whenever a tray host appears.
#pragma once

// Starts the toolkit and installs the back end, before the process's first window. False when
// there is no display or a window exists already. wx asserts are printed, not shown.
bool KrlUseWxBackend(int& argc, char** argv);
