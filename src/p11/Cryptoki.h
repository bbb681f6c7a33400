// SPDX-License-Identifier: Apache-2.0
#pragma once
// Cryptoki (PKCS#11) interface 2.20: the types, structures and function list a module
// exchanges with us, and the constants this program uses. Written from the standard's
// published values.

// CK_ULONG is unsigned long on every platform, as the standard's ABI requires (4 bytes on
// Windows, 8 on 64-bit Unix).
using CK_BYTE = unsigned char;
using CK_CHAR = CK_BYTE;
using CK_UTF8CHAR = CK_BYTE;
using CK_BBOOL = CK_BYTE;
using CK_ULONG = unsigned long;
using CK_LONG = long;
using CK_FLAGS = CK_ULONG;
using CK_RV = CK_ULONG;
using CK_SLOT_ID = CK_ULONG;
using CK_SESSION_HANDLE = CK_ULONG;
using CK_OBJECT_HANDLE = CK_ULONG;
using CK_OBJECT_CLASS = CK_ULONG;
using CK_KEY_TYPE = CK_ULONG;
using CK_CERTIFICATE_TYPE = CK_ULONG;
using CK_ATTRIBUTE_TYPE = CK_ULONG;
using CK_MECHANISM_TYPE = CK_ULONG;
using CK_USER_TYPE = CK_ULONG;
using CK_STATE = CK_ULONG;
using CK_NOTIFICATION = CK_ULONG;

using CK_VOID_PTR = void*;
using CK_BYTE_PTR = CK_BYTE*;
using CK_UTF8CHAR_PTR = CK_UTF8CHAR*;
using CK_ULONG_PTR = CK_ULONG*;
using CK_SLOT_ID_PTR = CK_SLOT_ID*;
using CK_SESSION_HANDLE_PTR = CK_SESSION_HANDLE*;
using CK_OBJECT_HANDLE_PTR = CK_OBJECT_HANDLE*;
using CK_MECHANISM_TYPE_PTR = CK_MECHANISM_TYPE*;

#if defined(_WIN32)
#define CK_CALL_SPEC __cdecl
#pragma pack(push, 1)
#else
#define CK_CALL_SPEC
#endif

// Two single bytes, so this type is 2 bytes on every platform and has no padding of its own.
struct CK_VERSION {
    CK_BYTE major;
    CK_BYTE minor;
};

// A worked layout: with pack 1 on Windows, flags follows the 2-byte version and 32-byte
// manufacturerID at offset 34, and the whole structure is 72 bytes. On 64-bit Unix, natural
// alignment moves flags to offset 40 and pads the size to 88. The text fields are fixed-length
// byte arrays with no room kept for a terminator, so a reader bounds them by their array size.
struct CK_INFO {
    CK_VERSION cryptokiVersion;
    CK_UTF8CHAR manufacturerID[32];
    CK_FLAGS flags;
    CK_UTF8CHAR libraryDescription[32];
    CK_VERSION libraryVersion;
};

// The flags word is tested bit by bit, for example against CKF_TOKEN_PRESENT below.
struct CK_SLOT_INFO {
    CK_UTF8CHAR slotDescription[64];
    CK_UTF8CHAR manufacturerID[32];
    CK_FLAGS flags;
    CK_VERSION hardwareVersion;
    CK_VERSION firmwareVersion;
};

