// SPDX-License-Identifier: Apache-2.0
#pragma once
#include "common/Bytes.h"

// File contents to DER: of text, the block that begins with the first "-----BEGIN CERTIFICATE-----"
// line, else the first block when the text begins with "-"; any other contents unchanged.
TBytes DecodeCertFile(const TBytes& data);
