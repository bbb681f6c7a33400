# SPDX-License-Identifier: Apache-2.0
# Read by cpack for each generator: the Windows packages are told apart by their names.
# Each names its build (win64 or win32) as well.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_TOKENCERT_BUILD}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_TOKENCERT_BUILD}")
endif()
