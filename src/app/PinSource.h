// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <utility>
#include <vector>

#include "token/Token.h"

class TPin;
class TPinList;

// Where the PIN that a token run may send before it asks the person comes from.
class TPinSource {
public:
    virtual ~TPinSource() = default;
    // The PIN to send first, null for none; asked for when the login needs one.
    virtual const TPin* GivenPin() = 0;
    // The login is over, however it went.
    virtual void LoginOver() { }
    // The PINs come from a list alone: a token it names no PIN for is not logged in to when
    // nobody watches.
    virtual bool FromList() const { return false; }
    // The given PIN is meant for many tokens: it is kept from a token whose flags show an
    // earlier wrong PIN, whose PIN may differ at every run.
    virtual bool MeantForMany() const { return false; }
};

// No PIN to send: the person is asked for it.
class TNoGivenPin : public TPinSource {
public:
    const TPin* GivenPin() override { return nullptr; }
};

// /p, taken from the command line already: pin, empty without /p.
class TCommandLinePin : public TPinSource {
public:
    // onceOnly: the PIN serves this run's login alone and is wiped once the login is over;
    // meantForMany: a sweep sends it to every token.
    TCommandLinePin(TPin& pin, bool onceOnly, bool meantForMany)
        : FPin(pin), FOnceOnly(onceOnly), FMeantForMany(meantForMany)
    {
    }
    const TPin* GivenPin() override { return &FPin; }
    void LoginOver() override;
    bool MeantForMany() const override { return FMeantForMany; }

private:
    TPin& FPin;
    bool FOnceOnly;
    bool FMeantForMany;
};

// The line of the PIN list (/pins) that names the token at position of the token list
// entries; -1 for a token the list does not hold.
class TPinListLine : public TPinSource {
public:
    TPinListLine(const TPinList& list, std::vector<TTokenEntry> entries, int position)
        : FList(list), FEntries(std::move(entries)), FPosition(position)
    {
    }
    // Raises when several lines name the token.
    const TPin* GivenPin() override;
    bool FromList() const override { return true; }

private:
    const TPinList& FList;
    std::vector<TTokenEntry> FEntries;
    int FPosition;
};
