// SPDX-License-Identifier: Apache-2.0
#include "common/PinBytes.h"

#include <windows.h>

#include "common/WideText.h"

namespace {
// Clears the PIN's UTF-16 form however the conversion ends.
class TWideWipe {
public:
    explicit TWideWipe(std::wstring& text) : FText(text) { }
    ~TWideWipe() { SecureZeroMemory(FText.data(), FText.size() * sizeof(wchar_t)); }
    TWideWipe(const TWideWipe&) = delete;
    TWideWipe& operator=(const TWideWipe&) = delete;

private:
    std::wstring& FText;
};
}  // namespace

void PinBytesInCodePage(std::string_view pin, unsigned codePage, std::string& bytes)
{
    // UTF-8 as the system code page (an option of newer Windows) has no 8-bit form to convert to.
    if (codePage == CP_UTF8 || pin.empty()) {
        bytes.assign(pin);
        return;
    }
    std::wstring wide = Widen(pin);
    TWideWipe wipe(wide);
    const int length = static_cast<int>(wide.size());
    // Without WC_NO_BEST_FIT_CHARS Windows would quietly send a look-alike ("e" for "ε"), a PIN
    // that cannot match and costs a try.
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost)
        throw EPinNotEncodable();
    bytes.assign(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, bytes.data(), n, nullptr, nullptr);
}

void PinBytes(std::string_view pin, std::string& bytes)
{
    PinBytesInCodePage(pin, GetACP(), bytes);
}
