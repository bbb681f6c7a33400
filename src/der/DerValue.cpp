// SPDX-License-Identifier: Apache-2.0
// Value access: hands the bytes a path selects to the caller, joining segmented strings.
#include <cstring>

#include "der/DerInternal.h"

namespace {

bool EndsInJ(std::string_view path)
{
    return !path.empty() && path.back() == 'J';
}

// With positionForJ, a path ending in J delivers the element's position instead of its bytes.
int CopyValue(const TBytes& data, std::string_view path, void* dest, int& len, int maxLen, bool positionForJ)
{
    int pos = -1;
    const int located = DerLocate(data, path, pos, len);
    const TDerData view = DerView(data);
    const bool storesPosition = positionForJ && EndsInJ(path);
    if (located == DER_SEGMENTED) {
        // A segmented value is never delivered in part: with a maximum nothing is walked
        // or copied.
        if (maxLen != 0) {
            len = 0;
            return DER_TRUNCATED;
        }
        // Measured first, so that a broken segment leaves the destination untouched.
        const int total = DerGatherSegments(view, pos, len, nullptr);
        if (total < 0)
            return total;
        // A path ending in J promises its caller one 32-bit position, so a walk stopped
        // before the J delivers nothing either.
        if (storesPosition) {
            len = 0;
            return DER_TRUNCATED;
        }
        if (dest)
            static_cast<void>(DerGatherSegments(view, pos, len, static_cast<std::uint8_t*>(dest)));
        len = total;
        return DER_OK;
    }
    if (located != DER_OK)
        return located;
    if (storesPosition) {
        if (dest) {
            const std::int32_t position = pos;
            std::memcpy(dest, &position, sizeof position);
        }
        return DER_OK;
    }
    int result = DER_OK;
    if (maxLen != 0 && len > maxLen) {
        len = maxLen;
        result = DER_TRUNCATED;
    }
    if (len > 0 && dest)
        std::memcpy(dest, view.bytes + pos, static_cast<std::size_t>(len));
    return result;
}

}  // namespace

int DerGetSize(const TBytes& data, std::string_view path, int& len)
{
    int pos = -1;
    const int located = DerLocate(data, path, pos, len);
    if (located != DER_SEGMENTED)
        return located;
    const int total = DerGatherSegments(DerView(data), pos, len, nullptr);
    if (total < 0)
        return total;
    len = total;
    return DER_OK;
}

int DerGetValue(const TBytes& data, std::string_view path, void* dest, int& len, int maxLen)
{
    return CopyValue(data, path, dest, len, maxLen, true);
}

TBytes DerGetBytes(const TBytes& data, std::string_view path)
{
    TBytes value;
    int len = 0;
    if (DerGetSize(data, path, len) != DER_OK || len <= 0)
        return value;
    value.resize(static_cast<std::size_t>(len));
    // The bytes of a J element, never its position: the result is sized for the bytes.
    int copied = 0;
    CopyValue(data, path, value.data(), copied, 0, false);
    return value;
}
