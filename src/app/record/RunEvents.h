// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/Bytes.h"

// What the run tells its record and the system log, as plain values the run fills. None of
// them has a place for a PIN.

// A run starts on a token. The time, host, user and version the record adds itself.
struct TRecordStart {
    std::string module;       // the PKCS#11 module's file
    std::string moduleFrom;   // where it was named: "/m", a setting's place, the default
    std::string tokenLabel;
    std::string tokenSerial;
    std::string tokenModel;
};

// What the plan decided for one key pair and one certificate file.
struct TRecordDecision {
    std::string keyLabel;
    TBytes keyId;             // CKA_ID
    std::string file;
    std::string subject;
    TBytes serialNumber;      // of the certificate
    std::string notAfter;
    std::string decision;     // e.g. "write", "skip"
    std::string reason;
};

// One certificate written.
struct TRecordWrite {
    std::string keyLabel;
    TBytes oldId;
    TBytes newId;
    bool keptId = false;      // the key pair kept its CKA_ID ...
    std::string keptWhy;      // ... and why
    std::string savedFile;    // the copy of the certificate taken off the token, if any
};

// One error of the run.
struct TRecordError {
    std::string step;
    std::optional<std::uint64_t> rv;   // the module's CK_RV, when the module refused
    std::string rvName;
    std::string text;                  // what the user read
};

// How a run on one token ended.
struct TRunOutcome {
    std::string tokenLabel;
    std::string tokenSerial;
    std::size_t written = 0;
    std::size_t notWritten = 0;
    int status = 0;           // the run's exit status
    std::string error;        // the error's text, empty when there was none
};
