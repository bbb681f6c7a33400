// SPDX-License-Identifier: Apache-2.0
#include "MemTokenState.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {
// CKA_EC_PARAMS of a P-256 key: the curve's object identifier.
const char* const P256 = "06082A8648CE3D030107";

// Turns each pair of hex digits into one byte, so "0A1B" gives {0x0A, 0x1B}. A lone trailing digit
// is skipped, "-" gives an empty value, and a non-hex pair throws from std::stoul.
TValue FromHex(const std::string& hex)
{
    TValue value;
    if (hex == "-")
        return value;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        value.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return value;
}

// Returns the file's bytes as they are. A file that cannot be opened yields an empty value rather
// than an error.
TValue ReadAll(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return TValue(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps the trailing separator, so "C:\fx\token.txt" gives "C:\fx\". A bare file name gives an
// empty string, which leaves a joined name relative to the current directory.
std::wstring FolderOf(const std::wstring& path)
{
    const auto cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());  // fixture file names are ASCII
}

// Every loaded object is marked as a token object. Handles come from the token-wide counter,
// pre-incremented, so the first object gets 1 and no two objects in any slot share a handle.
void AddObject(TMemToken& token, TMemSlot& slot, std::map<CK_ATTRIBUTE_TYPE, TValue> attrs)
{
    attrs[CKA_TOKEN] = {CK_TRUE};
    slot.objects.push_back(TMemObject{++token.lastHandle, std::move(attrs)});
}
}  // namespace

// A missing or empty CKA_PRIVATE counts as public. Otherwise only the first byte is looked at.
bool TMemObject::IsPrivate() const
{
    const auto it = attrs.find(CKA_PRIVATE);
    return it != attrs.end() && !it->second.empty() && it->second[0] != 0;
}

// Reads a CK_ULONG stored in native byte order, the form NumberValue writes. A missing attribute,
// or one of any other length, reads as 0.
CK_ULONG TMemObject::Number(CK_ATTRIBUTE_TYPE type) const
{
    const auto it = attrs.find(type);
    CK_ULONG n = 0;
    if (it != attrs.end() && it->second.size() == sizeof n)
        std::memcpy(&n, it->second.data(), sizeof n);
    return n;
}

// Stores the number's own bytes, so Number gives back the same value, e.g. CKA_MODULUS_BITS 2048.
TValue NumberValue(CK_ULONG n)
{
    TValue value(sizeof n);
    std::memcpy(value.data(), &n, sizeof n);
    return value;
}

bool LoadFixture(const std::wstring& path, TMemToken& token)
{
    std::ifstream in(path.c_str());
    if (!in)
        return false;
    // Slots, sessions and the delay are reset so a fixture replaces the previous contents. The
    // handle counter is left as it is.
    token.slots.clear();
    token.sessions.clear();
    token.callDelayMs = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        // Blank lines and lines whose first word starts with '#' are skipped.
        if (!(words >> kind) || kind[0] == '#')
            continue;
        // A delay line is accepted anywhere, even before the first slot.
        if (kind == "delay") {
            words >> token.callDelayMs;
            continue;
        }
        if (kind == "slot") {
            TMemSlot slot;
            // The flag is read as 0 or 1. std::ws drops the spaces after it, so the description is
            // the rest of the line, inner spaces included.
            words >> slot.tokenPresent >> std::ws;
            std::getline(words, slot.description);
            token.slots.push_back(slot);
            continue;
        }
        // Every other kind of line belongs to the most recent slot, so one before any slot fails
        // the whole load.
        if (token.slots.empty())
            return false;
        TMemSlot& slot = token.slots.back();
        std::string a, b, c;
        if (kind == "pin") {
            // Setting the PIN also refills the tries, so "pin 1234 3" leaves three tries left.
            words >> slot.pin >> slot.maxTries;
            slot.triesLeft = slot.maxTries;
        } else if (kind == "maxpin") {
            words >> slot.maxPinLen;
        } else if (kind == "pub") {
            // A missing bit count leaves 0.
            CK_ULONG bits = 0;
            words >> a >> b >> c >> bits;
            AddObject(token, slot,
                      {{CKA_CLASS, NumberValue(CKO_PUBLIC_KEY)},
                       {CKA_KEY_TYPE, NumberValue(CKK_RSA)},
                       {CKA_LABEL, TValue(a.begin(), a.end())},
                       {CKA_ID, FromHex(b)},
                       {CKA_MODULUS, FromHex(c)},
                       {CKA_MODULUS_BITS, NumberValue(bits)}});
        } else if (kind == "priv") {
            words >> a;
            AddObject(token, slot,
                      {{CKA_CLASS, NumberValue(CKO_PRIVATE_KEY)},
                       {CKA_KEY_TYPE, NumberValue(CKK_RSA)},
                       {CKA_ID, FromHex(a)},
                       {CKA_PRIVATE, {CK_TRUE}}});
        } else if (kind == "ecpub") {
            words >> a >> b >> c;
            AddObject(token, slot,
                      {{CKA_CLASS, NumberValue(CKO_PUBLIC_KEY)},
                       {CKA_KEY_TYPE, NumberValue(CKK_EC)},
                       {CKA_LABEL, TValue(a.begin(), a.end())},
                       {CKA_ID, FromHex(b)},
                       {CKA_EC_PARAMS, FromHex(P256)},
                       {CKA_EC_POINT, FromHex(c)}});
        } else if (kind == "ecpriv") {
            words >> a;
            AddObject(token, slot,
                      {{CKA_CLASS, NumberValue(CKO_PRIVATE_KEY)},
                       {CKA_KEY_TYPE, NumberValue(CKK_EC)},
                       {CKA_ID, FromHex(a)},
                       {CKA_EC_PARAMS, FromHex(P256)},
                       {CKA_PRIVATE, {CK_TRUE}}});
        } else if (kind == "cert") {
            // The certificate file is named relative to the fixture's folder, not the current
            // directory.
            words >> a >> b;
            AddObject(token, slot,
                      {{CKA_CLASS, NumberValue(CKO_CERTIFICATE)},
                       {CKA_CERTIFICATE_TYPE, NumberValue(CKC_X_509)},
                       {CKA_ID, FromHex(a)},
                       {CKA_VALUE, ReadAll(FolderOf(path) + Wide(b))}});
        } else {
            // An unknown kind stops the load with false, keeping whatever slots were read before
            // it.
            return false;
        }
    }
    return true;
}
