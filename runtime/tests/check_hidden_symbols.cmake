# cmake -DNM=<nm> -DLIBRARY=<shared library> -P check_hidden_symbols.cmake
# Fails when the library exports a symbol of the runtime: each library keeps its copy hidden.
execute_process(COMMAND ${NM} -D -C --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
if(NOT symbols MATCHES "ProbeOwnBuildVersion")
  message(FATAL_ERROR "${LIBRARY} does not export its probe entry point")
endif()
string(REGEX REPLACE "[^\n]* Probe[A-Za-z0-9]*\n" "" symbols "${symbols}")
set(runtime_names "COSThread|IRunnable|CTimerThread|ITimerListener|CRefObject|ReaderWriterLock|LockGuard|CEventQueue|GetFileBuildVersion|Wow64Redirection|GetOsCode|IsXp64|IsInSystemDirectory|GetOsName|runtime::")
string(REGEX MATCHALL "[^\n]*(${runtime_names})[^\n]*" exported "${symbols}")
if(exported)
  string(REPLACE ";" "\n" exported "${exported}")
  message(FATAL_ERROR "${LIBRARY} exports runtime symbols:\n${exported}")
endif()
