// SPDX-License-Identifier: Apache-2.0
#include "app/RunLog.h"

#include <exception>
#include <stdexcept>

#include "app/FileErrorText.h"
#include "app/RunText.h"
#include "host/StateFiles.h"
#include "record/SystemLog.h"
#include "certs/CertFacts.h"
#include "folder/FileSystem.h"

namespace {
// Maps a plan decision to the fixed word the record stores. NotNewer, and any value outside the
// listed enumerators, falls through to "not-newer" after the switch.
const char* DecisionName(TKeyDecision decision)
{
    switch (decision) {
    case TKeyDecision::Write: return "write";
    case TKeyDecision::NoCertificate: return "no-certificate";
    case TKeyDecision::Expired: return "expired";
    case TKeyDecision::NotYetValid: return "not-yet-valid";
    case TKeyDecision::Identical: return "identical";
    case TKeyDecision::NotNewer: break;
    }
    return "not-newer";
}

// Maps a write step to its record word. Verify, and any unlisted value, reaches "verify" after the
// switch.
const char* StepName(TWriteStep step)
{
    switch (step) {
    case TWriteStep::FindKeys: return "find-keys";
    case TWriteStep::CreateCertificate: return "create-certificate";
    case TWriteStep::SaveOldCertificate: return "save-old-certificate";
    case TWriteStep::ChangePrivateKeyId: return "change-private-key-id";
    case TWriteStep::RemoveOldCertificate: return "remove-old-certificate";
    case TWriteStep::ChangePublicKeyId: return "change-public-key-id";
    case TWriteStep::Verify: break;
    }
    return "verify";
}

// Builds one decision line for a key from its label, the identifier on the token, the decision
// word and the reason text. The certificate fields stay empty when no folder file was matched to
// the key.
TRecordDecision DecisionRecord(const TKeyRun& key)
{
    TRecordDecision decision;
    decision.keyLabel = key.key.name;
    decision.keyId = key.tokenId;
    decision.decision = DecisionName(key.decision);
    decision.reason = KeyReasonText(key);
    if (key.file) {
        // The facts come from the DER bytes of the matched folder file, not from the certificate
        // already on the token.
        const TCertFacts facts = ReadCertFacts(key.file->der);
        decision.file = key.file->fileName;
        decision.subject = facts.commonName;
        decision.serialNumber = facts.serialNumber;
        decision.notBefore = facts.notBefore;
        decision.notAfter = facts.notAfter;
    }
    return decision;
}

// The record in the user's state folder, the folder made where missing.
std::string StateFolderRecord()
{
    const std::string folder = StateFolder();
    // With no folder the move to the state folder fails, and this text ends up in FBroken.
    if (folder.empty())
        throw std::runtime_error("Не вдалося визначити папку для журналу запуску (не задано HOME)");
    // The folder is prepared before the path is returned, so opening the record there does not
    // fail just because the folder is missing.
    PrepareStateFolder(folder);
    return folder + kFolderSeparator + "record.jsonl";
}

std::string MovedText(const std::string& why, const std::string& path)
{
    // The same note goes to the system log at once and is kept for Moved.
    return why + "\r\nЖурнал цього запуску ведеться у файлі " + path + " — повідомте адміністратора.";
}
}  // namespace

TRunLog::TRunLog(const std::string& path)
{
    // With no path, FRecord stays empty and every later Append returns at once, so runs go on
    // unrecorded.
    if (path.empty())
        return;
    try {
        FRecord.emplace(path);
    } catch (const std::exception& e) {
        // A path that names no file is the user's to mend; no other record stands in for it.
        if (const auto* fileError = dynamic_cast<const THostFileError*>(&e);
            fileError != nullptr && fileError->Fault() == TFileFault::NotAFile)
            throw;
        // Any other failure to open falls back to the state folder's record. If that fails too,
        // FBroken already holds both causes.
        if (!MoveToStateFolder(ErrorText(e))) {
            // The throw tells the caller, so Unreported must not hand over the same text again.
            FBrokenTold = true;
            throw std::runtime_error(FBroken);
        }
    }
}

// Runs one writer against the current record. The first failure moves the record to the state
// folder once and replays the same line there. A failure after a move, or a failed move, leaves
// the first cause in FBroken.
template <class Line>
void TRunLog::Append(Line&& line)
{
    // Once broken, no later line is tried, so the cause reported stays the first one.
    if (!FRecord || !FBroken.empty())
        return;
    try {
        line(*FRecord);
    } catch (const std::exception& e) {
        // FMoved is non-empty after a successful move, so the replay cannot move again; a second
        // failure takes the else branch. A failed move has already filled FBroken, and the empty
        // check keeps that combined text.
        if (FMoved.empty() && MoveToStateFolder(ErrorText(e)))
            Append(line);
        else if (FBroken.empty())
            FBroken = ErrorText(e);
    }
}

// Sets broken when the state folder's record cannot be opened either.
bool TRunLog::MoveToStateFolder(const std::string& why)
{
    // An open record is moved to the new place. One that was never opened is created there with
    // private append use.
    std::string place;
    try {
        place = StateFolderRecord();
        if (FRecord)
            FRecord->MoveTo(place);
        else
            FRecord.emplace(place, TAppendUse::Private);
    } catch (const std::exception& e) {
        // The original cause comes first, then the state folder's own failure.
        FBroken = why + "\r\n" + ErrorText(e);
        return false;
    }
    FMoved = MovedText(why, place);
    WarnInSystemLog(FMoved);
    return true;
}

