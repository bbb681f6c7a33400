// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "app/CertArchive.h"
#include "app/TokenSweep.h"
#include "app/View.h"
#include "folder/CertFolder.h"
#include "certs/Matching.h"
#include "common/KeyRecord.h"
#include "token/CertWrite.h"
#include "token/TokenLock.h"
#include "token/TokenOps.h"
#include "token/TokenUri.h"

// The texts the update run shows beyond its fixed messages.

// "Помилка запису сертифіката:<name>\r\nКод: <hex>", then the key pair's label and the
// refused step (a copy that could not be saved: why); then each change that could not be
// taken back, naming the copy of an old certificate that could not be put back.
std::string WriteErrorText(const std::string& label, const ECertWriteError& error);

// The certificates an earlier failed write could not put back, now on the token again.
std::string PutBackText(const std::vector<TLostCertificate>& putBack);

// How many pairs kept their identifier, and why.
struct TKeptIds {
    std::size_t readOnly = 0;
    std::size_t taken = 0;
};
std::string WrittenText(std::size_t count, const TKeptIds& kept);

// What the run says of the token's lock: why it stops (Busy, Unavailable), or in one line that
// it keeps off only the user's own runs (HeldForUser); empty for Held.
std::string TokenLockText(TTokenLockOutcome outcome);

// The general error report's text: a Ukrainian sentence, then the error's own text.
std::string ErrorReportText(const std::exception& error);

// /t named no token present: the tokens there are listed by label and serial number.
std::string TokenNotFoundText(const std::string& wanted, const std::vector<TTokenEntry>& entries);

// /t named more than one token present (a label shared, one token's label another's serial
// number, or a URI that more than one token fits): the matching tokens are listed by label,
// serial number and slot.
std::string TokenAmbiguousText(const std::string& wanted, const std::vector<TTokenEntry>& matching);

// Why the URI given to /t names no token: uri.fault is not None.
std::string TokenUriFaultText(const std::string& wanted, const TTokenUri& uri);

// The console's question which of count tokens to take, and its answer to a wrong number.
TTokenQuestion TokenQuestion(std::size_t count);
// The console's question which token to take found the end of its input.
extern const char* const TokenChoiceCancelledText;

// The token a run works on, by label and serial number, for the run's first line.
std::string TokenNameText(const TTokenName& token);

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
    const std::vector<TBytes>& certs;           // the folder certificates matched
    const std::vector<std::string>& certNames;  // file of each folder certificate
    const std::vector<TSkippedFile>& skipped;
    double now;  // the run's moment, as a date-time number
    const std::string& tokenUri;  // the token's PKCS#11 URI, the plan's first line
};
std::string PlanText(const TPlanInput& plan);

// One line for each folder certificate left unwritten because its time is over, by file name.
std::string NotWrittenText(const TMatchReport& report, const std::vector<TBytes>& certs,
                           const std::vector<std::string>& certNames);

// Lowercase hexadecimal digits of bytes, "—" for none.
std::string HexText(const TBytes& bytes);

// One token's line in the summary of a run over every token (/t *): the token as the run's
// first line names it, and how its run ended.
std::string SweepLineText(const TTokenRun& run, bool planOnly);
// The window's one box after such a run: a sentence, then the tokens' lines.
std::string SweepSummaryText(const std::vector<std::string>& lines);
