// The version record stamped into each library and program (cmake/VersionRecord.cmake), in place of
// a Windows version resource, and the functions that read it back from a file.
//
// The record lies in the ELF section ".krl_version", exactly one record long. The version block
// that GetFileVersionInfoW copies out is the record itself; VerQueryValueW answers its fixed file
// information for the root block u"\\".
#pragma once

#include "win32/types.h"

constexpr DWORD KRL_VERSION_RECORD_MAGIC = 0x5652524Bu;  // "KRRV" in file byte order
constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000u;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003Fu;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004u;

struct KrlVersionRecord {
    DWORD magic;  // KRL_VERSION_RECORD_MAGIC
    DWORD size;   // sizeof(KrlVersionRecord)
    VS_FIXEDFILEINFO fixed;
};
static_assert(sizeof(KrlVersionRecord) == 60);

// `ms` = (major << 16) | minor, `ls` = (build << 16) | revision; file and product versions alike.
constexpr KrlVersionRecord MakeKrlVersionRecord(DWORD ms, DWORD ls) {
    return KrlVersionRecord{
        KRL_VERSION_RECORD_MAGIC,
        sizeof(KrlVersionRecord),
        VS_FIXEDFILEINFO{VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, ms, ls, ms, ls,
                         VS_FFI_FILEFLAGSMASK, 0, VOS_NT_WINDOWS32, 0, 0, 0, 0},
    };
}

// The size of a file's version block: sizeof(KrlVersionRecord) when the file holds a valid record.
// 0 when it does not: ERROR_FILE_NOT_FOUND (or ERROR_ACCESS_DENIED) when it cannot be opened,
// ERROR_BAD_FORMAT when it is no well-formed 64-bit little-endian ELF file,
// ERROR_RESOURCE_TYPE_NOT_FOUND when it has no valid record. `handle` (may be null) receives 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR file_name, LPDWORD handle);

// Copies the version block into `data`; `size` below the block's size fails with
// ERROR_INSUFFICIENT_BUFFER; otherwise errors as GetFileVersionInfoSizeW. `handle` is ignored.
BOOL GetFileVersionInfoW(LPCWSTR file_name, DWORD handle, DWORD size, LPVOID data);

// For the root block u"\\": *buffer points at the block's VS_FIXEDFILEINFO, *length is 52. Any
// other sub-block, or a block that is no version record, answers FALSE.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, PUINT length);
