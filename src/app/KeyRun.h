// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "folder/CertFolder.h"
#include "certs/Matching.h"
#include "common/KeyRecord.h"
#include "token/Token.h"

// What the plan decided for a key pair of the token.
enum class TKeyDecision {
    Write,          // file replaces the token's certificate; comparison says why
    NoCertificate,  // no folder certificate carries the key
    Expired,        // file would be newer than the token's, but its time is over
    NotYetValid,    // file is newer, but its time has not begun while the token's still counts
    Identical,      // the token holds a folder certificate of the key already
    NotNewer,       // no folder certificate is newer than the token's
};

// A renewal the token took.
struct TKeyWritten {
    TIdOutcome ids = TIdOutcome::Aligned;  // how the pair's identifier fared
    TBytes id;                             // the identifier the pair has now
};

// One key pair of the token through the run: what the token holds, what the plan chose, how
// the write went.
struct TKeyRun {
    TKeyRecord key;  // as read; matching sets params, kid and encAllow from the chosen file
    TBytes tokenId;  // CKA_ID as the token holds it (matching turns key.kid into the file's)
    TKeyDecision decision = TKeyDecision::NoCertificate;
    TCertComparison comparison = TCertComparison::NotNewer;
    // Write: the file chosen; Expired: the one too old; NotYetValid: the one held back
    std::optional<TFolderCertificate> file;
    std::optional<TKeyWritten> written;
    std::optional<ECertWriteError> failure;  // the token refused the write
};

// A certificate of the folder and what the plan made of it.
struct TFileRun {
    TFolderCertificate file;
    TCertUse use = TCertUse::NoKey;
    int key = -1;  // the run's key it is chosen for, else the first it carries; -1 for none
};

// What a run on one token has to work with, and what it decided.
struct TRunPlan {
    std::vector<TKeyRun> keys;          // in the token's order
    std::vector<TFileRun> files;        // the folder's certificates, by file name
    std::vector<TSkippedFile> skipped;  // the folder's other files
    double now = 0;                     // the moment it was made, as a date-time number
};

// Weighs the folder's certificates against the token's keys at now (a date-time number).
TRunPlan PlanRun(std::vector<TKeyRecord> keys, TFolderScan folder, double now);

// The keys to write, as the write takes them: the chosen certificate in place of the token's.
std::vector<TKeyRecord> Renewals(const TRunPlan& plan);
TKeyRecord Renewal(const TKeyRun& key);

// How many keys' renewals are to be written.
std::size_t RenewalCount(const TRunPlan& plan);
// How many keys have a renewal in the folder: to be written, or left as its time is over or
// has not begun.
std::size_t RenewalsMeant(const TRunPlan& plan);
// The certificates the run has written so far.
std::size_t WrittenCount(const TRunPlan& plan);
// Some key is as new as the folder makes it now: it holds one of the folder's certificates
// already, or its renewal waits until its time begins.
bool AnyUpToDate(const TRunPlan& plan);
