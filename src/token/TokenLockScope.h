// SPDX-License-Identifier: Apache-2.0
#pragma once
// The two locks a run takes on a token, each the platform's own: one that the runs of every
// user of the machine share, and one of the user's own that no other user can reach.
#include <chrono>
#include <string>

#include "token/TokenLock.h"

enum class TTokenLockScope { User, Machine };

using TTokenLockDeadline = std::chrono::steady_clock::time_point;

// Held, Busy (still held by another run at the deadline) or Unavailable.
[[nodiscard]] TTokenLocking TakeTokenLock(TTokenLockScope scope, const std::string& key, TTokenLockDeadline deadline);
