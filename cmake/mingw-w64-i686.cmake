# SPDX-License-Identifier: Apache-2.0
# The 32-bit Windows build (i686), for token modules that exist only as 32-bit DLLs.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
