// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QIcon>

// The program's icon at the sizes title bars, task bars and switchers ask for.
QIcon ProgramIcon();
