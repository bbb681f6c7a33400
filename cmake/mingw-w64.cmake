# SPDX-License-Identifier: Apache-2.0
# The 64-bit Windows build (x86-64), for 64-bit token modules.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
