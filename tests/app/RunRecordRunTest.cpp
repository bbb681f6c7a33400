// SPDX-License-Identifier: Apache-2.0
// The run's record as the program writes it: /l or the log setting, the events of a run on a
// SoftHSM2 token, and a record that cannot be opened.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "JsonLines.h"
#include "Program.h"
#include "TestToken.h"

namespace {
using Args = std::vector<std::string>;

// A PIN that no time, identifier or serial number of the record would hold by chance.
constexpr const char* RecordPin = "Qz7-record-pin";

// The console against a SoftHSM2 token with k1 and k2, each holding an old certificate, and
// renewals of both in the folder.
class RecordRun : public ::testing::Test {
public:
    void SetUp() override
    {
        token.AddKeyWithOldCert("rsa2048", "k1", "01");
        token.AddKeyWithOldCert("ec384", "k2", "02");
        token.Issue("k1", token.Folder() + "/k1.cer", 400);
        token.Issue("k2", token.Folder() + "/k2.cer", 400);
    }

    // The token's own PIN reads "1234", which a time or an identifier may hold by chance.
    void ChangePin() const
    {
        Shell(std::string("pkcs11-tool --module ") + TOKENCERT_SOFTHSM + " --login --pin " + TTestToken::Pin +
              " --change-pin --new-pin " + RecordPin + " >/dev/null 2>&1");
    }

    Args Params(const Args& extra) const
    {
        Args params{"/c", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder()};
        params.insert(params.end(), extra.begin(), extra.end());
        return params;
    }

    TTestToken token;
    TTempDir temp;
};

// The "event" of each line, in order.
std::vector<std::string> Events(const TParsed& parsed)
{
    std::vector<std::string> events;
    for (int line = 1; parsed.contains(std::to_string(line) + ".event"); ++line)
        events.push_back(parsed.at(std::to_string(line) + ".event"));
    return events;
}

// The first line of event for the key pair labelled label; 0 for none.
int LineOf(const TParsed& parsed, const std::string& event, const std::string& label)
{
    for (int line = 1; parsed.contains(std::to_string(line) + ".event"); ++line)
        if (parsed.at(std::to_string(line) + ".event") == '"' + event + '"' &&
            parsed.at(std::to_string(line) + ".keyLabel") == '"' + label + '"')
            return line;
    return 0;
}

std::string FileText(const std::filesystem::path& file)
{
    const TBytes bytes = ReadFile(file);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(RecordRun, RecordsEveryEventOfTheRunAndNeverThePin)
{
    const std::filesystem::path record = temp.File("run.jsonl");
    ChangePin();

    const TProgramResult written = RunProgram(Params({"/l", record.string(), "/p", RecordPin}));
    const TProgramResult quiet = RunProgram(Params({"/q", "/l", record.string(), "/p", RecordPin}));

    ASSERT_EQ(written.status, 0) << written.err;
    ASSERT_EQ(quiet.status, 2) << quiet.err;
    const TParsed parsed = ParseJsonLines(record);
    EXPECT_EQ(Events(parsed), (std::vector<std::string>{R"("start")", R"("decision")", R"("decision")", R"("write")",
                                                        R"("write")", R"("end")", R"("start")", R"("decision")",
                                                        R"("decision")", R"("end")"}));
    EXPECT_EQ(parsed.at("1.tokenLabel"), R"("tokencert")");
    EXPECT_EQ(parsed.at("1.moduleFrom").empty(), false);
    // The token lists its key pairs in an order of its own.
    const std::string decision = std::to_string(LineOf(parsed, "decision", "k1"));
    EXPECT_EQ(parsed.at(decision + ".decision"), R"("write")");
    EXPECT_EQ(parsed.at(decision + ".file"), R"("k1.cer")");
    const std::string write = std::to_string(LineOf(parsed, "write", "k1"));
    EXPECT_EQ(parsed.at(write + ".oldId"), R"("01")");
    EXPECT_NE(parsed.at(write + ".savedFile"), R"("")");
    EXPECT_EQ(parsed.at("6.status"), "0");
    EXPECT_EQ(parsed.at("8.decision"), R"("identical")");
    EXPECT_EQ(parsed.at("10.status"), "2");
    const std::string text = FileText(record);
    EXPECT_EQ(text.find(RecordPin), std::string::npos);
    const std::string hex = ToHex(TBytes(RecordPin, RecordPin + std::string(RecordPin).size()));
    EXPECT_EQ(text.find(hex), std::string::npos);
}

TEST_F(RecordRun, LogSettingServesWhenNoSwitchNamesARecord)
{
    const std::filesystem::path setting = temp.File("setting.jsonl"), named = temp.File("named.jsonl");
    std::ofstream(temp.File("tokencert.conf")) << "log=" << setting.string() << "\n";
    const TStart start{.environment = {"XDG_CONFIG_HOME=" + temp.Path()}};

    const TProgramResult bySetting = TProgram(Params({"/n"}), start).Finish();
    const std::string settingBefore = FileText(setting);
    const TProgramResult bySwitch = TProgram(Params({"/n", "/l", named.string()}), start).Finish();

    EXPECT_EQ(bySetting.status, 0) << bySetting.err;
    EXPECT_EQ(bySwitch.status, 0) << bySwitch.err;
    const std::vector<std::string> plan{R"("start")", R"("decision")", R"("decision")", R"("end")"};
    EXPECT_EQ(Events(ParseJsonLines(setting)), plan);
    EXPECT_EQ(Events(ParseJsonLines(named)), plan);
    EXPECT_EQ(FileText(setting), settingBefore);
}

TEST_F(RecordRun, RecordThatCannotBeOpenedStopsTheRunBeforeTheToken)
{
    const auto before = token.Objects();
    const struct {
        const char* name;
        std::string record;
        Args params;
    } cases[] = {
        {"missing folder", temp.Path() + "/no/such/run.jsonl", {"/p", TTestToken::Pin}},
        {"a folder", temp.Path(), {"/p", TTestToken::Pin}},
        {"plan only", temp.Path() + "/no/such/run.jsonl", {"/n"}},
    };
    for (const auto& c : cases) {
        Args params = c.params;
        params.insert(params.end(), {"/l", c.record});

        const TProgramResult result = RunProgram(Params(params));

        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_TRUE(result.err.starts_with("Не вдалося відкрити для дописування журнал " + c.record + ": "))
            << c.name << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(token.Objects(), before) << c.name;
    }
}
}