// Any of the CK_ULONG counts may hold CK_UNAVAILABLE_INFORMATION rather than a real number, so a
// reader compares against that constant before printing or doing arithmetic. The flags word
// carries the CKF_LOGIN_REQUIRED, CKF_TOKEN_INITIALIZED and PIN-counter bits defined below.
struct CK_TOKEN_INFO {
    CK_UTF8CHAR label[32];
    CK_UTF8CHAR manufacturerID[32];
    CK_UTF8CHAR model[16];
    CK_CHAR serialNumber[16];
    CK_FLAGS flags;
    CK_ULONG ulMaxSessionCount;
    CK_ULONG ulSessionCount;
    CK_ULONG ulMaxRwSessionCount;
    CK_ULONG ulRwSessionCount;
    CK_ULONG ulMaxPinLen;
    CK_ULONG ulMinPinLen;
    CK_ULONG ulTotalPublicMemory;
    CK_ULONG ulFreePublicMemory;
    CK_ULONG ulTotalPrivateMemory;
    CK_ULONG ulFreePrivateMemory;
    CK_VERSION hardwareVersion;
    CK_VERSION firmwareVersion;
    CK_CHAR utcTime[16];
};

// state holds one of the CKS_ values defined below.
struct CK_SESSION_INFO {
    CK_SLOT_ID slotID;
    CK_STATE state;
    CK_FLAGS flags;
    CK_ULONG ulDeviceError;
};

// One entry of an attribute template. type is a CKA_ value, and pValue points to ulValueLen bytes
// for that attribute's value.
struct CK_ATTRIBUTE {
    CK_ATTRIBUTE_TYPE type;
    CK_VOID_PTR pValue;
    CK_ULONG ulValueLen;
};

// The mechanism code, plus an optional parameter block of ulParameterLen bytes.
struct CK_MECHANISM {
    CK_MECHANISM_TYPE mechanism;
    CK_VOID_PTR pParameter;
    CK_ULONG ulParameterLen;
};

// The key size range a mechanism accepts, with its capability flags.
struct CK_MECHANISM_INFO {
    CK_ULONG ulMinKeySize;
    CK_ULONG ulMaxKeySize;
    CK_FLAGS flags;
};

using CK_INFO_PTR = CK_INFO*;
using CK_SLOT_INFO_PTR = CK_SLOT_INFO*;
using CK_TOKEN_INFO_PTR = CK_TOKEN_INFO*;
using CK_SESSION_INFO_PTR = CK_SESSION_INFO*;
using CK_ATTRIBUTE_PTR = CK_ATTRIBUTE*;
using CK_MECHANISM_PTR = CK_MECHANISM*;
using CK_MECHANISM_INFO_PTR = CK_MECHANISM_INFO*;

// Declared ahead because CK_C_GetFunctionList takes a pointer to a pointer to it. Its full
// definition must wait until every CK_C_ function type below exists.
struct CK_FUNCTION_LIST;
using CK_FUNCTION_LIST_PTR = CK_FUNCTION_LIST*;
using CK_FUNCTION_LIST_PTR_PTR = CK_FUNCTION_LIST_PTR*;

extern "C" {
// The callback type that CK_C_OpenSession accepts for session notifications.
typedef CK_RV(CK_CALL_SPEC* CK_NOTIFY)(CK_SESSION_HANDLE, CK_NOTIFICATION, CK_VOID_PTR);

// Each type here is named CK_ followed by the exact entry name. CK_FUNCTION_LIST builds its
// members by pasting CK_ onto the names in CRYPTOKI_FUNCTIONS, so renaming one type breaks that
// structure. extern "C" gives the function types C language linkage, matching a module written in
// C.
typedef CK_RV(CK_CALL_SPEC* CK_C_Initialize)(CK_VOID_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_Finalize)(CK_VOID_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetInfo)(CK_INFO_PTR);
// The module writes a pointer to its own function table into the argument. That table belongs to
// the module and stays valid only while the module is loaded.
typedef CK_RV(CK_CALL_SPEC* CK_C_GetFunctionList)(CK_FUNCTION_LIST_PTR_PTR);
// The slot count is passed by pointer and written back, so the same call both takes the buffer's
// capacity and reports how many slots there are.
typedef CK_RV(CK_CALL_SPEC* CK_C_GetSlotList)(CK_BBOOL, CK_SLOT_ID_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetSlotInfo)(CK_SLOT_ID, CK_SLOT_INFO_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetTokenInfo)(CK_SLOT_ID, CK_TOKEN_INFO_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetMechanismList)(CK_SLOT_ID, CK_MECHANISM_TYPE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetMechanismInfo)(CK_SLOT_ID, CK_MECHANISM_TYPE, CK_MECHANISM_INFO_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_InitToken)(CK_SLOT_ID, CK_UTF8CHAR_PTR, CK_ULONG, CK_UTF8CHAR_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_InitPIN)(CK_SESSION_HANDLE, CK_UTF8CHAR_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_SetPIN)(CK_SESSION_HANDLE, CK_UTF8CHAR_PTR, CK_ULONG, CK_UTF8CHAR_PTR, CK_ULONG);
// The flags argument combines the CKF_ session bits below, for example CKF_SERIAL_SESSION |
// CKF_RW_SESSION for a read-write session.
typedef CK_RV(CK_CALL_SPEC* CK_C_OpenSession)(CK_SLOT_ID, CK_FLAGS, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_CloseSession)(CK_SESSION_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_CloseAllSessions)(CK_SLOT_ID);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetSessionInfo)(CK_SESSION_HANDLE, CK_SESSION_INFO_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetOperationState)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_SetOperationState)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_OBJECT_HANDLE,
                                                    CK_OBJECT_HANDLE);
