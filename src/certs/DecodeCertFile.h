// SPDX-License-Identifier: Apache-2.0
#pragma once
#include "common/Bytes.h"

// File contents to DER: of text, the block that begins with the first "-----BEGIN CERTIFICATE-----"
// line, else the first block when the text begins with "-"; any other contents unchanged.
TBytes DecodeCertFile(const TBytes& data);
// The certificate's DER element, without whatever followed it in its file (a line break, a
// second block); der unchanged when it does not begin with a whole element.
TBytes CertificateElement(const TBytes& der);
