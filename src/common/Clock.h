// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <chrono>
#include <functional>

// Now as a date-time number: days since 1899-12-30 in UTC, the time of day as the fraction, as
// certificate times are read. A run asks its clock once, so that everything it tells and does
// agrees on the moment; tests give a clock of their own.
using TClock = std::function<double()>;

double SystemNow();
double DateTimeOf(std::chrono::system_clock::time_point moment);
