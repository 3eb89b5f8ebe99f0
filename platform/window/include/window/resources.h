// Resources of a module: string tables, dialog templates, menus, icons and bitmaps, compiled from
// the module's resource script (krl_add_resources in cmake/KrlResources.cmake) into records that
// register themselves with the layer when the module loads. A module is named by any address
// inside it (HMODULE, HINSTANCE), as KrlThisModule() gives; libraries are loaded by their Windows
// names (LoadLibraryW finds "langpack.dll" as liblangpack.so).
#pragma once

#include <cstddef>

#include "win32/errors.h"
#include "window/types.h"

// Resource types, as FindResourceW takes them.
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON   MAKEINTRESOURCEW(3)
#define RT_MENU   MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;

// The records the resource compiler writes. Positions and sizes of dialogs are dialog units.
struct KrlResourceControl {
    int id;
    const char16_t* kind;  // "button", "defbutton", "checkbox", "radio", "group", "static", "edit",
                           // "listbox", "combobox", "listview", "progress", "slider", "tab"
    const char16_t* text;
    DWORD style;
    short x, y, cx, cy;
};
struct KrlResourceDialog {
    int id;
    const char16_t* caption;
    DWORD style;
    short x, y, cx, cy;
    const KrlResourceControl* controls;
    size_t control_count;
};
// A menu is a flat list in order; `depth` is the popup nesting (1 = the menu's own items), a
// popup item is followed by its items one level deeper.
struct KrlResourceMenuItem {
    int depth;
    UINT flags;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_DEFAULT
    UINT id;
    const char16_t* text;
};
struct KrlResourceMenu {
    int id;
    const KrlResourceMenuItem* items;
    size_t count;
};
struct KrlResourceString {
    UINT id;
    const char16_t* text;
};
// Pixels row by row, 0x00BBGGRR; 0xFF000000 marks a transparent pixel.
struct KrlResourceImage {
    int id;
    UINT type;  // IMAGE_ICON or IMAGE_BITMAP
    int width, height;
    const COLORREF* pixels;
};
constexpr COLORREF KRL_TRANSPARENT_PIXEL = 0xFF000000u;

struct KrlModuleResources {
    const KrlResourceString* strings;
    size_t string_count;
    const KrlResourceDialog* dialogs;
    size_t dialog_count;
    const KrlResourceMenu* menus;
    size_t menu_count;
    const KrlResourceImage* images;
    size_t image_count;
};

// Called by the compiled resources of a module as it loads: `anchor` is an address inside it.
void KrlRegisterModuleResources(const void* anchor, const KrlModuleResources* resources);
void KrlUnregisterModuleResources(const void* anchor);

// Loads "NAME.dll" (any case, with or without a folder in Windows or Linux form) as the shared
// library "libNAME.so" (NAME lower-cased): from the folder given, else the program's folder, else
// the loader's search path. "shell32.dll" is built in (DllGetVersion answers 6.0); every other
// system library is absent (ERROR_MOD_NOT_FOUND). The module handle is the library's base address.
HMODULE LoadLibraryW(LPCWSTR file_name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// The program's module for null, else the module of a loaded library named as LoadLibraryW names.
HMODULE GetModuleHandleW(LPCWSTR name);

// Resource look-ups; `module` null means the program.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// Copies string `id` (cut to size - 1 units and terminated); 0 with ERROR_RESOURCE_NAME_NOT_FOUND
// when missing. With size 0, *buffer receives a read-only pointer to the text and the length is
// answered.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
// IMAGE_ICON gives an HICON, IMAGE_BITMAP an HBITMAP, scaled to cx x cy when they are nonzero.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
BOOL DestroyIcon(HICON icon);
BOOL DeleteObject(void* object);

// The record behind a dialog resource (null when missing).
const KrlResourceDialog* KrlFindDialogResource(HMODULE module, int id);