void TRunLog::Start(const TRecordStart& start)
{
    Append([&](TRunRecord& r) { r.Start(start); });
    // FBroken may come from this line or from any earlier one, including lines of a previous token
    // run. A broken record therefore stops the next run before its token is touched.
    if (!FBroken.empty()) {
        FBrokenTold = true;
        throw std::runtime_error(FBroken);
    }
    // These flags are set only after the record took the line. If Start throws, FTokenRun stays
    // false, so Error and Warning record nothing.
    FTokenRun = true;
    // Clearing these keeps one run's error or login reason from reaching the next run's End.
    FRunError.clear();
    FLoginReason.clear();
}

// Writes one line per key that has a certificate on the token. A failure is kept for Unreported
// and never thrown.
void TRunLog::Certificates(const std::vector<TKeyRecord>& keys, double now)
{
    for (const TKeyRecord& key : keys) {
        if (key.cert.empty())
            continue;
        const TCertFacts facts = ReadCertFacts(key.cert);
        const TRecordCertificate certificate{
            key.name,        key.kid,        facts.commonName,         facts.serialNumber,
            facts.notBefore, facts.notAfter, DaysLeftAt(key.cert, now)};
        Append([&](TRunRecord& r) { r.Certificate(certificate); });
    }
}

void TRunLog::Plan(const TRunPlan& plan)
{
    for (const TKeyRun& key : plan.keys)
        Append([&](TRunRecord& r) { r.Decision(DecisionRecord(key)); });
    if (!FBroken.empty()) {
        FBrokenTold = true;
        throw std::runtime_error(FBroken);
    }
}

void TRunLog::Written(const TKeyRun& key, const std::vector<std::string>& savedFiles)
{
    // Without a subject key identifier the pair keeps its own.
    const bool kept = key.written->ids != TIdOutcome::Aligned || key.key.kid.empty();
    // key.written must be set, since it is dereferenced. The kept-identifier text is filled only
    // when the pair kept its identifier.
    TRecordWrite write{
        key.key.name, key.tokenId, key.written->id, kept, kept ? KeptIdText(key.written->ids) : std::string(),
        std::string()};
    // Names are joined with "; ": {"a.cer", "b.cer"} gives "a.cer; b.cer", and no names leave the
    // field empty.
    for (const std::string& name : savedFiles)
        write.savedFile += (write.savedFile.empty() ? "" : "; ") + name;
    Append([&](TRunRecord& r) { r.Write(write); });
}

void TRunLog::Error(const TRecordError& error)
{
    // Outside Start..End an error is neither kept nor recorded.
    if (!FTokenRun)
        return;
    // Only a run's first error becomes FRunError. Later errors are recorded but never replace it.
    if (FRunError.empty())
        FRunError = error.text;
    Append([&](TRunRecord& r) { r.Error(error); });
}

void TRunLog::Warning(const TRecordWarning& warning)
{
    if (FTokenRun)
        Append([&](TRunRecord& r) { r.Warning(warning); });
}

void TRunLog::PinRefused(const TRecordError& refusal)
{
    // Each refusal replaces the earlier reason. Unlike Error, this works outside a token run too.
    FLoginReason = refusal.text;
    Append([&](TRunRecord& r) { r.PinRefused(refusal); });
}

void TRunLog::PinCancelled(const std::string& text)
{
    // Cancellations add up: a refusal "A" followed by a cancellation "B" leaves "A\r\nB".
    FLoginReason += (FLoginReason.empty() ? "" : "\r\n") + text;
    Append([&](TRunRecord& r) { r.PinCancelled(text); });
}

TRunOutcome TRunLog::End(TRunOutcome outcome)
{
    // Cleared first, so errors and warnings after End are ignored until the next Start.
    FTokenRun = false;
    // The run's first error wins. With none, only a status of 1 takes the login reason, and any
    // other status gets an empty error. Example: no error, status 1, reason "A" gives error "A".
    outcome.error = !FRunError.empty() ? FRunError : outcome.status == 1 ? FLoginReason : std::string();
    Append([&](TRunRecord& r) { r.End(outcome); });
    return outcome;
}

// Both getters work only once: the first call hands over the text and marks it told, and later
// calls return empty.
std::string TRunLog::Unreported()
{
    if (FBrokenTold)
        return {};
    FBrokenTold = true;
    return FBroken;
}

std::string TRunLog::Moved()
{
    if (FMovedTold)
        return {};
    FMovedTold = true;
    return FMoved;
}

TRecordError WriteErrorRecord(const ECertWriteError& error, const std::string& text)
{
    // The code is given both as its number and as its name.
    return {.step = StepName(error.Step()), .rv = error.Rv(), .rvName = RVToString(error.Rv()), .text = text};
}

TRecordError ErrorRecord(const std::exception& error, const std::string& text)
{
    const auto* tokenError = dynamic_cast<const ETokenError*>(&error);
    // Errors not raised by the token carry only the text, with no step or code.
    if (tokenError == nullptr)
        return {.step = {}, .rv = std::nullopt, .rvName = {}, .text = text};
    // A token error that names no function is recorded under the step "token".
    return {.step = tokenError->Function().empty() ? "token" : tokenError->Function(),
            .rv = tokenError->Rv(),
            .rvName = RVToString(tokenError->Rv()),
            .text = text};
}
