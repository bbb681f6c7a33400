// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <ctime>
#include <string>

// Facts of the machine and the moment that the run's record names. One implementation of the
// names per platform; empty where the system does not tell.
std::string HostName();
std::string UserName();

// moment in local time, ISO 8601 with the local offset: "2026-12-17T14:05:09+02:00".
std::string LocalTimeText(std::time_t moment);
