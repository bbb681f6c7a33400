// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "p11/Cryptoki.h"
#include "token/TokenOps.h"

class TPKCS11Library;

// A token as the watch tells tokens apart: a token swapped for another in the same slot
// between two looks differs by its serial number or label.
struct TPresentToken {
    CK_SLOT_ID slotId = 0;
    std::string label;
    std::string serial;
    auto operator<=>(const TPresentToken&) const = default;
};

// The tokens a token list holds, as the watch compares them.
std::vector<TPresentToken> PresentTokens(const std::vector<TTokenEntry>& entries);

// Notices tokens plugged in, pulled out or swapped in a started module, asking it little: a
// module that tells its slot events answers one call a look, and its slot list is read once a
// poll interval; any other has its slots re-read (the slots holding a token, then each token's
// information) once a poll interval has passed.
class TTokenWatch {
public:
    using TTime = std::chrono::steady_clock::time_point;

    // listed: the tokens as the list has just read them.
    TTokenWatch(TPKCS11Library& lib, std::vector<TPresentToken> listed, std::chrono::milliseconds pollEvery);

    // Whether the tokens may have changed since the last look.
    bool Changed(TTime now);
    // Whether the module was found not to tell its slot events, so that the slots are re-read.
    bool Polls() const { return FPolls; }

private:
    // The module's events since the last look; none when it does not tell them.
    std::optional<bool> SlotEventsCame();
    // Whether the slots holding a token changed, read once a poll interval has passed.
    bool SlotsChanged(TTime now);
    std::vector<TPresentToken> ReadPresentTokens();

    TPKCS11Library& FLib;
    std::vector<TPresentToken> FSeen;
    std::chrono::milliseconds FPollEvery;
    std::optional<TTime> FLastPoll;
    std::optional<std::vector<CK_SLOT_ID>> FSlotsSeen;  // while the module tells its events
    bool FPolls = false;
};
