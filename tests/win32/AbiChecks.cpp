// SPDX-License-Identifier: Apache-2.0
// The Cryptoki declarations as a Windows module sees them: structures packed to 1 byte and a
// 32-bit CK_ULONG, in the 64-bit and the 32-bit build. The sizes and offsets are the standard's.
#include <cstddef>

#include "p11/Cryptoki.h"

constexpr std::size_t Pointer = sizeof(void*);

static_assert(sizeof(CK_ULONG) == 4);
static_assert(sizeof(CK_VERSION) == 2);
static_assert(sizeof(CK_INFO) == 2 + 32 + 4 + 32 + 2);
static_assert(sizeof(CK_SLOT_INFO) == 64 + 32 + 4 + 2 + 2);
static_assert(sizeof(CK_TOKEN_INFO) == 32 + 32 + 16 + 16 + 11 * 4 + 2 + 2 + 16);
static_assert(offsetof(CK_TOKEN_INFO, ulMaxPinLen) == 96 + 5 * 4);
static_assert(sizeof(CK_SESSION_INFO) == 16);
static_assert(sizeof(CK_ATTRIBUTE) == 4 + Pointer + 4);
static_assert(offsetof(CK_ATTRIBUTE, pValue) == 4 && offsetof(CK_ATTRIBUTE, ulValueLen) == 4 + Pointer);
static_assert(sizeof(CK_MECHANISM) == 4 + Pointer + 4);
// 68 entries after the version, unaligned.
static_assert(sizeof(CK_FUNCTION_LIST) == 2 + 68 * Pointer);
static_assert(offsetof(CK_FUNCTION_LIST, C_Initialize) == 2);
static_assert(offsetof(CK_FUNCTION_LIST, C_GetFunctionList) == 2 + 3 * Pointer);
static_assert(offsetof(CK_FUNCTION_LIST, C_OpenSession) == 2 + 12 * Pointer);
static_assert(offsetof(CK_FUNCTION_LIST, C_Login) == 2 + 18 * Pointer);
static_assert(offsetof(CK_FUNCTION_LIST, C_FindObjectsInit) == 2 + 26 * Pointer);
static_assert(offsetof(CK_FUNCTION_LIST, C_WaitForSlotEvent) == 2 + 67 * Pointer);
