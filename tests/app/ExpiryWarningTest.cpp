// SPDX-License-Identifier: Apache-2.0
// Certificates on the token that run out within warn-days and have no renewal in the folder:
// named in one warning box and in the record, the run's status as it would be without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FormRun.h"
#include "TestToken.h"
#include "certs/CertFacts.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"

namespace {
using Args = std::vector<std::string>;

constexpr unsigned WarningFlags = MbOk | MbIconWarning;

// A token with k1 and k2 holding their old certificates, run at a moment of the test's choice.
class ExpiryWarning : public ::testing::Test {
public:
    void SetUp() override
    {
        token.AddKeyWithOldCert("rsa2048", "k1", "01");
        token.AddKeyWithOldCert("ec256", "k2", "02");
        oldNotAfter = ReadCertFacts(*token.CertValue("01")).notAfter;
    }

    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // The moment at which the old certificates have daysLeft whole days left.
    double DaysBeforeTheEnd(long daysLeft) const
    {
        double notAfter = 0;
        EXPECT_EQ(DerGetTime(*token.CertValue("01"), certpath::kNotAfter, notAfter), DER_OK);
        return std::floor(notAfter) - static_cast<double>(daysLeft) + 0.5;
    }

    // A run as /a makes it, with the record in the test's folder.
    int Run(double now)
    {
        TForm1 form(
            view,
            {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/a", "/p", TTestToken::Pin, "/l", record},
            [now] { return now; });
        return StartForm(form, view);
    }

    void SetWarnDays(const std::string& days)
    {
        std::ofstream(temp.File("tokencert.conf")) << "warn-days=" << days << "\n";
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
    }

    std::string Warning(const std::string& label, long days) const
    {
        return "Сертифікат «" + label + "» на токені «tokencert» діє до " + oldNotAfter + " (ще " +
            std::to_string(days) + " днів), оновлення в папці немає";
    }

    // The lines of each warning box, in the order of their texts (the token lists its key pairs
    // in an order of its own).
    std::vector<std::vector<std::string>> WarningBoxes() const
    {
        std::vector<std::vector<std::string>> boxes;
        for (const TShownBox& box : view.boxes) {
            if (box.flags != WarningFlags)
                continue;
            std::vector<std::string> lines;
            for (std::size_t at = 0, end = 0; end != std::string::npos; at = end + 2) {
                end = box.text.find("\r\n", at);
                lines.push_back(box.text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            }
            std::sort(lines.begin(), lines.end());
            boxes.push_back(lines);
        }
        return boxes;
    }

    std::string RecordText() const
    {
        std::ifstream in(record);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TTestToken token;
    std::string oldNotAfter;  // of both old certificates
    TTempDir temp;
    std::string record = temp.File("run.jsonl").string();
    TScriptedView view;
};

TEST_F(ExpiryWarning, ThirtyDaysLeftIsWarnedOfThirtyOneIsNot)
{
    const struct {
        long daysLeft;
        const char* warnDays;  // the setting; nullptr for none
        bool warned;
    } cases[] = {
        {30, nullptr, true}, {31, nullptr, false}, {0, nullptr, true}, {30, "29", false}, {29, "29", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.daysLeft) + " days, warn-days " + (c.warnDays ? c.warnDays : "-"));
        view = TScriptedView();
        std::remove(record.c_str());
        if (c.warnDays)
            SetWarnDays(c.warnDays);

        // The folder holds nothing for either key.
        EXPECT_EQ(Run(DaysBeforeTheEnd(c.daysLeft)), EXIT_NO_MATCH);

        using Boxes = std::vector<std::vector<std::string>>;
        const Boxes expected = c.warned ? Boxes{{Warning("k1", c.daysLeft), Warning("k2", c.daysLeft)}} : Boxes{};
        EXPECT_EQ(WarningBoxes(), expected);
        EXPECT_EQ(RecordText().find(Warning("k1", c.daysLeft)) != std::string::npos, c.warned);
    }
}

TEST_F(ExpiryWarning, ARenewalInTheFolderIsNoCauseForWarningAndTheRunWritesAsEver)
{
    token.Issue("k1", token.Folder() + "/k1.cer", 400);

    EXPECT_EQ(Run(DaysBeforeTheEnd(10)), EXIT_WRITTEN);

    EXPECT_EQ(WarningBoxes(), std::vector<std::vector<std::string>>{{Warning("k2", 10)}});
}
}  // namespace
