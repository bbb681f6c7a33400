// SPDX-License-Identifier: Apache-2.0
#include "app/KeyRun.h"

#include <algorithm>
#include <utility>

namespace {
// The cases are tried in order. For example, with chosen -1, fits true, notYetValid -1, expired 2
// and comparison Identical, the result is Identical and not Expired, because Expired is chosen
// only when the token's certificate is not identical.
TKeyRun Decide(TKeyRecord key, TBytes tokenId, const TKeyMatch& match, const std::vector<TFolderCertificate>& files)
{
    TKeyRun run;
    run.key = std::move(key);
    run.tokenId = std::move(tokenId);
    run.comparison = match.comparison;
    // chosen, notYetValid and expired are indices into files; -1 means there is none.
    if (match.chosen >= 0) {
        run.decision = TKeyDecision::Write;
        run.file = files[static_cast<std::size_t>(match.chosen)];
    } else if (!match.fits) {
        run.decision = TKeyDecision::NoCertificate;
    } else if (match.notYetValid >= 0) {
        run.decision = TKeyDecision::NotYetValid;
        run.file = files[static_cast<std::size_t>(match.notYetValid)];
    } else if (match.comparison != TCertComparison::Identical && match.expired >= 0) {
        run.decision = TKeyDecision::Expired;
        run.file = files[static_cast<std::size_t>(match.expired)];
    } else {
        run.decision =
            match.comparison == TCertComparison::Identical ? TKeyDecision::Identical : TKeyDecision::NotNewer;
    }
    return run;
}
}  // namespace

TRunPlan PlanRun(std::vector<TKeyRecord> keys, TFolderScan folder, double now)
{
    // The token's identifiers are copied before matching, since matching may replace each key's
    // kid with the file's.
    std::vector<TBytes> tokenIds;
    for (const TKeyRecord& key : keys)
        tokenIds.push_back(key.kid);
    std::vector<TBytes> certs;
    for (const TFolderCertificate& file : folder.certs)
        certs.push_back(file.der);
    bool someEquals = false;  // told apart by the records' decisions
    const TMatchReport report = MatchCertificates(keys, certs, someEquals, now);

    TRunPlan plan;
    // report.keys and report.certs follow the order of keys and folder.certs, so index k and index
    // c pair them up.
    for (std::size_t k = 0; k < keys.size(); ++k)
        plan.keys.push_back(Decide(std::move(keys[k]), std::move(tokenIds[k]), report.keys[k], folder.certs));
    for (std::size_t c = 0; c < folder.certs.size(); ++c)
        plan.files.push_back({std::move(folder.certs[c]), report.certs[c].use, report.certs[c].key});
    plan.skipped = std::move(folder.skipped);
    plan.now = now;
    return plan;
}

TKeyRecord Renewal(const TKeyRun& key)
{
    // The certificate chosen by matching sits in params; it becomes cert, and params is emptied so
    // the write takes only the certificate.
    TKeyRecord renewal = key.key;
    renewal.cert = std::move(renewal.params);
    renewal.params.clear();
    return renewal;
}

std::vector<TKeyRecord> Renewals(const TRunPlan& plan)
{
    std::vector<TKeyRecord> renewals;
    for (const TKeyRun& key : plan.keys)
        if (key.decision == TKeyDecision::Write)
            renewals.push_back(Renewal(key));
    return renewals;
}

std::size_t RenewalCount(const TRunPlan& plan)
{
    return static_cast<std::size_t>(std::count_if(
        plan.keys.begin(), plan.keys.end(), [](const TKeyRun& key) { return key.decision == TKeyDecision::Write; }));
}

std::size_t RenewalsMeant(const TRunPlan& plan)
{
    // For decisions Write, Expired and NotNewer this gives 2, where RenewalCount gives 1.
    return static_cast<std::size_t>(std::count_if(plan.keys.begin(), plan.keys.end(), [](const TKeyRun& key) {
        return key.decision == TKeyDecision::Write || key.decision == TKeyDecision::Expired ||
            key.decision == TKeyDecision::NotYetValid;
    }));
}

std::size_t WrittenCount(const TRunPlan& plan)
{
    // PlanRun never sets written, so this is 0 until the write records its renewals.
    return static_cast<std::size_t>(
        std::count_if(plan.keys.begin(), plan.keys.end(), [](const TKeyRun& key) { return key.written.has_value(); }));
}

bool AnyUpToDate(const TRunPlan& plan)
{
    return std::any_of(plan.keys.begin(), plan.keys.end(), [](const TKeyRun& key) {
        // NotNewer does not count: the folder then holds nothing newer, but it also holds nothing
        // as new.
        return key.decision == TKeyDecision::Identical || key.decision == TKeyDecision::NotYetValid;
    });
}
