// SPDX-License-Identifier: Apache-2.0
#include "token/TokenWatch.h"

#include <algorithm>

#include "p11/Pkcs11Library.h"
#include "token/TokenFieldText.h"

namespace {
// A burst of events (a reader with several slots) is taken in one look, and the list read once
// for all of them; a module that never runs out of events is polled instead.
constexpr int EventsPerLook = 16;
}  // namespace

std::vector<TPresentToken> PresentTokens(const std::vector<TTokenEntry>& entries)
{
    std::vector<TPresentToken> tokens;
    for (const TTokenEntry& entry : entries)
        tokens.push_back({entry.slotId, entry.label, entry.serial});
    std::sort(tokens.begin(), tokens.end());
    return tokens;
}

TTokenWatch::TTokenWatch(TPKCS11Library& lib, std::vector<TPresentToken> listed, std::chrono::milliseconds pollEvery)
    : FLib(lib), FSeen(std::move(listed)), FPollEvery(pollEvery)
{
    std::sort(FSeen.begin(), FSeen.end());
}

bool TTokenWatch::Changed(TTime now)
{
    if (!FPolls)
        if (const std::optional<bool> came = SlotEventsCame()) {
            if (!*came)
                return SlotsChanged(now);
            FSlotsSeen.reset();
            FLastPoll = now;
            return true;
        }
    if (FLastPoll && now - *FLastPoll < FPollEvery)
        return false;
    FLastPoll = now;
    std::vector<TPresentToken> seen = ReadPresentTokens();
    if (seen == FSeen)
        return false;
    FSeen = std::move(seen);
    return true;
}

// Some modules answer that no event came, whatever came: their slot list is still re-read once
// a poll interval has passed, one call, so that a token plugged in or pulled out is noticed.
bool TTokenWatch::SlotsChanged(TTime now)
{
    if (FLastPoll && now - *FLastPoll < FPollEvery)
        return false;
    FLastPoll = now;
    std::vector<CK_SLOT_ID> slots = FLib.SlotsWithToken();
    std::sort(slots.begin(), slots.end());
    // The first read, and the first after the events' own, is the one later reads compare with.
    const bool changed = FSlotsSeen && slots != *FSlotsSeen;
    FSlotsSeen = std::move(slots);
    return changed;
}

std::optional<bool> TTokenWatch::SlotEventsCame()
{
    bool came = false;
    for (int i = 0; i < EventsPerLook; ++i) {
        CK_SLOT_ID slot = 0;
        const CK_RV rv = FLib.PollSlotEvent(slot);
        if (rv == CKR_NO_EVENT)
            return came;
        if (rv != CKR_OK)
            break;
        came = true;
    }
    FPolls = true;
    return std::nullopt;
}

// As the token list takes them: an uninitialised token is no token to run, one whose
// information cannot be read is.
std::vector<TPresentToken> TTokenWatch::ReadPresentTokens()
{
    std::vector<TPresentToken> tokens;
    for (CK_SLOT_ID slotId : FLib.SlotsWithToken()) {
        TPKCS11Slot slot = FLib.SlotWithId(slotId);
        CK_TOKEN_INFO info{};
        if (!slot.GetTokenInfo(info))
            tokens.push_back({slotId, {}, {}});
        else if ((info.flags & CKF_TOKEN_INITIALIZED) != 0)
            tokens.push_back({slotId, FieldText(info.label), SerialText(info)});
    }
    std::sort(tokens.begin(), tokens.end());
    return tokens;
}
