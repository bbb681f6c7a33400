// SPDX-License-Identifier: Apache-2.0
#include "app/ExpiryWarnings.h"

#include <cstdlib>

#include "certs/CertFacts.h"

std::string DaysText(long days)
{
    // Both use the absolute value, so negative counts take the same word. 21 gives "день", 11 and
    // 112 give "днів", and 23 gives "дні" while 13 gives "днів".
    const long tens = std::labs(days) % 100, ones = std::labs(days) % 10;
    const char* word = "днів";
    if (ones == 1 && tens != 11)
        word = "день";
    else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        word = "дні";
    return std::to_string(days) + " " + word;
}

std::vector<TExpiryWarning> ExpiryWarnings(const TRunPlan& plan, double now, int warnDays, const TTokenName& token)
{
    // The token is named by its label, or by its serial number when the label is blank.
    const std::string tokenName = token.label.empty() ? token.serial : token.label;
    std::vector<TExpiryWarning> warnings;
    for (const TKeyRun& key : plan.keys) {
        // A renewal to write now, or one that waits for its first day, is the renewal in the folder.
        if (key.key.cert.empty() || key.decision == TKeyDecision::Write || key.decision == TKeyDecision::NotYetValid)
            continue;
        const std::optional<long> days = DaysLeftAt(key.key.cert, now);
        // A certificate is skipped when its days left cannot be read, it has already run out, or
        // it has more than warnDays days left. With warnDays 30, 30 days warns and 31 does not.
        if (!days || *days < 0 || *days > warnDays)
            continue;
        const TCertFacts facts = ReadCertFacts(key.key.cert);
        // Uses the certificate's common name, or the key pair's label when the name is blank.
        const std::string subject = facts.commonName.empty() ? key.key.name : facts.commonName;
        warnings.push_back({key.key.name,
                            "Сертифікат «" + subject + "» на токені «" + tokenName + "» діє до " + facts.notAfter +
                                " (ще " + DaysText(*days) + "), оновлення в папці немає"});
    }
    return warnings;
}
