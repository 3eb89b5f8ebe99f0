# Stamps the package's version record into a library or program, in place of a Windows version
# resource. The record lives in the ELF section ".krl_version" and is read back by
# GetFileVersionInfoSizeW / GetFileVersionInfoW / VerQueryValueW (platform/win32).
set(KRL_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version_record.cpp.in)

function(krl_stamp_version target)
  set(KRL_VERSION_MS "((${PROJECT_VERSION_MAJOR}u << 16) | ${PROJECT_VERSION_MINOR}u)")
  set(KRL_VERSION_LS "((${PROJECT_VERSION_PATCH}u << 16) | ${PROJECT_VERSION_TWEAK}u)")
  set(KRL_VERSION_TARGET ${target})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp)
  configure_file(${KRL_VERSION_TEMPLATE} ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE win32)
endfunction()