// The PIN is passed as a byte pointer with an explicit length. The module reads exactly that many
// bytes, and no terminating zero is needed.
typedef CK_RV(CK_CALL_SPEC* CK_C_Login)(CK_SESSION_HANDLE, CK_USER_TYPE, CK_UTF8CHAR_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_Logout)(CK_SESSION_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_CreateObject)(CK_SESSION_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG, CK_OBJECT_HANDLE_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_CopyObject)(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG,
                                             CK_OBJECT_HANDLE_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DestroyObject)(CK_SESSION_HANDLE, CK_OBJECT_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetObjectSize)(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetAttributeValue)(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_SetAttributeValue)(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_FindObjectsInit)(CK_SESSION_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG);
// A search runs in a fixed order on one session: FindObjectsInit, then FindObjects as many times
// as needed, then FindObjectsFinal. Handles come back in batches of at most the given count.
typedef CK_RV(CK_CALL_SPEC* CK_C_FindObjects)(CK_SESSION_HANDLE, CK_OBJECT_HANDLE_PTR, CK_ULONG, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_FindObjectsFinal)(CK_SESSION_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_EncryptInit)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_Encrypt)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_EncryptUpdate)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_EncryptFinal)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DecryptInit)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_Decrypt)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DecryptUpdate)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DecryptFinal)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DigestInit)(CK_SESSION_HANDLE, CK_MECHANISM_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_Digest)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DigestUpdate)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_DigestKey)(CK_SESSION_HANDLE, CK_OBJECT_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_DigestFinal)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_SignInit)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_Sign)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_SignUpdate)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_SignFinal)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_SignRecoverInit)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_SignRecover)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_VerifyInit)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_Verify)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_VerifyUpdate)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_VerifyFinal)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_VerifyRecoverInit)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_VerifyRecover)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DigestEncryptUpdate)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR,
                                                      CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DecryptDigestUpdate)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR,
                                                      CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_SignEncryptUpdate)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR,
                                                    CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DecryptVerifyUpdate)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR,
                                                      CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_GenerateKey)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_ATTRIBUTE_PTR, CK_ULONG,
                                              CK_OBJECT_HANDLE_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_GenerateKeyPair)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_ATTRIBUTE_PTR, CK_ULONG,
                                                  CK_ATTRIBUTE_PTR, CK_ULONG, CK_OBJECT_HANDLE_PTR,
                                                  CK_OBJECT_HANDLE_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_WrapKey)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE, CK_OBJECT_HANDLE,
                                          CK_BYTE_PTR, CK_ULONG_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_UnwrapKey)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE, CK_BYTE_PTR,
                                            CK_ULONG, CK_ATTRIBUTE_PTR, CK_ULONG, CK_OBJECT_HANDLE_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_DeriveKey)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE, CK_ATTRIBUTE_PTR,
                                            CK_ULONG, CK_OBJECT_HANDLE_PTR);
