// The copy of the runtime being compiled. Each library compiles the runtime with exactly one
// KRL_RUNTIME_VARIANT_<LIBRARY> definition (krl_link_runtime in runtime/CMakeLists.txt); this
// header turns it into the features by which the copies differ:
//   KRL_RUNTIME_THREAD_ACCESS     access of COSThread's duplicated thread handle
//   KRL_RUNTIME_HAS_THREAD_STOP   COSThread's cooperative stop (pairapi's connection-reset worker)
//   KRL_RUNTIME_HAS_OS_CODE       GetOsCode, IsXp64 and IsInSystemDirectory
//   KRL_RUNTIME_HAS_OS_NAME       GetOsName
//   KRL_RUNTIME_WOW64_ALWAYS_OFF  GetFileBuildVersion switches Wow64 redirection off for every
//                                 file (else only for a file in the system directory on XP x64)
#pragma once

#include "win32/types.h"

#if (defined(KRL_RUNTIME_VARIANT_PAIRAPI) + defined(KRL_RUNTIME_VARIANT_WSCPROTO) +   \
     defined(KRL_RUNTIME_VARIANT_DRVLINK) + defined(KRL_RUNTIME_VARIANT_WLANEXPORT) + \
     defined(KRL_RUNTIME_VARIANT_CLIEXPORT)) != 1
#error "the runtime is compiled with exactly one KRL_RUNTIME_VARIANT_* definition"
#endif

#if defined(KRL_RUNTIME_VARIANT_PAIRAPI)
#define KRL_RUNTIME_THREAD_ACCESS    (SYNCHRONIZE | THREAD_SUSPEND_RESUME)
#define KRL_RUNTIME_HAS_THREAD_STOP  1
#define KRL_RUNTIME_HAS_OS_CODE      1
#define KRL_RUNTIME_HAS_OS_NAME      1
#define KRL_RUNTIME_WOW64_ALWAYS_OFF 0
#elif defined(KRL_RUNTIME_VARIANT_DRVLINK) || defined(KRL_RUNTIME_VARIANT_WLANEXPORT)
#define KRL_RUNTIME_THREAD_ACCESS    SYNCHRONIZE
#define KRL_RUNTIME_HAS_THREAD_STOP  0
#define KRL_RUNTIME_HAS_OS_CODE      1
#define KRL_RUNTIME_HAS_OS_NAME      0
#define KRL_RUNTIME_WOW64_ALWAYS_OFF 0
#else  // wscproto, cliexport
#define KRL_RUNTIME_THREAD_ACCESS    SYNCHRONIZE
#define KRL_RUNTIME_HAS_THREAD_STOP  0
#define KRL_RUNTIME_HAS_OS_CODE      0
#define KRL_RUNTIME_HAS_OS_NAME      0
#define KRL_RUNTIME_WOW64_ALWAYS_OFF 1
#endif
