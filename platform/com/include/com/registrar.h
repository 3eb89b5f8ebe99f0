// Registration scripts in the ATL registrar's syntax, applied to the registry.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {clsid} = s 'Name Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Free'
//               }
//           }
//       }
//   }
//
// Roots: HKCR, HKCU, HKLM (or their long names). A key line is [ForceRemove|NoRemove|Delete]
// name [= type 'value'] [{ ... }], a value line `val name = type 'value'`; types s (REG_SZ),
// d (REG_DWORD, decimal or 0x hexadecimal) and b (REG_BINARY, hexadecimal digits). Names and
// values may be quoted with '...' ('' inside is one quote). %NAME% is replaced from the
// replacement table and %% is a percent sign.
//
// Registering creates the keys and sets the values; a ForceRemove key is deleted with its subtree
// first; a Delete key is deleted and nothing below it is processed. Unregistering walks the same
// tree: named values are deleted; a ForceRemove key is deleted with its subtree; a NoRemove key
// stays while its subkeys are processed; any other key is deleted after its subkeys when nothing
// else (subkeys written by others) is left below it.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "com/hresult.h"
#include "win32/types.h"

using RegistrarReplacements = std::map<std::u16string, std::u16string>;

// S_OK; DISP_E_EXCEPTION when the script does not parse (nothing is written then); a registry
// failure as HRESULT_FROM_WIN32.
HRESULT RegistrarRegister(std::u16string_view script, const RegistrarReplacements& replacements);
HRESULT RegistrarUnregister(std::u16string_view script, const RegistrarReplacements& replacements);

// The same for the server library this is linked into, with %MODULE% its path: what a server's
// DllRegisterServer and DllUnregisterServer do. E_FAIL when the path cannot be read.
HRESULT RegistrarRegisterThisModule(std::u16string_view script);
HRESULT RegistrarUnregisterThisModule(std::u16string_view script);
