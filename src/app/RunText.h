#pragma once
#include <string>
#include <vector>

#include "certs/CertFolder.h"
#include "certs/Matching.h"
#include "common/KeyRecord.h"

// The texts the update run shows beyond its fixed messages.

// Why the folder cannot be scanned; state is not Listed.
std::string FolderErrorText(TFolderState state, const std::string& folder);

// One line for a certificate written: the pair's label, the subject CN, notAfter and the
// identifier the pair now has.
std::string WrittenLine(const TKeyRecord& update, const TBytes& id);

// What the run would do, for /n.
struct TPlanInput {
    const std::vector<TKeyRecord>& keys;    // after matching
    const std::vector<TBytes>& tokenIds;    // CKA_ID of each key as the token holds it
    const TMatchReport& report;
    const std::vector<std::string>& certNames;  // file of each folder certificate
    const std::vector<TSkippedFile>& skipped;
};
std::string PlanText(const TPlanInput& plan);

// Lowercase hexadecimal digits of bytes, "—" for none.
std::string HexText(const TBytes& bytes);
