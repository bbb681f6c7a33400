# SPDX-License-Identifier: Apache-2.0
# Run by cpack once the Windows programs are in its staging folder, stripped, before it packs
# them: signs them when scripts/package was given a code-signing certificate.
file(GLOB_RECURSE programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.com)
if(programs)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/sign-windows-files ${programs} COMMAND_ERROR_IS_FATAL ANY)
endif()
