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
    std::string module;      // the PKCS#11 module's file
    std::string moduleFrom;  // where it was named: "/m", a setting's place, the default
    std::string tokenLabel;
    std::string tokenSerial;
    std::string tokenModel;
    std::string folder;     // the folder the certificates are read from
    bool planOnly = false;  // /n: the plan is shown, nothing is written
};

// A certificate a key pair of the token holds as the run finds it, before anything is planned.
struct TRecordCertificate {
    std::string keyLabel;
    TBytes keyId;  // CKA_ID
    std::string subject;
    TBytes serialNumber;
    std::string notBefore;         // YYYY-MM-DD
    std::string notAfter;          // YYYY-MM-DD
    std::optional<long> daysLeft;  // whole days from the run's day to notAfter's; none when unreadable
};

// What the plan decided for one key pair and one certificate file.
struct TRecordDecision {
    std::string keyLabel;
    TBytes keyId;  // CKA_ID
    std::string file;
    std::string subject;
    TBytes serialNumber;  // of the certificate
    std::string notAfter;
    std::string decision;  // e.g. "write", "skip"
    std::string reason;
    std::string notBefore;
};

// One certificate written.
struct TRecordWrite {
    std::string keyLabel;
    TBytes oldId;
    TBytes newId;
    bool keptId = false;    // the key pair kept its CKA_ID ...
    std::string keptWhy;    // ... and why
    std::string savedFile;  // the copy of the certificate taken off the token, if any
};

// One error of the run.
struct TRecordError {
    std::string step;
    std::optional<std::uint64_t> rv;  // the module's CK_RV, when the module refused
    std::string rvName;
    std::string text;  // what the user read
};

// A warning the run showed: a certificate that runs out soon, the last PIN try.
struct TRecordWarning {
    std::string text;
    std::string keyLabel;  // the key pair it is about, if any
};

// How a run on one token ended.
struct TRunOutcome {
    std::string tokenLabel;
    std::string tokenSerial;
    std::size_t written = 0;
    std::size_t notWritten = 0;
    int status = 0;     // the run's exit status
    std::string error;  // why it failed: the error's text; empty for a run that did not fail
    std::string user;   // who ran it
};
