// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/KeyRecord.h"
#include "p11/Cryptoki.h"
#include "p11/ModuleSet.h"

class TPKCS11Library;
class TPKCS11Token;
class TPKCS11Session;
class TTokenObjects;

// One slot that holds an initialised token: the text shown for it ("label (serial number) —
// slot description", the parts the token leaves blank left out), its index in the module's
// slot list, the token's label, serial number, manufacturer and model and the slot's
// description, without padding, the slot's ID, and the token information as the list read it;
// then the module it comes through: its position among the modules the list reads, its name
// when the list's tokens come through more than one module (the text then ends with it), and
// its library description and manufacturer (C_GetInfo) without padding.
struct TTokenEntry {
    std::string text;
    int slotIndex = 0;
    std::string label;
    std::string serial;
    std::string slot;
    std::string manufacturer;
    std::string model;
    CK_SLOT_ID slotId = 0;
    std::optional<CK_TOKEN_INFO> tokenInfo;
    int moduleIndex = 0;
    std::string module;
    std::string libraryDescription;
    std::string libraryManufacturer;
};

// The number a window keeps for entry: its slot index, beyond the first module set apart by
// the module's position. TokenKeyModule and TokenKeySlot take it apart again.
[[nodiscard]] int TokenKey(const TTokenEntry& entry);
[[nodiscard]] int TokenKeyModule(int key);
[[nodiscard]] int TokenKeySlot(int key);

// Starts the module into lib on the first call (raises TModuleStartError when it cannot,
// lib left empty), afterwards only rereads the slots. Returns the slots that hold an
// initialised token.
std::vector<TTokenEntry> LoadTokenList(std::unique_ptr<TPKCS11Library>& lib, const std::string& moduleName);
// The same over every module of modules, which are started from moduleName on the first call
// (raises TModuleStartError when they cannot be, modules left empty); p11-kit's proxy reaches
// several. One pass over each module's slots, reading the token information of each slot
// with a token once.
std::vector<TTokenEntry> LoadTokenList(std::optional<std::vector<TStartedModule>>& modules,
                                       const std::string& moduleName);
// Positions of the entries whose label or serial number is wanted (blanks around it ignored).
[[nodiscard]] std::vector<int> FindTokens(const std::vector<TTokenEntry>& entries, const std::string& wanted);

// A token's label and serial number without padding; both empty when the token information
// cannot be read.
struct TTokenName {
    std::string label;
    std::string serial;
};
TTokenName ReadTokenName(TPKCS11Token& token);

// The token of entry as the list has just seen it, its information as the list read it:
// asks the module nothing. For a run that follows the list at once; later, the slot may
// hold another token.
std::unique_ptr<TPKCS11Token> ListedToken(TPKCS11Library& lib, const TTokenEntry& entry);

// The key pairs of the token with their certificates, read afresh into objects; a refusal of
// the module raises.
std::vector<TKeyRecord> LoadTokenKeys(TTokenObjects& objects);

// What the token tells about its user PIN.
struct TPinState {
    bool finalTry = false;  // CKF_USER_PIN_FINAL_TRY: one more wrong PIN locks it
    bool countLow = false;  // CKF_USER_PIN_COUNT_LOW: a wrong PIN was given since the last login
    bool pinPad = false;    // CKF_PROTECTED_AUTHENTICATION_PATH: the PIN is typed on the reader
    CK_ULONG maxPinLen = 0;
};
// Read fresh from the module; all clear when the token information cannot be read.
TPinState ReadPinState(TPKCS11Token& token);