typedef CK_RV(CK_CALL_SPEC* CK_C_SeedRandom)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_GenerateRandom)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG);
typedef CK_RV(CK_CALL_SPEC* CK_C_GetFunctionStatus)(CK_SESSION_HANDLE);
typedef CK_RV(CK_CALL_SPEC* CK_C_CancelFunction)(CK_SESSION_HANDLE);
// Its flags argument takes CKF_DONT_BLOCK.
typedef CK_RV(CK_CALL_SPEC* CK_C_WaitForSlotEvent)(CK_FLAGS, CK_SLOT_ID_PTR, CK_VOID_PTR);
}

// Every entry of the function list, in the standard's order.
// clang-format off
#define CRYPTOKI_FUNCTIONS(X) \
    X(C_Initialize) \
    X(C_Finalize) \
    X(C_GetInfo) \
    X(C_GetFunctionList) \
    X(C_GetSlotList) \
    X(C_GetSlotInfo) \
    X(C_GetTokenInfo) \
    X(C_GetMechanismList) \
    X(C_GetMechanismInfo) \
    X(C_InitToken) \
    X(C_InitPIN) \
    X(C_SetPIN) \
    X(C_OpenSession) \
    X(C_CloseSession) \
    X(C_CloseAllSessions) \
    X(C_GetSessionInfo) \
    X(C_GetOperationState) \
    X(C_SetOperationState) \
    X(C_Login) \
    X(C_Logout) \
    X(C_CreateObject) \
    X(C_CopyObject) \
    X(C_DestroyObject) \
    X(C_GetObjectSize) \
    X(C_GetAttributeValue) \
    X(C_SetAttributeValue) \
    X(C_FindObjectsInit) \
    X(C_FindObjects) \
    X(C_FindObjectsFinal) \
    X(C_EncryptInit) \
    X(C_Encrypt) \
    X(C_EncryptUpdate) \
    X(C_EncryptFinal) \
    X(C_DecryptInit) \
    X(C_Decrypt) \
    X(C_DecryptUpdate) \
    X(C_DecryptFinal) \
    X(C_DigestInit) \
    X(C_Digest) \
    X(C_DigestUpdate) \
    X(C_DigestKey) \
    X(C_DigestFinal) \
    X(C_SignInit) \
    X(C_Sign) \
    X(C_SignUpdate) \
    X(C_SignFinal) \
    X(C_SignRecoverInit) \
    X(C_SignRecover) \
    X(C_VerifyInit) \
    X(C_Verify) \
    X(C_VerifyUpdate) \
    X(C_VerifyFinal) \
    X(C_VerifyRecoverInit) \
    X(C_VerifyRecover) \
    X(C_DigestEncryptUpdate) \
    X(C_DecryptDigestUpdate) \
    X(C_SignEncryptUpdate) \
    X(C_DecryptVerifyUpdate) \
    X(C_GenerateKey) \
    X(C_GenerateKeyPair) \
    X(C_WrapKey) \
    X(C_UnwrapKey) \
    X(C_DeriveKey) \
    X(C_SeedRandom) \
    X(C_GenerateRandom) \
    X(C_GetFunctionStatus) \
    X(C_CancelFunction) \
    X(C_WaitForSlotEvent)
// clang-format on

