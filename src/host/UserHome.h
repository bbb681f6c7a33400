// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// The home folder of the user the program runs as, from the user database: HOME is not
// asked, since a service or a stripped environment has none and anyone may set it. Empty
// when the database names no absolute folder.
std::string UserHome();
