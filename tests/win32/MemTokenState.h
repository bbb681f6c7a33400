// SPDX-License-Identifier: Apache-2.0
#pragma once
// The in-memory token behind the test module: slots, objects and login state, loaded from a
// small text fixture.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "p11/Cryptoki.h"

using TValue = std::vector<std::uint8_t>;

struct TMemObject {
    CK_OBJECT_HANDLE handle = 0;
    std::map<CK_ATTRIBUTE_TYPE, TValue> attrs;

    bool IsPrivate() const;
    CK_ULONG Number(CK_ATTRIBUTE_TYPE type) const;
};

struct TMemSlot {
    std::string description;
    bool tokenPresent = false;
    std::string pin = "1234";
    int triesLeft = 3;
    int maxTries = 3;
    CK_ULONG maxPinLen = 32;
    bool loggedIn = false;
    std::vector<TMemObject> objects;  // in creation order
};

struct TMemSession {
    CK_SLOT_ID slot = 0;
    bool rw = false;
    bool finding = false;
    std::vector<CK_OBJECT_HANDLE> found;
    std::size_t next = 0;
};

struct TMemToken {
    bool initialised = false;
    std::vector<TMemSlot> slots;
    std::map<CK_SESSION_HANDLE, TMemSession> sessions;
    CK_ULONG lastHandle = 0;
    unsigned long callDelayMs = 0;  // each call on a session waits so long first, as on a card
};

// The fixture's lines, '#' starting a comment:
//   delay <milliseconds>         each call on a session waits so long first (before any slot)
//   slot <0|1 token present> <description>
//   pin <pin> <tries>            maxpin <n>
//   pub <label> <id-hex> <modulus-hex> <bits>
//   priv <id-hex>
//   ecpub <label> <id-hex> <CKA_EC_POINT hex>    (a P-256 key)
//   ecpriv <id-hex>
//   cert <id-hex> <file holding the DER, relative to the fixture>
// An id of "-" is an empty CKA_ID. Returns false when the file cannot be read.
bool LoadFixture(const std::wstring& path, TMemToken& token);

TValue NumberValue(CK_ULONG n);