struct CK_FUNCTION_LIST {
    // The module fills a table of exactly this layout, so the version must come first and the
    // pointers must follow in the CRYPTOKI_FUNCTIONS order. Moving, adding or dropping an X entry
    // shifts every later pointer, and the program would then call the wrong function.
    CK_VERSION version;
// For example, CRYPTOKI_ENTRY(C_Login) expands to "CK_C_Login C_Login;", a member named as the
// entry, whose type is the matching typedef above.
#define CRYPTOKI_ENTRY(name) CK_##name name;
    // This expands to 68 pointer members. With 8-byte pointers on Unix the version is padded to 8,
    // so C_Login, the 19th entry, sits at offset 8 + 18 × 8 = 152 and the table is 552 bytes.
    // Under pack 1 on 64-bit Windows the pointers start at offset 2 and the table is 546 bytes.
    CRYPTOKI_FUNCTIONS(CRYPTOKI_ENTRY)
#undef CRYPTOKI_ENTRY
};

#if defined(_WIN32)
#pragma pack(pop)
#endif

// These are single bytes for CK_BBOOL fields and arguments, not C++ bool.
constexpr CK_BBOOL CK_FALSE = 0, CK_TRUE = 1;
// All bits of unsigned long are set. That makes it 0xFFFFFFFF where CK_ULONG is 4 bytes and
// sixteen F digits where it is 8, so code compares against this constant and never against a
// written-out number.
constexpr CK_ULONG CK_UNAVAILABLE_INFORMATION = ~0UL;
// Zero never names an object, so it can mark a handle that was not found or not yet set.
constexpr CK_OBJECT_HANDLE CK_INVALID_HANDLE = 0;

// CKF_TOKEN_PRESENT and CKF_DONT_BLOCK share the value 0x1. The same holds for CKF_SERIAL_SESSION
// and CKF_LOGIN_REQUIRED at 0x4. A bit's meaning depends on which flags word it is tested in: slot
// info, token info, or the argument of a call.
constexpr CK_FLAGS CKF_TOKEN_PRESENT = 0x1;
constexpr CK_FLAGS CKF_DONT_BLOCK = 0x1;  // C_WaitForSlotEvent
constexpr CK_FLAGS CKF_RW_SESSION = 0x2, CKF_SERIAL_SESSION = 0x4;
constexpr CK_FLAGS CKF_LOGIN_REQUIRED = 0x4, CKF_PROTECTED_AUTHENTICATION_PATH = 0x100, CKF_TOKEN_INITIALIZED = 0x400;
// These are separate bits of the token flags, so a low PIN counter and a final try can each be
// tested on their own.
constexpr CK_FLAGS CKF_USER_PIN_COUNT_LOW = 0x10000;
constexpr CK_FLAGS CKF_USER_PIN_FINAL_TRY = 0x20000;

// These go in the user-type argument of CK_C_Login.
constexpr CK_USER_TYPE CKU_SO = 0, CKU_USER = 1;

// With these values, states 0 and 1 are read-only sessions and states 2 to 4 are read-write. For
// example, state 3 is a read-write session with the user logged in.
constexpr CK_STATE CKS_RO_PUBLIC_SESSION = 0, CKS_RO_USER_FUNCTIONS = 1, CKS_RW_PUBLIC_SESSION = 2,
                   CKS_RW_USER_FUNCTIONS = 3, CKS_RW_SO_FUNCTIONS = 4;

// These are stored as the CKA_CLASS attribute. That value is a CK_ULONG, so its template entry
// points to a CK_OBJECT_CLASS with ulValueLen of sizeof(CK_ULONG): 4 bytes on Windows and 8 on
// 64-bit Unix.
constexpr CK_OBJECT_CLASS CKO_DATA = 0, CKO_CERTIFICATE = 1, CKO_PUBLIC_KEY = 2, CKO_PRIVATE_KEY = 3;
// The values stored in an object's CKA_KEY_TYPE attribute.
constexpr CK_KEY_TYPE CKK_RSA = 0, CKK_DSA = 1, CKK_EC = 3;
// The value stored in CKA_CERTIFICATE_TYPE for an X.509 certificate.
constexpr CK_CERTIFICATE_TYPE CKC_X_509 = 0;

