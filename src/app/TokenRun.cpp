// SPDX-License-Identifier: Apache-2.0
#include "app/TokenRun.h"

#include <stdexcept>
#include <utility>

#include "app/CertArchive.h"
#include "app/ExpiryWarnings.h"
#include "app/FileErrorText.h"
#include "app/KeptNames.h"
#include "app/LoginTexts.h"
#include "app/PinSource.h"
#include "app/RunLog.h"
#include "app/RunLoginPort.h"
#include "app/RunPort.h"
#include "app/RunText.h"
#include "common/Errors.h"
#include "host/DeferredStop.h"
#include "host/StateFiles.h"
#include "host/StopRequests.h"
#include "record/SystemLog.h"
#include "record/ThisMachine.h"

namespace {
// Tells the port the writes are under way for as long as it lives.
class TBusy {
public:
    explicit TBusy(TRunPort& port) : FPort(port) { FPort.Busy(true); }
    ~TBusy() { FPort.Busy(false); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TRunPort& FPort;
};
}  // namespace

TTokenRun::TTokenRun(TPKCS11Library& library, TChosenToken token, TFolderScan folder, TTokenRunOptions options,
                     TPinSource& pins, TClock clock, TRunLog& log, TRunPort& port)
    : FLibrary(library), FToken(std::move(token)), FFolder(std::move(folder)), FOptions(std::move(options)),
      FPins(pins), FClock(std::move(clock)), FLog(log), FPort(port)
{
}

TTokenRunResult TTokenRun::Run()
{
    const std::optional<TTokenEntry>& entry = FToken.entry;
    FLog.Start({FOptions.module.module, FOptions.module.origin, entry ? entry->label : std::string(),
                entry ? entry->serial : std::string(), entry ? entry->model : std::string(), FOptions.folder,
                FOptions.planOnly});
    // What the run planned stays for its end, however the run ends.
    TTokenRunResult result;
    try {
        RunOnToken(result);
    } catch (const ESilentAbort&) {
        End(result);
        throw;
    } catch (const std::exception& e) {
        FLog.Error(ErrorRecord(e, ErrorReportText(e)));
        End(result);
        throw;
    }
    End(result);
    return result;
}

// Records how the run ended, and tells the system's log when nobody watches.
void TTokenRun::End(const TTokenRunResult& result)
{
    const std::optional<TTokenEntry>& entry = FToken.entry;
    const std::size_t written = WrittenCount(result.plan);
    const TRunOutcome outcome = FLog.End({entry ? entry->label : std::string(),
                                          entry ? entry->serial : std::string(),
                                          written,
                                          RenewalCount(result.plan) - written,
                                          StatusOf(result.outcome),
                                          {},
                                          UserName()});
    if (FOptions.unattended)
        ReportToSystemLog(outcome);
}

void TTokenRun::RunOnToken(TTokenRunResult& result)
{
    // The folder first: a wrong folder needs no token, and no PIN.
    if (FFolder.state != TFolderState::Listed)
        throw std::runtime_error(FolderErrorText(FFolder.state, FOptions.folder));
    // An unattended run follows the token list at once: the token is still the one listed.
    const bool followsList = FOptions.unattended && FToken.entry;
    TOpenedToken open(followsList ? ListedToken(FLibrary, *FToken.entry)
                                  : FLibrary.GetSlotByArrayIdx(FToken.slotIndex).GetToken());
    if (!FOptions.quiet)
        FPort.RunStarts(TokenNameText(ReadTokenName(open.Token())));
    // Held until the run ends, writes included.
    const TTokenLocking lock = LockToken(open.Token());
    if (!lock.lock) {
        result.outcome = EndRun(TOutcome::Failed, TokenLockText(lock.outcome), mtError);
        return;
    }
    if (lock.outcome == TTokenLockOutcome::HeldForUser && !FOptions.quiet)
        Tell(TokenLockText(lock.outcome), mtInformation);
    // A plan writes nothing, so it works on a write-protected token too.
    open.OpenSession(FOptions.planOnly);

    const double now = FClock();
    std::vector<TKeyRecord> keys = LoadTokenKeys(open.Objects());
    // Some tokens show their public keys only after login.
    if (keys.empty() && !FOptions.planOnly && open.Token().GetLoginRequired()) {
        EnsureLogin(open);
        keys = LoadTokenKeys(open.Objects());
    }
    FLog.Certificates(keys, now);
    result.plan = PlanRun(std::move(keys), std::move(FFolder), now);
    FLog.Plan(result.plan);
    WarnOfExpiry(open, result.plan, now);
    if (FOptions.planOnly) {
        Tell(PlanText(result.plan, now, FToken.entry ? TokenUriOf(*FToken.entry) : std::string(),
                      FOptions.tellSkippedFiles, FToken.entry ? FToken.entry->module : std::string()),
             mtInformation);
        result.planShown = true;
    }
    result.outcome = UpdatePlanned(open, result.plan);
}

void TTokenRun::EnsureLogin(TOpenedToken& open)
{
    // A sweep that was asked to stop asks no further PIN.
    if (StopRequested())
        throw ESilentAbort();
    const TTokenName name = ReadTokenName(open.Token());
    TRunLoginPort port(FPort, FLog, PinPromptText(name));
    TLoginSources sources;
    sources.typed = FPort.PinsTyped();
    sources.unattended = FOptions.runAtOnce || !sources.typed;
    sources.givenPin = FPins.GivenPin();
    sources.spareWornToken = FPins.MeantForMany();
    if (FPins.FromList() && sources.givenPin == nullptr && sources.unattended) {
        Tell(NotInPinListText(name), mtError);
        throw ESilentAbort();
    }
    try {
        ::EnsureLogin(open.Token(), open.Session(), sources, port);
    } catch (...) {
        FPins.LoginOver();
        throw;
    }
    FPins.LoginOver();
    open.Objects().ForgetPrivateKeys();  // the login shows private objects that were hidden
}

// What earlier failed writes on this token could not put back goes back first, unless this
// run renews that pair. Returns the marks of the pairs it renews.
std::vector<TLostCertificate> TTokenRun::PutBackLostCertificates(TOpenedToken& open, const TRunPlan& plan,
                                                                 const TCertArchive& archive)
{
    if (const std::optional<THostFileError> problem = archive.Problem()) {
        Tell(StateFolderProblemText(FileErrorText(*problem)), mtWarning);
        return {};
    }
    TPutBack result =
        ::PutBackLostCertificates(open.Session(), open.Objects(), archive, Renewals(plan), [&] { EnsureLogin(open); });
    if (!result.leftAlone.empty())
        Tell(LeftAloneText(result.leftAlone), mtWarning);
    if (!result.putBack.empty())
        Tell(PutBackText(result.putBack), mtInformation);
    return std::move(result.renewed);
}

// Certificates that run out soon with no renewal in the folder: the status stays the run's.
void TTokenRun::WarnOfExpiry(TOpenedToken& open, const TRunPlan& plan, double now)
{
    const std::vector<TExpiryWarning> warnings =
        ExpiryWarnings(plan, now, FOptions.warnDays, ReadTokenName(open.Token()));
    if (warnings.empty())
        return;
    std::string text;
    for (const TExpiryWarning& warning : warnings) {
        FLog.Warning({warning.text, warning.keyLabel});
        text += (text.empty() ? "" : "\r\n") + warning.text;
    }
    if (FOptions.console || !FOptions.quiet)
        FPort.ShowBox(text, mtWarning, {});
}

// The run once its plan is made: what earlier writes lost put back and the renewals written,
// unless the plan was all it was to show.
TOutcome TTokenRun::UpdatePlanned(TOpenedToken& open, TRunPlan& plan)
{
    if (plan.keys.empty())
        return EndRun(TOutcome::Failed, NoKeysText, mtError);
    std::optional<TCertArchive> archive;
    std::vector<TLostCertificate> renewedMarks;
    if (!FOptions.planOnly) {
        archive.emplace(StateFolder(), TokenIdentityOf(open.Token()));
        renewedMarks = PutBackLostCertificates(open, plan, *archive);
    }
    if (RenewalCount(plan) == 0) {
        const std::string notWritten = NotWrittenText(plan.files);
        // Certificates that fit but do not count now are named as such: the person needs a
        // valid one issued, and no part of the program failed.
        if (const std::string noneValid = NoneValidNowText(plan); !noneValid.empty()) {
            if (AnyUpToDate(plan))
                return EndRun(TOutcome::NothingNew, noneValid, mtInformation, notWritten);
            FLog.Error({{}, std::nullopt, {}, noneValid});  // the run's end names it, as a failure's
            return EndRun(TOutcome::NoMatch, noneValid, mtWarning, notWritten);
        }
        if (AnyUpToDate(plan))
            // Not a failure: the token holds these certificates already, as after every run but the
            // first, or a renewal waits for its time.
            return EndRun(TOutcome::NothingNew, NothingNewText(plan), mtInformation, notWritten);
        return EndRun(TOutcome::NoMatch, NoMatchText, mtError, notWritten);
    }
    if (FOptions.planOnly)
        return TOutcome::Written;
    EnsureLogin(open);
    return WriteUpdates(open, plan, *archive, renewedMarks);
}

TOutcome TTokenRun::WriteUpdates(TOpenedToken& open, TRunPlan& plan, TCertArchive& archive,
                                 const std::vector<TLostCertificate>& renewedMarks)
{
    {
        const TBusy busy(FPort);
        std::vector<TKeyRun*> toWrite;
        for (TKeyRun& key : plan.keys)
            if (key.decision == TKeyDecision::Write)
                toWrite.push_back(&key);
        const int total = static_cast<int>(toWrite.size());
        int done = 0;
        const auto nextName = [&] { return done < total ? toWrite[static_cast<std::size_t>(done)]->key.name : ""; };
        FPort.WriteProgress(done, total, nextName());
        TDeferredStop stop;
        for (TKeyRun* pair : toWrite) {
            TKeyRun& key = *pair;
            const TKeyRecord renewal = Renewal(key);
            try {
                TKeptNames kept(archive);
                const TIdOutcome ids = WriteCertificate(open.Session(), open.Objects(), renewal, kept);
                ClearRenewedMarks(archive, renewedMarks, renewal);
                // Without a subject key identifier, or where it could not be set, the pair
                // keeps the identifier it has.
                const bool aligned = ids == TIdOutcome::Aligned && !renewal.kid.empty();
                key.written = TKeyWritten{ids, aligned ? renewal.kid : key.tokenId};
                FLog.Written(key, kept.Names());
            } catch (const ECertWriteError& error) {
                key.failure.emplace(error);
                const std::string text = WriteErrorText(key.key.name, error);
                FLog.Error(WriteErrorRecord(error, text));
                FPort.ShowBox(text, mtError, WrittenBeforeText(plan));
                return TOutcome::Failed;
            }
            if (stop.Requested() || StopRequested()) {
                FPort.Stopping();
                return TOutcome::Stopped;
            }
            ++done;
            FPort.WriteProgress(done, total, nextName());
        }
    }
    // Renewals left behind are a warning: the person may have to see to them.
    if (!FOptions.quiet)
        FPort.ShowBox(WrittenText(plan), WrittenCount(plan) < RenewalsMeant(plan) ? mtWarning : mtInformation,
                      WrittenDetails(plan));
    return TOutcome::Written;
}

void TTokenRun::Tell(const std::string& text, TMsgDlgType type, const std::string& details)
{
    if (type == mtError)
        FLog.Error({{}, std::nullopt, {}, text});
    FPort.ShowBox(text, type, details);
}

TOutcome TTokenRun::EndRun(TOutcome ending, const std::string& text, TMsgDlgType type, const std::string& details)
{
    if (type != mtInformation || !FOptions.quiet)
        Tell(text, type, details);
    return ending;
}