// The attribute codes that go in CK_ATTRIBUTE.type.
constexpr CK_ATTRIBUTE_TYPE CKA_CLASS = 0x0, CKA_TOKEN = 0x1, CKA_PRIVATE = 0x2, CKA_LABEL = 0x3, CKA_VALUE = 0x11,
                            CKA_CERTIFICATE_TYPE = 0x80, CKA_ISSUER = 0x81, CKA_SERIAL_NUMBER = 0x82,
                            CKA_KEY_TYPE = 0x100, CKA_SUBJECT = 0x101, CKA_ID = 0x102, CKA_MODULUS = 0x120,
                            CKA_MODULUS_BITS = 0x121, CKA_EC_PARAMS = 0x180, CKA_EC_POINT = 0x181;

// Every return value that interface 2.20 defines (amendments included), with its name.
// clang-format off
#define CRYPTOKI_RETURN_VALUES(X) \
    X(CKR_OK, 0x000) \
    X(CKR_CANCEL, 0x001) \
    X(CKR_HOST_MEMORY, 0x002) \
    X(CKR_SLOT_ID_INVALID, 0x003) \
    X(CKR_GENERAL_ERROR, 0x005) \
    X(CKR_FUNCTION_FAILED, 0x006) \
    X(CKR_ARGUMENTS_BAD, 0x007) \
    X(CKR_NO_EVENT, 0x008) \
    X(CKR_NEED_TO_CREATE_THREADS, 0x009) \
    X(CKR_CANT_LOCK, 0x00A) \
    X(CKR_ATTRIBUTE_READ_ONLY, 0x010) \
    X(CKR_ATTRIBUTE_SENSITIVE, 0x011) \
    X(CKR_ATTRIBUTE_TYPE_INVALID, 0x012) \
    X(CKR_ATTRIBUTE_VALUE_INVALID, 0x013) \
    X(CKR_DATA_INVALID, 0x020) \
    X(CKR_DATA_LEN_RANGE, 0x021) \
    X(CKR_DEVICE_ERROR, 0x030) \
    X(CKR_DEVICE_MEMORY, 0x031) \
    X(CKR_DEVICE_REMOVED, 0x032) \
    X(CKR_ENCRYPTED_DATA_INVALID, 0x040) \
    X(CKR_ENCRYPTED_DATA_LEN_RANGE, 0x041) \
    X(CKR_FUNCTION_CANCELED, 0x050) \
    X(CKR_FUNCTION_NOT_PARALLEL, 0x051) \
    X(CKR_FUNCTION_NOT_SUPPORTED, 0x054) \
    X(CKR_KEY_HANDLE_INVALID, 0x060) \
    X(CKR_KEY_SIZE_RANGE, 0x062) \
    X(CKR_KEY_TYPE_INCONSISTENT, 0x063) \
    X(CKR_KEY_NOT_NEEDED, 0x064) \
    X(CKR_KEY_CHANGED, 0x065) \
    X(CKR_KEY_NEEDED, 0x066) \
    X(CKR_KEY_INDIGESTIBLE, 0x067) \
    X(CKR_KEY_FUNCTION_NOT_PERMITTED, 0x068) \
    X(CKR_KEY_NOT_WRAPPABLE, 0x069) \
    X(CKR_KEY_UNEXTRACTABLE, 0x06A) \
    X(CKR_MECHANISM_INVALID, 0x070) \
    X(CKR_MECHANISM_PARAM_INVALID, 0x071) \
    X(CKR_OBJECT_HANDLE_INVALID, 0x082) \
    X(CKR_OPERATION_ACTIVE, 0x090) \
    X(CKR_OPERATION_NOT_INITIALIZED, 0x091) \
    X(CKR_PIN_INCORRECT, 0x0A0) \
    X(CKR_PIN_INVALID, 0x0A1) \
    X(CKR_PIN_LEN_RANGE, 0x0A2) \
    X(CKR_PIN_EXPIRED, 0x0A3) \
    X(CKR_PIN_LOCKED, 0x0A4) \
    X(CKR_SESSION_CLOSED, 0x0B0) \
    X(CKR_SESSION_COUNT, 0x0B1) \
    X(CKR_SESSION_HANDLE_INVALID, 0x0B3) \
    X(CKR_SESSION_PARALLEL_NOT_SUPPORTED, 0x0B4) \
    X(CKR_SESSION_READ_ONLY, 0x0B5) \
    X(CKR_SESSION_EXISTS, 0x0B6) \
    X(CKR_SESSION_READ_ONLY_EXISTS, 0x0B7) \
    X(CKR_SESSION_READ_WRITE_SO_EXISTS, 0x0B8) \
    X(CKR_SIGNATURE_INVALID, 0x0C0) \
    X(CKR_SIGNATURE_LEN_RANGE, 0x0C1) \
    X(CKR_TEMPLATE_INCOMPLETE, 0x0D0) \
    X(CKR_TEMPLATE_INCONSISTENT, 0x0D1) \
    X(CKR_TOKEN_NOT_PRESENT, 0x0E0) \
    X(CKR_TOKEN_NOT_RECOGNIZED, 0x0E1) \
    X(CKR_TOKEN_WRITE_PROTECTED, 0x0E2) \
    X(CKR_UNWRAPPING_KEY_HANDLE_INVALID, 0x0F0) \
    X(CKR_UNWRAPPING_KEY_SIZE_RANGE, 0x0F1) \
    X(CKR_UNWRAPPING_KEY_TYPE_INCONSISTENT, 0x0F2) \
    X(CKR_USER_ALREADY_LOGGED_IN, 0x100) \
    X(CKR_USER_NOT_LOGGED_IN, 0x101) \
    X(CKR_USER_PIN_NOT_INITIALIZED, 0x102) \
    X(CKR_USER_TYPE_INVALID, 0x103) \
    X(CKR_USER_ANOTHER_ALREADY_LOGGED_IN, 0x104) \
    X(CKR_USER_TOO_MANY_TYPES, 0x105) \
    X(CKR_WRAPPED_KEY_INVALID, 0x110) \
    X(CKR_WRAPPED_KEY_LEN_RANGE, 0x112) \
    X(CKR_WRAPPING_KEY_HANDLE_INVALID, 0x113) \
    X(CKR_WRAPPING_KEY_SIZE_RANGE, 0x114) \
    X(CKR_WRAPPING_KEY_TYPE_INCONSISTENT, 0x115) \
    X(CKR_RANDOM_SEED_NOT_SUPPORTED, 0x120) \
    X(CKR_RANDOM_NO_RNG, 0x121) \
    X(CKR_DOMAIN_PARAMS_INVALID, 0x130) \
    X(CKR_BUFFER_TOO_SMALL, 0x150) \
    X(CKR_SAVED_STATE_INVALID, 0x160) \
    X(CKR_INFORMATION_SENSITIVE, 0x170) \
    X(CKR_STATE_UNSAVEABLE, 0x180) \
    X(CKR_CRYPTOKI_NOT_INITIALIZED, 0x190) \
    X(CKR_CRYPTOKI_ALREADY_INITIALIZED, 0x191) \
    X(CKR_MUTEX_BAD, 0x1A0) \
    X(CKR_MUTEX_NOT_LOCKED, 0x1A1) \
    X(CKR_NEW_PIN_MODE, 0x1B0) \
    X(CKR_NEXT_OTP, 0x1B1) \
    X(CKR_FUNCTION_REJECTED, 0x200) \
    X(CKR_VENDOR_DEFINED, 0x80000000)
// clang-format on

#define CRYPTOKI_RETURN_VALUE(name, value) constexpr CK_RV name = value;
// Each X(name, value) pair becomes one constexpr CK_RV. The same list can be expanded again with
// another X, for example to turn a returned code back into its name. The last entry marks where
// module-specific codes begin.
CRYPTOKI_RETURN_VALUES(CRYPTOKI_RETURN_VALUE)
#undef CRYPTOKI_RETURN_VALUE
